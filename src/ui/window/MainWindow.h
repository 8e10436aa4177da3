#pragma once

#include "ui/sidebar/TaskPane.h"
#include "ui/window/AddressBar.h"
#include "ui/window/CommandBars.h"
#include "ui/window/DriveCommands.h"
#include "ui/window/ReportSink.h"
#include "ui/window/SaveRunner.h"
#include "ui/window/SearchRunner.h"

namespace partiscope {

/// The main window. It makes the panes and the classes that work on them, connects them, and hands each command to
/// the one whose business it is.
class TfmMain : public QMainWindow {
public:
    /// `argument` is the command line's, or empty.
    TfmMain(const host::Host& host, Drives& drives, std::string argument);
    ~TfmMain() override;

    void ExecuteCommand(Command command);
    bool GoToAddress(const std::string& address);

    const LogList& Log() const { return status_->Log(); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ConnectPanes();
    void ConnectTree();
    void ConnectControllers();
    void RestoreLayout();
    void StoreSettings() const;

    void FirstActivate();
    void FormActivate();
    void ProcessCommandLine();

    CommandState State() const;
    void Dispatch(Command command);
    void Moved();
    void SyncTree();
    void UpdateDetails();
    void JobChanged();
    void Renumber(const Renumbering& newIndexOf);

    void OpenEntry(const TFsFindData& entry);
    void LevelUp(bool withSound);
    void SetLeftMode(LeftPane::Mode mode);
    void ToggleLeftMode(LeftPane::Mode mode);
    void ShowSearchPanel();
    void SetViewStyle(TViewStyle style);
    void ShowFileProperties();
    void ShowPreferences();
    void ShowLog();

    host::Host host_;
    std::string argument_;
    QElapsedTimer sinceCreation_;
    bool activated_ = false;
    /// The window is to close as soon as the running job has stopped.
    bool closing_ = false;

    ViewSettings settings_;
    ShellFileTypes types_;
    StatusDisplay* status_;
    ReportSink sink_;
    TNerovate volumeManager_;

    TaskPane* sideBar_;
    FolderTree* tree_;
    TListViewPart* drivePage_;
    FilePane* files_;
    QStackedWidget* pnlRight_;
    LeftPane* left_;
    AddressBar* addressBar_;

    JobControl jobs_;
    Navigator navigator_;
    DriveCommands driveCommands_;
    SaveRunner saver_;
    SearchRunner searcher_;
    CommandBars commandBars_;
};

} // namespace partiscope

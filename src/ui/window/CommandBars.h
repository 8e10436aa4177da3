#pragma once

#include "ui/common/Command.h"
#include "ui/common/ViewSettings.h"
#include "ui/window/JobControl.h"
#include "ui/window/LeftPane.h"

#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

namespace partiscope {

/// All that the look of the menus and buttons depends on.
struct CommandState {
    const ViewSettings& Settings;
    JobControl::Job Running;
    LeftPane::Mode Left;
    TViewStyle Style;
    /// The file list is shown, not the drive page.
    bool Browsing;
    bool ShowsSearchResults;
    bool DriveSelected;
    bool ImageSelected;
    bool FilesSelected;
    /// As `FilesSelected`, but not for the row alone that a search without hits leaves.
    bool EntriesSelected;
    bool CanGoBack;
    bool CanGoForward;
    bool StatusBarShown;
    bool AddressBarShown;

    /// During a job, nothing may take its volume or its panel away or start a second job.
    bool Allows(Command command) const;
};

/// The menu bar, the button bar and the popup menus, with their shortcuts.
class CommandBars {
public:
    /// `execute` carries out a command; `state` tells how things stand.
    CommandBars(QMainWindow& window, std::function<void(Command)> execute, std::function<CommandState()> state);

    void Update();
    void ShowDrivePopup(QPoint globalPosition);
    void ShowFilePopup(QPoint globalPosition);

    QToolBar& Toolbar() const { return *toolbar_; }
    /// The lists that drop down from Back and Forward, for the caller to fill.
    QMenu& BackMenu() const { return *backMenu_; }
    QMenu& ForwardMenu() const { return *forwardMenu_; }

private:
    struct Item;

    void Fill(QWidget& bar, std::span<const Item> items);
    QMenu* NewMenu(const char* name, const char* caption, std::span<const Item> items);
    void BuildMainMenu();
    void BuildToolbar();
    void BuildBanner();
    void BuildPopups();
    QAction& Action(const char* name) const;
    void UpdateVisibility(const CommandState& state);
    std::optional<bool> CheckMark(Command command, const CommandState& state) const;

    QMainWindow& window_;
    std::function<void(Command)> execute_;
    std::function<CommandState()> state_;
    std::multimap<std::string, QAction*, std::less<>> actions_;
    QToolBar* toolbar_;
    QMenu* backMenu_;
    QMenu* forwardMenu_;
    QMenu* ppMenuPart_ = nullptr;
    QMenu* ppMenuFiles_ = nullptr;
};

} // namespace partiscope

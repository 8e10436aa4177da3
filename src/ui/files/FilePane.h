#pragma once

#include "ui/common/Command.h"
#include "ui/files/FileIconView.h"
#include "ui/files/FileListModel.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTreeView>

#include <functional>

namespace partiscope {

/// The file list in its four styles, which share one model and one selection.
class FilePane : public QStackedWidget {
public:
    FilePane(ViewSettings& settings, ShellFileTypes& types);

    FileListModel& Model() { return *model_; }
    const TDirListEx& FileList() const { return model_->FileList(); }
    void ShowEmptyNotice(bool shown, bool withLostFilesLink = false);

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle style);
    void CreateFileColumns();

    /// The focused row if it is selected, or else the first selected one; -1 without a selection.
    int ItemIndex() const;
    bool HasSelection() const { return selection_->hasSelection(); }
    /// In the list's order.
    std::vector<int> SelectedRows() const;
    /// Scrolls to the row. A row that does not exist is ignored.
    void FocusRow(int row, bool select);
    void SelectAll();

    std::function<void()> OnSelectionChanged = [] {};
    std::function<void(const TFsFindData&)> OnOpen;
    std::function<void(Command)> OnCommand;
    std::function<void(QPoint globalPosition)> OnContextMenu;
    std::function<void(const QMouseEvent&)> OnDragStart;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddView(QAbstractItemView* view);
    void BuildEmptyNotice();
    QAbstractItemView& View() const;
    void FitNameColumn();
    void ShowColumnsMenu(QPoint globalPosition);
    void OpenFocusedRow();
    bool ListViewFilesKeyDown(const QKeyEvent& key);
    bool ListViewFilesMouseDown(const QMouseEvent& mouse);
    bool ListViewFilesMouseMove(const QMouseEvent& mouse);
    bool ListViewFilesMouseUp(const QMouseEvent& mouse);

    ViewSettings& settings_;
    FileListModel* model_;
    QItemSelectionModel* selection_;
    QTreeView* report_;
    FileIconView* icons_;
    QWidget* pnlNoFiles_ = nullptr;
    QLabel* lostFilesLink_ = nullptr;
    TViewStyle viewStyle_ = vsIcon;
    /// What has become of the latest press of a button.
    enum class Press { BesideRows, OnRow, Dragged } press_ = Press::BesideRows;
    QPoint dragStartPoint_;
};

} // namespace partiscope

#pragma once

#include "foundation/Texts.h"
#include "ui/drives/DriveGroupList.h"

#include <QScrollArea>

#include <functional>

namespace partiscope {

/// Names a row of the drive page.
struct TGroupItemCode {
    int Group = -1;
    int Row = -1;

    bool operator==(const TGroupItemCode&) const = default;
};

/// The drive page: captioned groups of rows, stacked so that they look and act like one list.
class TListViewPart : public QScrollArea {
public:
    TListViewPart();
    ~TListViewPart() override;

    /// Groups without rows are hidden. The selection keeps its position, whatever drive is there now.
    void SetRows(const std::vector<DriveRow>& rows);
    /// Null for a code that names no row.
    const DriveRow* GetItem(TGroupItemCode code) const;

    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle style);

    /// The selected row of the list that has the focus; none while the focus is elsewhere in the window.
    TGroupItemCode GetSelectedCode() const;
    const DriveRow* SelectedRow() const { return GetItem(GetSelectedCode()); }
    /// A code that names no row clears the selection.
    void SelectItem(TGroupItemCode code);
    void SelectDrive(DriveRef drive);
    /// Moves the focus only.
    void SelectFirstDrive();
    /// Goes back to the row that was opened last.
    void ReselectLast() { SelectItem(lastCode_); }

    std::function<void()> OnSelectItem = [] {};
    std::function<void(Command)> OnCommand;
    std::function<void(QPoint globalPosition)> OnContextMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct TDriveGroup {
        QWidget* Panel;
        DriveGroupList* List;
        std::vector<DriveRow> Rows;
    };

    void AddGroup(Msg caption);
    void FitHeader();
    void FocusMoved(const QWidget* focused);
    void Activate(int group);
    void Announce();
    void Run(Command command);
    bool ListKeyDown(const QKeyEvent& key);
    bool Hop(int key);

    QHeaderView* header_ = new QHeaderView(Qt::Horizontal);
    std::vector<TDriveGroup> groups_;
    TViewStyle viewStyle_ = vsIcon;
    /// Outlasts the focus while a menu or a dialog has it.
    int activeGroup_ = -1;
    TGroupItemCode announced_;
    TGroupItemCode lastCode_;
};

} // namespace partiscope

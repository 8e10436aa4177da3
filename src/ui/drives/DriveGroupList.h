#pragma once

#include "ui/common/ViewSettings.h"
#include "ui/drives/DriveRow.h"

#include <QHeaderView>
#include <QListWidget>

namespace partiscope {

/// The rows of one group of the drive page. It is as tall as they are, and never scrolls by itself.
class DriveGroupList : public QListWidget {
public:
    /// In the report style the columns follow `header`, which all groups share.
    explicit DriveGroupList(const QHeaderView& header);

    void AddRow(const DriveRow& row);
    void SetViewStyle(TViewStyle style);
    void FitHeight();
    /// Where an arrow key would move the focus within this list.
    int RowReachedBy(int key);

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Delegate;

    const QHeaderView& header_;
    TViewStyle style_ = vsIcon;
};

} // namespace partiscope

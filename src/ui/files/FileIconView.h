#pragma once

#include "ui/common/ViewSettings.h"

#include <QListView>

namespace partiscope {

/// The file list in every style but the report. All cells are of one size, so no row is looked at to lay them out.
class FileIconView : public QListView {
public:
    FileIconView();

    void SetViewStyle(TViewStyle style);

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;

private:
    class Delegate;

    bool largeIcons_ = false;
};

} // namespace partiscope

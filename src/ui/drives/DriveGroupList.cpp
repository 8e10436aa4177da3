#include "ui/drives/DriveGroupList.h"

#include "ui/common/Artwork.h"
#include "ui/common/Controls.h"
#include "ui/common/QtText.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace partiscope {
namespace {

constexpr int SubItemsRole = Qt::UserRole;
constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;
constexpr int TextMargin = 6;

/// From the top of the last row to the bottom of the list.
int RoomForLastRow(TViewStyle style) {
    if (style == vsIcon)
        return 75;
    return style == vsList ? 200 : 26;
}

} // namespace

class DriveGroupList::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(DriveGroupList& list) : QStyledItemDelegate(&list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4);
        if (list_.style_ == vsReport)
            size.setWidth(list_.header_.sectionPosition(2) + list_.header_.sectionSize(2));
        if (list_.style_ != vsIcon)
            return size;
        const QString caption = index.data().toString();
        const int width =
            std::max(16 * option.fontMetrics.averageCharWidth(), LongestWord(option.fontMetrics, caption) + TextMargin);
        const int height =
            option.fontMetrics.boundingRect(0, 0, width - TextMargin, 0, Qt::TextWordWrap, caption).height();
        return {width + TextMargin,
                LargeIcon + std::max(height, 2 * option.fontMetrics.lineSpacing()) + 2 * TextMargin};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (list_.style_ != vsReport) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QStringList subItems = index.data(SubItemsRole).toStringList();
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.state &= ~QStyle::State_HasFocus;
        for (int column = 0; column <= subItems.size(); ++column) {
            cell.rect = {list_.header_.sectionPosition(column), option.rect.top(), list_.header_.sectionSize(column),
                         option.rect.height()};
            if (column > 0) {
                cell.features &= ~QStyleOptionViewItem::HasDecoration;
                cell.icon = {};
                cell.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
                cell.text = subItems[column - 1];
            }
            list_.style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, &list_);
        }
    }

private:
    DriveGroupList& list_;
};

DriveGroupList::DriveGroupList(const QHeaderView& header) : header_(header) {
    setFrameShape(NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(Adjust);
    setItemDelegate(new Delegate(*this));
}

void DriveGroupList::AddRow(const DriveRow& row) {
    auto* item = new QListWidgetItem(Artwork(row.Image), ToQt(row.Caption), this);
    item->setData(SubItemsRole, QStringList{ToQt(row.FileSystemText), ToQt(row.SizeText)});
}

void DriveGroupList::SetViewStyle(TViewStyle style) {
    style_ = style;
    const bool inRows = style == vsIcon || style == vsSmallIcon;
    setFlow(inRows ? LeftToRight : TopToBottom);
    setWrapping(inRows);
    setSpacing(inRows ? 4 : 0);
    setWordWrap(style == vsIcon);
    setIconSize(QSize(1, 1) * (style == vsIcon ? LargeIcon : SmallIcon));
    FitHeight();
}

void DriveGroupList::FitHeight() {
    doItemsLayout();
    if (count() == 0)
        return;
    int height = visualItemRect(item(count() - 1)).top() + verticalOffset() + RoomForLastRow(style_);
    for (int row = 0; row < count(); ++row)
        height = std::max(height, visualItemRect(item(row)).bottom() + verticalOffset() + 2 * spacing() + 1);
    setFixedHeight(height);
}

int DriveGroupList::RowReachedBy(int key) {
    const CursorAction across = key == Qt::Key_Left ? MoveLeft : MoveRight;
    const CursorAction along = key == Qt::Key_Up ? MoveUp : MoveDown;
    const QModelIndex reached = moveCursor(key == Qt::Key_Left || key == Qt::Key_Right ? across : along, {});
    return reached.isValid() ? reached.row() : currentRow();
}

void DriveGroupList::initViewItemOption(QStyleOptionViewItem* option) const {
    QListWidget::initViewItemOption(option);
    option->showDecorationSelected = true;
    if (style_ == vsIcon) {
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
}

void DriveGroupList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    FitHeight();
}

void DriveGroupList::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

} // namespace partiscope

/*
 * Lays out files as large icons with wrapped captions or as small icons with one line of text.
 * SetViewStyle records the choice in largeIcons_, and the delegate and initViewItemOption both
 * read it whenever a cell is measured or painted.
 */
#include "ui/files/FileIconView.h"

#include "ui/common/Controls.h"

#include <QStyledItemDelegate>

namespace partiscope {

class FileIconView::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(FileIconView& view) : QStyledItemDelegate(&view), view_(view) {}

    // Must not depend on the index, because the view applies one size to all cells. With a line
    // spacing of 15, a character width of 6 and 32 pixel icons, a large cell is 108 by 87.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const override {
        const int line = option.fontMetrics.lineSpacing();
        if (view_.largeIcons_)
            return {18 * option.fontMetrics.averageCharWidth(),
                    option.decorationSize.height() + CaptionLines * line + 10};
        return {250, std::max(line, option.decorationSize.height()) + 4};
    }

protected:
    /// The style would cut a name without blanks short instead of wrapping it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!view_.largeIcons_)
            return;
        QStringList lines = WrapLines(option->font, option->text, option->rect.width() - 10);
        // Five lines become three, the last holding lines three to five joined. It is then too
        // wide, so the style can shorten it visibly.
        if (lines.size() > CaptionLines)
            lines[CaptionLines - 1] = lines.mid(CaptionLines - 1).join("");
        option->text = lines.mid(0, CaptionLines).join(QChar::LineSeparator);
    }

private:
    static constexpr int CaptionLines = 3;

    FileIconView& view_;
};

FileIconView::FileIconView() {
    setUniformItemSizes(true);
    setWrapping(true);
    setResizeMode(Adjust);
    setSelectionRectVisible(true);
    setItemDelegate(new Delegate(*this));
}

void FileIconView::SetViewStyle(TViewStyle style) {
    largeIcons_ = style == vsIcon;
    setFlow(style == vsList ? TopToBottom : LeftToRight);
    setSpacing(largeIcons_ ? 4 : 1);
    setIconSize(largeIcons_ ? QSize(32, 32) : QSize(16, 16));
    // Comes last, since the cell size depends on largeIcons_, whose change Qt does not notice.
    doItemsLayout();
}

void FileIconView::initViewItemOption(QStyleOptionViewItem* option) const {
    QListView::initViewItemOption(option);
    option->showDecorationSelected = true;
    if (largeIcons_) {
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
}

} // namespace partiscope

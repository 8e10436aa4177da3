/*
 * Lays out and draws the two kinds of row in a group's body: tasks with an icon, and plain text
 * lines. `Measure` breaks the text into `lines_`, fixes `textStart_` and returns the y for the
 * next row; `Draw` then only replays that result. The font used for drawing must therefore match
 * the one used for measuring.
 */
#include "ui/sidebar/SideBarItems.h"

#include "ui/common/Controls.h"

#include <QPainter>

namespace partiscope {
namespace {

constexpr int IconSize = 16;
constexpr int IconGap = 6;
constexpr int GapBelowTask = 4;
constexpr int GapBelowText = 7;

} // namespace

void TExCustomItem::DrawLines(QPainter& painter) const {
    // `drawText` takes the baseline, not the top, so the ascent is added. The caller must have set
    // the font already.
    QPoint baseline = textStart_ + QPoint(0, painter.fontMetrics().ascent());
    for (const QString& line : lines_) {
        painter.drawText(baseline, line);
        baseline.ry() += painter.fontMetrics().height() + 1;
    }
}

int TExCustomItem::LinesEnd(const QFontMetrics& metrics) const {
    // This has to use the same line step as `DrawLines`, the font's height plus 1.
    return textStart_.y() + static_cast<int>(lines_.size()) * (metrics.height() + 1);
}

TExMenuItem::TExMenuItem(QString caption, QString hint, Command id, QIcon icon)
    : Caption(std::move(caption)), Hint(std::move(hint)), Id(id), icon_(std::move(icon)) {}

int TExMenuItem::Measure(const SideBarStyle& style, int left, int width, int y, const TExCustomItem* /*next*/) {
    const QFontMetrics metrics(style.Font);
    const int iconHeight = icon_.isNull() ? 0 : IconSize;
    const int indent = icon_.isNull() ? 0 : IconSize + IconGap;
    lines_ = WrapLines(style.Font, Caption, width - indent);
    // A first line lower than the icon is centred on it: a height of 13 beside 16 moves the text
    // down by 1.
    textStart_ = {left + indent, y + std::max(0, iconHeight - metrics.height()) / 2};

    int widest = 0;
    for (const QString& line : lines_)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The clickable area ends with the widest line, not with the column. One line of height 13
    // beside an icon gives an area 16 high, so the next row begins at y + 20; two lines give 29
    // and y + 33.
    HitRect = {left, y, indent + widest, std::max(iconHeight, LinesEnd(metrics) - y)};
    return y + HitRect.height() + GapBelowTask;
}

void TExMenuItem::Draw(QPainter& painter, const SideBarStyle& style, bool hot) const {
    icon_.paint(&painter, QRect(HitRect.topLeft(), QSize(IconSize, IconSize)));
    QFont font = style.Font;
    font.setUnderline(hot);
    painter.setFont(font);
    painter.setPen(hot ? style.HotTextColor : style.TextColor);
    DrawLines(painter);
}

TExLine::TExLine(QString text, QColor color, bool bold, bool wordWrap)
    : Text(std::move(text)), color_(color), bold_(bold), wordWrap_(wordWrap) {}

QFont TExLine::FontIn(const SideBarStyle& style) const {
    QFont font = style.Font;
    font.setBold(bold_);
    return font;
}

int TExLine::Measure(const SideBarStyle& style, int left, int width, int y, const TExCustomItem* next) {
    const QFontMetrics metrics(FontIn(style));
    // Without wrapping, the text stays on one line and is cut with an ellipsis at the right.
    lines_ = wordWrap_ ? WrapLines(FontIn(style), Text, width)
                       : QStringList(metrics.elidedText(Text, Qt::ElideRight, width));
    textStart_ = {left, y};
    const bool taskFollows = dynamic_cast<const TExMenuItem*>(next) != nullptr;
    // Consecutive unwrapped lines stay close together, with a gap only before a task. A null
    // `next` makes the cast null as well, so the last row needs no special case.
    return LinesEnd(metrics) + (wordWrap_ || taskFollows ? GapBelowText : 0);
}

void TExLine::Draw(QPainter& painter, const SideBarStyle& style, bool /*hot*/) const {
    painter.setFont(FontIn(style));
    painter.setPen(color_);
    DrawLines(painter);
}

} // namespace partiscope

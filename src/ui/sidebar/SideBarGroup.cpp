/*
 * Measures, animates and paints one collapsible group. `Measure` places the caption strip and lays
 * the items out at their fully open positions; `currentHeight_` then decides how much of the body
 * shows. `Toggle` sets the target state, and timer ticks move the height towards it, calling
 * `onStep_` so that the owner measures and repaints. Drawing and hit testing rely on the
 * rectangles from the last `Measure`, so that has to come first.
 */
#include "ui/sidebar/SideBarGroup.h"

#include <QPainter>

namespace partiscope {
namespace {

constexpr int StripTop = 9;
constexpr int StripHeight = 23;
constexpr int CapWidth = 5;
constexpr int ChevronWidth = 25;
constexpr int GroupIconSize = 24;
constexpr int Padding = 8;
constexpr int SideMargin = 12;
/// About a frame of the screen; faster ticks would be over before they were seen.
constexpr std::chrono::milliseconds TickInterval(15);

/// The speed reached after accelerating by `step` over the distance.
int AnimStepCount(int distance, int step) {
    // For a distance of 100 and a step of 1, the speeds 1 to 14 add up to 105, so the result is
    // 15. A distance of 0 gives 1.
    int speed = 1;
    for (int covered = 0; covered < distance; speed += step)
        covered += speed;
    return speed;
}

QFont CaptionFont(const SideBarStyle& style) {
    // Measuring and drawing must both use this font, or the strip's height would not fit the
    // wrapped caption.
    QFont font = style.Font;
    font.setBold(true);
    return font;
}

} // namespace

TExGroup::TExGroup(QString caption, bool special, std::function<void()> onStep)
    : Caption(std::move(caption)), special_(special), onStep_(std::move(onStep)) {
    timer_.setInterval(TickInterval);
    // The callback holds `this`, so the group must stay at one address. The timer is a member, so
    // no tick can come after the group is gone.
    timer_.callOnTimeout([this] { AnimTick(); });
}

void TExGroup::AddMenuItem(const QString& caption, const QString& hint, Command id, const QIcon& icon) {
    items_.push_back(std::make_unique<TExMenuItem>(caption, hint, id, icon));
}

void TExGroup::AddLine(const QString& text, const QColor& color, bool bold, bool wordWrap) {
    items_.push_back(std::make_unique<TExLine>(text, color, bold, wordWrap));
}

void TExGroup::Toggle(bool animate) {
    const bool opening = IsClosing();
    if (!animate) {
        // The height is left for the next `Measure`, which sets it from the state.
        state_ = opening ? gsExpanded : gsCollapsed;
        return;
    }
    state_ = opening ? gsExpanding : gsCollapsing;
    // A running animation just turns round.
    if (!timer_.isActive()) {
        animSteps_ = AnimStepCount(fullHeight_, AnimStep());
        // Opening starts fast and slows down; closing starts at 0 and speeds up. With a result of
        // 15, opening moves by 14, 13 and so on down to 0, and closing by 0 up to 14. Either way
        // it takes 15 ticks.
        animSpeed_ = opening ? animSteps_ - 1 : 0;
        timer_.start();
    }
}

void TExGroup::AnimTick() {
    const int direction = IsClosing() ? -1 : 1;
    // The speeds can add up to more than the height, such as 105 for 100, so the last steps are
    // cut off at the ends.
    currentHeight_ = std::clamp(currentHeight_ + direction * animSpeed_, 0, fullHeight_);
    animSpeed_ -= direction * AnimStep();
    if (animSpeed_ >= animSteps_ || animSpeed_ < 0) {
        timer_.stop();
        // The final state must be set before `onStep_`, so that the layout it triggers snaps the
        // height to exactly 0 or the full height.
        state_ = IsClosing() ? gsCollapsed : gsExpanded;
    }
    onStep_();
}

int TExGroup::Measure(const SideBarStyle& style, int x, int width, int y) {
    // The strip grows for a caption that needs more room.
    captionRect_ = {x, y + StripTop, width, StripHeight};
    // The wrap width does not depend on the strip's height, so the provisional rectangle is enough
    // to measure the text. Text 31 pixels high gives a strip of 35; text 15 high keeps it at 23.
    const int textHeight =
        QFontMetrics(CaptionFont(style)).boundingRect(CaptionTextRect(), Qt::TextWordWrap, Caption).height();
    captionRect_.setHeight(std::max(StripHeight, textHeight + 4));

    const int top = BodyRect().top();
    int bottom = top + Padding;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const TExCustomItem* next = i + 1 < items_.size() ? items_[i + 1].get() : nullptr;
        bottom = items_[i]->Measure(style, x + SideMargin, width - 2 * SideMargin, bottom, next);
    }
    // The full height includes the padding above and below: items taking 60 pixels give 76. It is
    // computed in every state, so a collapsed group knows how far to open.
    fullHeight_ = bottom + Padding - top;
    if (state_ == gsCollapsed)
        currentHeight_ = 0;
    else if (state_ == gsExpanded || currentHeight_ > fullHeight_)
        currentHeight_ = fullHeight_;
    // A collapsed group at y = 8 has its strip at 17 and its body's top at 40, so the next group
    // begins at 48.
    return top + currentHeight_ + Padding;
}

QRect TExGroup::BodyRect() const {
    // `QRect::bottom` is the last row inside the rectangle, hence the 1. The top is right even
    // when the height is 0.
    return {captionRect_.left(), captionRect_.bottom() + 1, captionRect_.width(), currentHeight_};
}

QRect TExGroup::CaptionTextRect() const {
    return captionRect_.adjusted(Icon.isNull() ? Padding : 40, 0, -ChevronWidth, 0);
}

const TExMenuItem* TExGroup::TaskAt(QPoint point) const {
    for (const auto& item : items_) {
        const auto* task = dynamic_cast<const TExMenuItem*>(item.get());
        // `HitRect` holds the fully open position, while a moving body is drawn shifted, so tasks
        // respond only once the group is fully open.
        if (task != nullptr && state_ == gsExpanded && task->HitRect.contains(point))
            return task;
    }
    return nullptr;
}

void TExGroup::Draw(QPainter& painter, const SideBarStyle& style, bool captionHot, const TExMenuItem* hotItem) const {
    const QColor& plain = special_ ? style.SpecialTextColor : style.TextColor;
    const QColor& hot = special_ ? style.SpecialHotTextColor : style.HotTextColor;
    const QColor& color = captionHot ? hot : plain;
    if (style.Skin.isNull()) {
        painter.fillRect(captionRect_, special_ ? style.SpecialStripColor : style.BorderColor);
        DrawArrow(painter, color);
    } else {
        DrawSkinStrip(painter, style.Skin, captionHot);
    }
    // The icon starts 9 pixels above the strip, in the room that `Measure` leaves there.
    Icon.paint(&painter, captionRect_.left(), captionRect_.top() - StripTop, GroupIconSize, GroupIconSize);
    painter.setFont(CaptionFont(style));
    painter.setPen(color);
    painter.drawText(CaptionTextRect(), Qt::AlignVCenter | Qt::TextWordWrap, Caption);
    // This check also keeps `DrawBody` from dividing by zero, since the full height is never below
    // the current one.
    if (currentHeight_ > 0)
        DrawBody(painter, style, hotItem);
}

void TExGroup::DrawSkinStrip(QPainter& painter, const QPixmap& skin, bool hot) const {
    const qreal ratio = skin.devicePixelRatio();
    const int row = special_ ? 25 : 1;
    // Skin coordinates are in logical pixels, and the ratio converts them to the pixmap's own. For
    // a strip 35 high, the last row is first stretched over 13 rows from row 22 on, then the
    // normal 23 rows are drawn over its start.
    const auto piece = [&](int x, int width, int skinX, int skinWidth) {
        const auto source = [&](int top, int height) {
            return QRectF(skinX * ratio, (row + top) * ratio, skinWidth * ratio, height * ratio);
        };
        // A taller strip continues the piece's last row.
        painter.drawPixmap(
            QRectF(x, captionRect_.top() + StripHeight - 1, width, captionRect_.height() - StripHeight + 1), skin,
            source(StripHeight - 1, 1));
        painter.drawPixmap(QRectF(x, captionRect_.top(), width, StripHeight), skin, source(0, StripHeight));
    };
    const int left = captionRect_.left();
    const int middle = captionRect_.width() - CapWidth - ChevronWidth;
    // The four chevrons lie 26 pixels apart, at 164, 190, 216 and 242: open, open and hot, closed,
    // closed and hot.
    const int chevron = (IsClosing() ? 2 : 0) + (hot ? 1 : 0);
    piece(left, CapWidth, 7, CapWidth);
    piece(left + CapWidth, middle, 13, 150);
    piece(left + CapWidth + middle, ChevronWidth, 164 + chevron * (ChevronWidth + 1), ChevronWidth);
}

void TExGroup::DrawArrow(QPainter& painter, const QColor& color) const {
    // One chevron pointing up, leftmost pixel in the highest bit. The glyph is two of them.
    constexpr std::uint8_t Chevron[] = {0b00001000, 0b00011100, 0b00110110, 0b01100011};
    const QPoint corner(captionRect_.right() - 23, captionRect_.top() + 7);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            // The remainder repeats the four rows twice. Counting rows backwards turns the glyph
            // upside down for a closed or closing group.
            if ((Chevron[(IsClosing() ? 7 - row : row) % 4] << column & 0x80) != 0)
                painter.fillRect(corner.x() + column, corner.y() + row, 1, 1, color);
        }
    }
}

void TExGroup::DrawBody(QPainter& painter, const SideBarStyle& style, const TExMenuItem* hotItem) const {
    const QRect body = BodyRect();
    painter.save();
    // The clip must be set before the translation, so that it stays on the visible body while the
    // content moves.
    painter.setClipRect(body);
    painter.fillRect(body, style.BorderColor);
    painter.fillRect(body.adjusted(1, 0, -1, -1), style.BodyColor);
    // While it moves, the content slides under the caption and fades into the background.
    painter.translate(0, currentHeight_ - fullHeight_);
    for (const auto& item : items_)
        item->Draw(painter, style, item.get() == hotItem);
    painter.restore();

    QColor veil = style.BackColor;
    // With 30 of 76 pixels showing, the content is shifted up by 46 and the veil's alpha is 255 -
    // 100 = 155. Fully open gives 0. Multiplying before dividing keeps the integer result from
    // dropping to 0 too early.
    veil.setAlpha(255 - 255 * currentHeight_ / fullHeight_);
    painter.fillRect(body, veil);
}

} // namespace partiscope

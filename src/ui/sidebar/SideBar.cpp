/*
 * Lays out a stack of groups on one widget inside a scroll area, paints them there and turns mouse
 * events into task commands or folding. Groups and items are plain objects, not widgets, so this
 * class does the hit testing and tracks the element under the pointer in `hot_`. Each change of
 * layout, including each animation step, goes through `UpdateLayout`, which measures first and
 * then renews `hot_` from the new rectangles.
 */
#include "ui/sidebar/SideBar.h"

#include "ui/common/Controls.h"
#include "ui/common/QtText.h"

#include <QMouseEvent>
#include <QPainter>

namespace partiscope {

TExBar::TExBar() : style_({}, palette()) {
    setFrameShape(NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paintBox_->setMouseTracking(true);
    // `setWidget` also installs the scroll area as the widget's event filter, which is how
    // `eventFilter` gets to see the box's events.
    setWidget(paintBox_);
    SetSkin({});
}

void TExBar::SetSkin(const QPixmap& skin) {
    style_ = SideBarStyle(skin, palette());
    SetBackground(*viewport(), style_.BackColor);
    UpdateLayout();
}

TExGroup* TExBar::Insert(std::size_t index, const QString& caption, bool special) {
    auto group = std::make_unique<TExGroup>(caption, special, [this] { UpdateLayout(); });
    // The index may be at most `groups_.size()`. The returned pointer stays valid when the vector
    // grows, since the vector moves only the owning pointers.
    return groups_.insert(groups_.begin() + static_cast<std::ptrdiff_t>(index), std::move(group))->get();
}

void TExBar::Remove(const TExGroup* group) {
    // `hot_` may still point into the removed group until `UpdateLayout` replaces it.
    std::erase_if(groups_, [&](const auto& owned) { return owned.get() == group; });
}

void TExBar::UpdateLayout() {
    constexpr int Margin = 12;
    style_.Font = font();
    // A viewport 200 pixels wide gives groups of 176 pixels.
    const int width = viewport()->width();
    int y = 8;
    for (const auto& group : groups_)
        y = group->Measure(style_, Margin, width - 2 * Margin, y);
    // The hot element may be gone, and another may have come to lie under the pointer.
    SetHot(paintBox_->underMouse() ? HitTest(paintBox_->mapFromGlobal(QCursor::pos())) : Element());
    paintBox_->resize(width, y);
    paintBox_->update();
}

void TExBar::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    UpdateLayout();
}

TExBar::Element TExBar::HitTest(QPoint point) const {
    for (const auto& group : groups_) {
        if (group->CaptionRect().contains(point))
            return {.Caption = group.get()};
        if (const TExMenuItem* task = group->TaskAt(point))
            return {.Task = task};
    }
    return {};
}

void TExBar::SetHot(Element element) {
    if (std::exchange(hot_, element) != element)
        paintBox_->update();
    paintBox_->setToolTip(element.Task != nullptr ? PlainToolTip(element.Task->Hint) : QString());
    paintBox_->setCursor(element != Element() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TExBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != paintBox_)
        return QScrollArea::eventFilter(watched, event);
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::Paint: BoxPaint(); return true;
    case QEvent::Leave: SetHot({}); return false;
    case QEvent::MouseButtonPress: SetHot(HitTest(mouse->pos())); return true;
    case QEvent::MouseButtonRelease: BoxMouseUp(mouse->pos()); return true;
    case QEvent::MouseMove:
        // With a button held, `hot_` stays on the element that was pressed, so that the release
        // can be compared with it.
        if (mouse->buttons() == Qt::NoButton && mouse->modifiers() == Qt::NoModifier)
            SetHot(HitTest(mouse->pos()));
        return true;
    // Resizing of the box has to reach the base class, which then adjusts the scroll bars.
    default: return QScrollArea::eventFilter(watched, event);
    }
}

void TExBar::BoxPaint() {
    QPainter painter(paintBox_);
    painter.fillRect(paintBox_->rect(), style_.BackColor);
    for (const auto& group : groups_)
        group->Draw(painter, style_, hot_.Caption == group.get(), hot_.Task);
}

void TExBar::BoxMouseUp(QPoint point) {
    // Pressing on one task and releasing over another does nothing.
    if (HitTest(point) != hot_)
        return;
    if (hot_.Task != nullptr && OnMenuItemClick) {
        OnMenuItemClick(hot_.Task->Id);
    } else if (hot_.Caption != nullptr) {
        hot_.Caption->Toggle(Animate);
        // Without animation `Toggle` changes only the state, and no step callback follows, so the
        // heights must be measured here.
        UpdateLayout();
    }
}

} // namespace partiscope

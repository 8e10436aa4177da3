#pragma once

#include "ui/sidebar/SideBarItems.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace partiscope {

enum TExGroupState { gsExpanded, gsCollapsed, gsExpanding, gsCollapsing };

/// A caption strip over a body of items that slides in and out.
class TExGroup {
public:
    /// `onStep` is called whenever the animation has changed the group's height.
    TExGroup(QString caption, bool special, std::function<void()> onStep);

    void AddMenuItem(const QString& caption, const QString& hint, Command id, const QIcon& icon);
    void AddLine(const QString& text, const QColor& color, bool bold, bool wordWrap);
    void Clear() { items_.clear(); }
    const std::vector<std::unique_ptr<TExCustomItem>>& Items() const { return items_; }

    TExGroupState State() const { return state_; }
    void Toggle(bool animate);

    /// Returns where the next group begins.
    int Measure(const SideBarStyle& style, int x, int width, int y);
    void Draw(QPainter& painter, const SideBarStyle& style, bool captionHot, const TExMenuItem* hotItem) const;

    const QRect& CaptionRect() const { return captionRect_; }
    const TExMenuItem* TaskAt(QPoint point) const;

    const QString Caption;
    /// May be null.
    QIcon Icon;

private:
    bool IsClosing() const { return state_ == gsCollapsed || state_ == gsCollapsing; }
    int AnimStep() const { return fullHeight_ / 150 + 1; }
    void AnimTick();
    QRect BodyRect() const;
    QRect CaptionTextRect() const;
    void DrawSkinStrip(QPainter& painter, const QPixmap& skin, bool hot) const;
    void DrawArrow(QPainter& painter, const QColor& color) const;
    void DrawBody(QPainter& painter, const SideBarStyle& style, const TExMenuItem* hotItem) const;

    bool special_;
    std::function<void()> onStep_;
    std::vector<std::unique_ptr<TExCustomItem>> items_;
    TExGroupState state_ = gsExpanded;
    QRect captionRect_;
    int fullHeight_ = 0;
    int currentHeight_ = 0;
    /// Pixels for the next tick, and the speed at which the animation is over.
    int animSpeed_ = 0;
    int animSteps_ = 0;
    QTimer timer_;
};

} // namespace partiscope

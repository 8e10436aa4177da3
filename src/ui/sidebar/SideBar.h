#pragma once

#include "ui/sidebar/SideBarGroup.h"

#include <QScrollArea>

namespace partiscope {

/// A scrolling stack of collapsible groups. After changing groups or their items, call `UpdateLayout`.
class TExBar : public QScrollArea {
public:
    using TExGroups = std::vector<std::unique_ptr<TExGroup>>;

    TExBar();

    /// A null skin gives the system's colours.
    void SetSkin(const QPixmap& skin);

    const TExGroups& Groups() const { return groups_; }
    TExGroup* Insert(std::size_t index, const QString& caption, bool special = false);
    TExGroup* Add(const QString& caption, bool special = false) { return Insert(groups_.size(), caption, special); }
    void Remove(const TExGroup* group);
    void UpdateLayout();

    bool Animate = true;
    std::function<void(Command)> OnMenuItemClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// A caption strip, a task, or neither.
    struct Element {
        TExGroup* Caption = nullptr;
        const TExMenuItem* Task = nullptr;

        bool operator==(const Element&) const = default;
    };

    Element HitTest(QPoint point) const;
    void SetHot(Element element);
    void BoxPaint();
    void BoxMouseUp(QPoint point);

    QWidget* paintBox_ = new QWidget;
    SideBarStyle style_;
    TExGroups groups_;
    Element hot_;
};

} // namespace partiscope

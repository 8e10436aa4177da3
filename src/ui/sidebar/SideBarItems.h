#pragma once

#include "ui/common/Command.h"
#include "ui/sidebar/SideBarStyle.h"

#include <QIcon>

namespace partiscope {

/// A row in a group's body.
class TExCustomItem {
public:
    virtual ~TExCustomItem() = default;

    /// Lays the item out in the column `left` to `left + width` from `y` on, and returns where the next item begins.
    /// `next` is null for a group's last item.
    virtual int Measure(const SideBarStyle& style, int left, int width, int y, const TExCustomItem* next) = 0;
    virtual void Draw(QPainter& painter, const SideBarStyle& style, bool hot) const = 0;

protected:
    void DrawLines(QPainter& painter) const;
    int LinesEnd(const QFontMetrics& metrics) const;

    QStringList lines_;
    QPoint textStart_;
};

/// A task: an icon and a link.
class TExMenuItem final : public TExCustomItem {
public:
    TExMenuItem(QString caption, QString hint, Command id, QIcon icon);

    int Measure(const SideBarStyle& style, int left, int width, int y, const TExCustomItem* next) override;
    void Draw(QPainter& painter, const SideBarStyle& style, bool hot) const override;

    const QString Caption;
    const QString Hint;
    const Command Id;
    QRect HitRect;

private:
    QIcon icon_;
};

class TExLine final : public TExCustomItem {
public:
    TExLine(QString text, QColor color, bool bold, bool wordWrap);

    int Measure(const SideBarStyle& style, int left, int width, int y, const TExCustomItem* next) override;
    void Draw(QPainter& painter, const SideBarStyle& style, bool hot) const override;

    const QString Text;

private:
    QFont FontIn(const SideBarStyle& style) const;

    QColor color_;
    bool bold_;
    bool wordWrap_;
};

} // namespace partiscope

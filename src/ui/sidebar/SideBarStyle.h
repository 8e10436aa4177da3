#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>

namespace partiscope {

/// What the side bar's groups and items draw with.
struct SideBarStyle {
    /// The colours are sampled from the skin; without one they are the system's.
    SideBarStyle(const QPixmap& skin, const QPalette& system);

    /// Null for plain caption strips.
    QPixmap Skin;
    QFont Font;
    QColor BackColor;
    QColor BodyColor;
    QColor BorderColor;
    QColor TextColor;
    QColor HotTextColor;
    QColor SpecialTextColor;
    QColor SpecialHotTextColor;
    QColor SpecialStripColor;
};

} // namespace partiscope

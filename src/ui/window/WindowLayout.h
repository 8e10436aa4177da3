#pragma once

#include "ui/common/ViewSettings.h"

#include <QRect>

namespace partiscope {

/// How the window was arranged when it was last closed.
struct WindowLayout {
    enum State { Normal, Minimized, Maximized };

    bool LeftVisible = true;
    int LeftWidth = 305;
    bool FolderTree = false;
    bool AddressBar = true;
    TViewStyle DriveStyle = vsIcon;
    TViewStyle FileStyle = vsIcon;
    /// Empty at the first start.
    std::optional<QRect> Geometry;
    State WindowState = Maximized;
};

WindowLayout LoadLayout();
void SaveLayout(const WindowLayout& layout);

} // namespace partiscope

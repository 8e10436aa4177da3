/*
 * Keeps the window arrangement in the "main" section of the ini settings. `LoadLayout` starts from
 * the defaults of `WindowLayout` and replaces them with stored values, bounding the numbers and
 * styles as it reads them, while `SaveLayout` writes the same keys, so a key must be changed in
 * both.
 */
#include "ui/window/WindowLayout.h"

#include "foundation/Settings.h"

namespace partiscope {
namespace {

constexpr const char* Section = "main";

TViewStyle ReadStyle(const char* key) {
    // The stored number is checked before the cast, so a value outside `vsIcon` to `vsReport`
    // becomes `vsIcon` instead of an invalid enumerator.
    const int style = ReadIniInteger(Section, key, vsIcon);
    return style >= vsIcon && style <= vsReport ? static_cast<TViewStyle>(style) : vsIcon;
}

int ReadPixels(const char* key, int fallback) {
    constexpr int Limit = 0x7FFF;
    // Bounds a damaged entry: a stored 100000 becomes 32767. The fallback passes through the same
    // clamp, so it must lie within the limit to come back unchanged, as -99 does.
    return std::clamp(ReadIniInteger(Section, key, fallback), -Limit, Limit);
}

} // namespace

WindowLayout LoadLayout() {
    constexpr int Absent = -99;
    WindowLayout layout;
    layout.LeftVisible = ReadIniFlag(Section, "leftvisible", layout.LeftVisible);
    layout.LeftWidth = ReadPixels("leftw", layout.LeftWidth);
    layout.FolderTree = ReadIniFlag(Section, "filetree", layout.FolderTree);
    layout.AddressBar = ReadIniFlag(Section, "AddressBar", layout.AddressBar);
    layout.DriveStyle = ReadStyle("part_view_style");
    layout.FileStyle = ReadStyle("files_view_style");
    // The top edge stands for the whole group. Without it `Geometry` stays empty and `WindowState`
    // keeps its default, `Maximized`.
    if (const int top = ReadPixels("fmMain.top", Absent); top != Absent) {
        layout.Geometry = QRect(ReadPixels("fmMain.left", 50), top, ReadPixels("fmMain.width", 800),
                                ReadPixels("fmMain.height", 600));
        layout.WindowState =
            ReadIniFlag(Section, "fmMain.wsMaximized", false) ? WindowLayout::Maximized : WindowLayout::Normal;
    }
    return layout;
}

void SaveLayout(const WindowLayout& layout) {
    WriteIniFlag(Section, "leftvisible", layout.LeftVisible);
    WriteIniInteger(Section, "leftw", layout.LeftWidth);
    WriteIniFlag(Section, "filetree", layout.FolderTree);
    WriteIniFlag(Section, "AddressBar", layout.AddressBar);
    WriteIniInteger(Section, "part_view_style", layout.DriveStyle);
    WriteIniInteger(Section, "files_view_style", layout.FileStyle);
    if (layout.Geometry) {
        WriteIniInteger(Section, "fmMain.top", layout.Geometry->top());
        WriteIniInteger(Section, "fmMain.left", layout.Geometry->left());
        WriteIniInteger(Section, "fmMain.height", layout.Geometry->height());
        WriteIniInteger(Section, "fmMain.width", layout.Geometry->width());
    }
    WriteIniInteger(Section, "fmMain.wsMaximized", layout.WindowState);
}

} // namespace partiscope

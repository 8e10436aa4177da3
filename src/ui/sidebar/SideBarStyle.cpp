/*
 * Starts from white and palette colours, then, if there is a skin, overwrites all but
 * SpecialStripColor with pixels sampled down its left edge.
 */
#include "ui/sidebar/SideBarStyle.h"

namespace partiscope {

SideBarStyle::SideBarStyle(const QPixmap& skin, const QPalette& system)
    : Skin(skin), BackColor(Qt::white), BodyColor(system.color(QPalette::Base)),
      BorderColor(system.color(QPalette::Button)), TextColor(system.color(QPalette::ButtonText)),
      HotTextColor(TextColor), SpecialTextColor(system.color(QPalette::HighlightedText)),
      SpecialHotTextColor(SpecialTextColor), SpecialStripColor(system.color(QPalette::Highlight)) {
    if (skin.isNull())
        return;
    const QImage samples = skin.toImage();
    QPoint at(1, 1);
    for (QColor* color :
         {&BackColor, &BodyColor, &BorderColor, &TextColor, &HotTextColor, &SpecialTextColor, &SpecialHotTextColor}) {
        *color = samples.pixelColor(at * skin.devicePixelRatio());
        // Samples lie six logical pixels apart, so the seventh is read at (1, 37); the list's
        // order decides which colour each gets.
        at.ry() += 6;
    }
}

} // namespace partiscope

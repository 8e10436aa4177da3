/*
 * Builds a clickable header over a body that can be hidden, and switches between the two states.
 * The header sends its events through this object's filter, where a mouse press or the space bar
 * leads to `ToggleSection`. The body's own hidden flag is the only record of the state.
 */
#include "ui/search/SearchSection.h"

#include "ui/common/Artwork.h"
#include "ui/common/Controls.h"

#include <QKeyEvent>

namespace partiscope {

SearchSection::SearchSection(const char* headerName, const QString& caption)
    : caption_(Make<TextLabel>(headerName, caption)) {
    SetBold(*caption_);
    auto* header = new QWidget;
    header->setCursor(Qt::PointingHandCursor);
    header->setFocusPolicy(Qt::TabFocus);
    header->installEventFilter(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 4, 0, 0);
    headerLayout->addWidget(caption_, 1);
    headerLayout->addWidget(image_);

    bodyLayout_->setContentsMargins(4, 0, 0, 0);
    bodyLayout_->setSpacing(3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(header);
    layout->addWidget(body_);
    // This must follow `addWidget`: a new widget without a parent counts as hidden, so an earlier
    // toggle would open the section instead of closing it.
    ToggleSection();
}

void SearchSection::ToggleSection() {
    // `isHidden` reads the body's own flag; `isVisible` would also be false whenever the whole
    // panel is not on screen.
    body_->setHidden(!body_->isHidden());
    image_->setPixmap(Artwork(body_->isHidden() ? "section-closed" : "section-open").pixmap(20, 20));
}

bool SearchSection::eventFilter(QObject* /*watched*/, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        QFont font = caption_->font();
        font.setUnderline(type == QEvent::FocusIn);
        caption_->setFont(font);
    }
    // Qt reports the second press of a quick pair as a double click, so it has to count as well or
    // fast clicking would lose toggles.
    const bool pressed = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                         (type == QEvent::KeyPress && dynamic_cast<const QKeyEvent&>(*event).key() == Qt::Key_Space);
    if (pressed)
        ToggleSection();
    return pressed;
}

} // namespace partiscope

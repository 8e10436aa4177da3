#include "ui/files/FileDrag.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace partiscope {
namespace {

/// Qt scales each screen about its own corner.
QPoint InScreenPixels(QPointF global) {
    const QScreen* screen = QGuiApplication::screenAt(global.toPoint());
    if (screen == nullptr)
        return global.toPoint();
    const QPointF corner = screen->geometry().topLeft();
    return (corner + (global - corner) * screen->devicePixelRatio()).toPoint();
}

} // namespace

TDropFileSource::TDropFileSource(std::unique_ptr<host::FileOffer> offer)
    : offer_(std::move(offer)), requests_(offer_->Descriptor(), QSocketNotifier::Read) {
    connect(&requests_, &QSocketNotifier::activated, this, [this] {
        offer_->Serve();
        if (loop_.isRunning())
            ShowAnswer();
    });
}

bool TDropFileSource::IsPossible() {
    return !QGuiApplication::platformName().startsWith("wayland");
}

bool TDropFileSource::RunDrag(const QMouseEvent& start) {
    QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
    qApp->installEventFilter(this);
    Follow(start);
    loop_.exec();
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();

    const bool accepted = released_ && offer_->AwaitAnswer();
    // Making the files can take an hour, and a file manager opens a folder that a drag rests on.
    offer_->Withdraw();
    return accepted;
}

void TDropFileSource::Follow(const QMouseEvent& pointer) {
    const QPoint place = InScreenPixels(pointer.globalPosition());
    if (QGuiApplication::topLevelAt(pointer.globalPosition().toPoint()) != nullptr)
        offer_->Withdraw();
    else
        offer_->HoverAt(place.x(), place.y(), static_cast<std::uint32_t>(pointer.timestamp()));
    ShowAnswer();
}

void TDropFileSource::ShowAnswer() {
    QGuiApplication::changeOverrideCursor(offer_->IsAccepted() ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
}

/// Takes all input from the window. Esc or a second button cancels.
bool TDropFileSource::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType() || !event->isInputEvent())
        return false;
    // Accepting a key keeps it from the shortcuts.
    event->accept();
    // Input that had piled up behind the drag's end is still on its way here.
    if (!loop_.isRunning())
        return true;

    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)
        Follow(dynamic_cast<const QMouseEvent&>(*event));
    released_ = type == QEvent::MouseButtonRelease;
    if (released_ || type == QEvent::MouseButtonPress ||
        (type == QEvent::KeyPress && dynamic_cast<const QKeyEvent&>(*event).key() == Qt::Key_Escape))
        loop_.quit();
    return true;
}

} // namespace partiscope

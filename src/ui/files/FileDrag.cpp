#include "ui/files/FileDrag.h"

#include "ui/common/QtText.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace partiscope {
namespace {

/// Only there does the drop itself pass through this program.
bool OnX11() {
    return QGuiApplication::platformName() == "xcb";
}

} // namespace

/// Elsewhere than on X11, a target's request for the list is the only sign of a drop.
class TDropFileSource::Offer final : public QMimeData {
public:
    explicit Offer(TDropFileSource& source) : source_(&source) {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (!OnX11() && source_ != nullptr)
            source_->Drop();
        return QMimeData::retrieveData(format, type);
    }

private:
    QPointer<TDropFileSource> source_;
};

TDropFileSource::TDropFileSource(std::vector<std::filesystem::path> files, std::function<void()> onDrop)
    : files_(std::move(files)), onDrop_(std::move(onDrop)) {}

void TDropFileSource::RunDrag(QWidget& source, const QIcon& picture) {
    QList<QUrl> urls;
    for (const std::filesystem::path& file : files_)
        urls.push_back(QUrl::fromLocalFile(ToQt(file.string())));
    auto* offer = new Offer(*this);
    offer->setUrls(urls);

    // Qt disposes of both.
    auto* drag = new QDrag(&source);
    drag->setMimeData(offer);
    drag->setPixmap(picture.pixmap(32, 32));
    drag->setHotSpot({-8, -8});
    connect(drag, &QDrag::actionChanged, this,
            [this](Qt::DropAction action) { targetAccepts_ = action != Qt::IgnoreAction; });

    qApp->installEventFilter(this);
    const Qt::DropAction outcome = drag->exec(Qt::CopyAction);
    qApp->removeEventFilter(this);
    if (outcome != Qt::IgnoreAction)
        Drop();
}

/// File managers fetch the list while the pointer hovers, and start copying when they hear of the drop. Qt has no
/// signal for the moment in between, but it is then that it hides the dragged picture, with the input released.
bool TDropFileSource::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->inherits("QShapedPixmapWindow") && targetAccepts_ &&
        QGuiApplication::mouseButtons() == Qt::NoButton)
        Drop();
    return false;
}

void TDropFileSource::Drop() {
    if (const auto makeFiles = std::exchange(onDrop_, nullptr))
        makeFiles();
}

} // namespace partiscope

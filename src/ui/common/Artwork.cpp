/*
 * Draws the program's icons and pictures from SVG resources. DrawnIcon is a Qt icon engine that
 * renders on demand, recolours for the hot and disabled forms and keeps each result; Artwork keeps
 * one icon per name, so its users share those pixmaps. Drawing makes a plain pixmap and keeps
 * nothing.
 */
#include "ui/common/Artwork.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <map>

namespace partiscope {
namespace {

QImage Transparent(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Lays translucent white only where something is drawn, so the outline stays: opaque black turns
// into grey 56.
void Brighten(QImage& image) {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(image.rect(), QColor(255, 255, 255, 56));
}

void GreyOut(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Both the grey and the alpha are halved: opaque white becomes grey 127 at alpha 127.
            const int grey = qGray(image.pixel(x, y)) / 2;
            image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(image.pixel(x, y)) / 2));
        }
    }
}

/// Draws an SVG file, over another icon if one is given, anew for each size.
class DrawnIcon final : public QIconEngine {
public:
    explicit DrawnIcon(const QString& name, QIcon below = {})
        : file_(":/icons/" + name + ".svg"), below_(std::move(below)) {}

    QIconEngine* clone() const override { return new DrawnIcon(*this); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QSize size = actualSize(rect.size(), mode, state);
        // The pixmap is made in device pixels: a square of 20 on a screen of ratio 2 is rendered
        // at 40 and drawn into 20.
        painter->drawPixmap(QRect(rect.topLeft(), size),
                            pixmap(size * painter->device()->devicePixelRatio(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        // The largest square that fits: 32 by 20 gives 20 by 20.
        return QSize(1, 1).scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize square = actualSize(size, mode, state);
        // The key leaves out `state`, which does not change the drawing.
        QPixmap& cached = cache_[{square.width(), mode}];
        if (cached.isNull() && !square.isEmpty())
            cached = QPixmap::fromImage(Render(square, mode));
        return cached;
    }

private:
    QImage Render(QSize size, QIcon::Mode mode) const {
        QImage image = Transparent(size);
        QPainter painter(&image);
        below_.paint(&painter, image.rect());
        QSvgRenderer(file_).render(&painter, image.rect());
        // Ended before the recolouring, as Brighten opens its own painter on the image and Qt
        // allows one at a time.
        painter.end();
        if (mode == QIcon::Active)
            Brighten(image);
        else if (mode == QIcon::Disabled)
            GreyOut(image);
        return image;
    }

    QString file_;
    QIcon below_;
    std::map<std::pair<int, QIcon::Mode>, QPixmap> cache_;
};

} // namespace

QIcon Artwork(const QString& name) {
    // Kept, so that a report for each of a million bad sectors does not draw its icon each time.
    static auto* icons = new std::map<QString, QIcon>;
    QIcon& icon = (*icons)[name];
    if (icon.isNull())
        icon = QIcon(new DrawnIcon(name));
    return icon;
}

QIcon WithDeletedMark(const QIcon& icon) {
    return QIcon(new DrawnIcon("deleted-mark", icon));
}

QIcon LevelIcon(TReportLevel level) {
    constexpr const char* Names[] = {"error", "notice", "warning", "info"};
    return Artwork(Names[std::min(level, rlDebug)]);
}

QPixmap Drawing(const QString& fileName, qreal pixelRatio) {
    QSvgRenderer drawing(":/" + fileName);
    QImage image = Transparent(drawing.defaultSize() * pixelRatio);
    QPainter painter(&image);
    drawing.render(&painter);
    painter.end();
    // Set after the painting, which works in plain pixels. A drawing of 100 by 50 at ratio 2 has
    // 200 by 100 pixels and is still laid out as 100 by 50.
    image.setDevicePixelRatio(pixelRatio);
    return QPixmap::fromImage(image);
}

} // namespace partiscope

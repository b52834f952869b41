#include "widgets/kept_picture.h"

#include <QBrush>
#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <cmath>

namespace cv {

namespace {

// What decides the pixels: the look, the area, the scale to device pixels and where the area's top
// left falls within a device pixel.
struct PictureKey {
    QByteArray look;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double scaleX = 1;
    double scaleY = 1;
    double fractionX = 0;
    double fractionY = 0;
    friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

size_t qHash(const PictureKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, k.look, k.left, k.top, k.width, k.height, k.scaleX, k.scaleY, k.fractionX,
                      k.fractionY);
}

// Those pixels, with the place of their top left relative to the device pixel the area's top left
// falls in.
struct Picture {
    QImage image;
    QPoint at;
};

constexpr double kLargestPicture = 1024;      // device pixels a side; larger areas are painted
constexpr qsizetype kPictureStore = 16 << 20; // bytes kept per thread

} // namespace

PictureLook& PictureLook::operator<<(double v) {
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
}

PictureLook& PictureLook::operator<<(int v) {
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
}

PictureLook& PictureLook::operator<<(unsigned v) {
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
}

PictureLook& PictureLook::operator<<(const QRectF& r) {
    return *this << r.x() << r.y() << r.width() << r.height();
}

PictureLook& PictureLook::operator<<(const QString& s) {
    *this << int(s.size());
    bytes_.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
    return *this;
}

PictureLook& PictureLook::operator<<(const QBrush& b) {
    *this << int(b.style()) << unsigned(b.color().rgba());
    const QGradient* g = b.gradient();
    if (!g) return *this;
    *this << int(g->type()) << int(g->spread()) << int(g->coordinateMode()) << int(g->interpolationMode());
    if (g->type() == QGradient::LinearGradient) {
        const auto* l = static_cast<const QLinearGradient*>(g);
        *this << l->start().x() << l->start().y() << l->finalStop().x() << l->finalStop().y();
    } else if (g->type() == QGradient::RadialGradient) {
        const auto* r = static_cast<const QRadialGradient*>(g);
        *this << r->center().x() << r->center().y() << r->centerRadius() << r->focalPoint().x()
              << r->focalPoint().y() << r->focalRadius();
    } else if (g->type() == QGradient::ConicalGradient) {
        const auto* c = static_cast<const QConicalGradient*>(g);
        *this << c->center().x() << c->center().y() << c->angle();
    }
    for (const QGradientStop& stop : g->stops())
        *this << stop.first << unsigned(stop.second.rgba());
    return *this;
}

bool paintKeptPicture(QPainter& p, const QRectF& area, const QByteArray& look,
                      const std::function<void(QPainter&)>& paint) {
    const QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    // A picture blitted at an opacity blends its overlapping strokes and fills apart from painting
    // each of them at that opacity.
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0) return false;
    const QTransform world = QTransform::fromTranslate(area.left(), area.top()) * p.worldTransform();
    const QTransform device = QTransform::fromTranslate(area.left(), area.top()) * p.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != world.m11() || device.m22() != world.m22())
        return false;
    // The world and the device differ by whole pixels, or the picture could not stand on the device grid.
    const QPointF shift(device.dx() - world.dx(), device.dy() - world.dy());
    // (Whole up to the rounding of the sums that made the two: an exact test missed most chord names.)
    if (std::abs(shift.x() - std::round(shift.x())) > 1e-6 ||
        std::abs(shift.y() - std::round(shift.y())) > 1e-6)
        return false;
    const double fx = device.dx() - std::floor(device.dx());
    const double fy = device.dy() - std::floor(device.dy());
    const QTransform local(device.m11(), 0, 0, device.m22(), fx, fy);
    const QRectF covered = local.mapRect(QRectF(QPointF(), area.size()));
    if (covered.isEmpty() || covered.width() > kLargestPicture || covered.height() > kLargestPicture)
        return false;
    thread_local QCache<PictureKey, Picture> kept(kPictureStore);
    const PictureKey key{.look = look,
                         .left = area.left(),
                         .top = area.top(),
                         .width = area.width(),
                         .height = area.height(),
                         .scaleX = device.m11(),
                         .scaleY = device.m22(),
                         .fractionX = fx,
                         .fractionY = fy};
    const Picture* picture = kept.object(key);
    if (!picture) {
        const QRect pixels = covered.toAlignedRect().adjusted(-1, -1, 1, 1);
        auto* made =
            new Picture{QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied), pixels.topLeft()};
        made->image.fill(Qt::transparent);
        QPainter painter(&made->image);
        painter.setRenderHints(p.renderHints());
        painter.setTransform(QTransform::fromTranslate(-area.left(), -area.top()) * local *
                             QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        paint(painter);
        painter.end();
        const qsizetype bytes = made->image.sizeInBytes();
        if (!kept.insert(key, made, bytes)) return false; // the store deleted it
        picture = kept.object(key);
    }
    p.save();
    p.setWorldTransform(QTransform::fromTranslate(std::round(world.dx() - fx) + picture->at.x(),
                                                  std::round(world.dy() - fy) + picture->at.y()));
    p.drawImage(QPointF(0, 0), picture->image);
    p.restore();
    return true;
}

} // namespace cv

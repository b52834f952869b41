#include "theme/picture_cache.h"

#include "theme/kept_store.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace cv {

namespace {

// A picture, with the place of its top left relative to the device pixel its origin falls in.
struct KeptPicture {
    QImage image;
    QPoint at;
};

KeptStore<QByteArray, KeptPicture>& keptPictures() {
    thread_local KeptStore<QByteArray, KeptPicture> kept(kept_bounds::kPictureBytes, KeptKind::pictures);
    return kept;
}

// Pictures on a painter's grid and pictures by name share the store, never a key.
constexpr int kGridPictureTag = 1;
constexpr char kNamedPictureTag = 2;

QByteArray namedPictureKey(const QByteArray& key) {
    return QByteArray(1, kNamedPictureTag) + key;
}

// An image painted on keeps the painter's engine for its life, several times the memory of a small
// picture's pixels: kept pictures are copies that never had a painter.
QImage withoutPaintEngine(const QImage& painted) {
    return painted.copy();
}

qsizetype pictureCost(const QByteArray& key, const QImage& image) {
    return key.size() + image.sizeInBytes() + kKeptEntryBytes;
}

// A one-fill picture blits the very pixels filling at its place leaves (the same coverage, blended
// by the same sum), so a look the first time at its place is filled there: a long scroll shows each
// line once at its own sub-pixel place, and a picture made for it would be blitted once and push
// the lasting pictures out of the store. A look asked for again gets its picture.
bool oneFillAskedBefore(const QByteArray& key) {
    thread_local QSet<size_t> asked;
    constexpr qsizetype kMostAsked = 1 << 12; // the looks of some windows
    const size_t hash = qHash(key);
    if (asked.contains(hash)) return true;
    if (asked.size() >= kMostAsked) asked.clear();
    asked.insert(hash);
    return false;
}

// A place kept to 2^-30 px. Items reach the same visible place by sums that round apart (a line's
// top plus a bar's place plus a glyph's), and an exact key told such places apart: most pictures of
// a newly scrolled line were made afresh. A picture is made at the place its key holds.
double pictureGridPlace(double v) {
    constexpr double kSteps = double(1 << 30);
    return std::round(v * kSteps) / kSteps;
}

} // namespace

PictureLook& PictureLook::operator<<(double v) {
    append(&v, sizeof v);
    return *this;
}

PictureLook& PictureLook::operator<<(int v) {
    append(&v, sizeof v);
    return *this;
}

PictureLook& PictureLook::operator<<(unsigned v) {
    append(&v, sizeof v);
    return *this;
}

PictureLook& PictureLook::operator<<(const QRectF& r) {
    return *this << r.x() << r.y() << r.width() << r.height();
}

PictureLook& PictureLook::operator<<(const QString& s) {
    *this << int(s.size());
    append(s.constData(), s.size() * qsizetype(sizeof(QChar)));
    return *this;
}

PictureLook& PictureLook::operator<<(QByteArrayView b) {
    *this << int(b.size());
    append(b.data(), b.size());
    return *this;
}

void PictureLook::append(const void* data, qsizetype size) {
    const qsizetype at = bytes_.size();
    bytes_.resize(at + size);
    if (size > 0) std::memcpy(bytes_.data() + at, data, size_t(size));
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

bool paintPicture(QPainter& p, const PictureRequest& request, const std::function<void(QPainter&)>& paint) {
    const QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    if (!request.oneFill && p.opacity() != 1.0) return false;
    const QTransform place = QTransform::fromTranslate(request.origin.x(), request.origin.y());
    const QTransform world = place * p.worldTransform();
    const QTransform device = place * p.deviceTransform();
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
    const QPointF origin(pictureGridPlace(request.origin.x()), pictureGridPlace(request.origin.y()));
    const QTransform local(device.m11(), 0, 0, device.m22(), pictureGridPlace(fx), pictureGridPlace(fy));
    const QRectF covered = local.mapRect(request.extent);
    if (covered.isEmpty() || covered.width() > request.largest || covered.height() > request.largest)
        return false;
    PictureLook key;
    key << kGridPictureTag << request.look << origin << request.extent << device.m11() << device.m22()
        << local.dx() << local.dy();
    auto& kept = keptPictures();
    const QByteArray bytes = key.bytes();
    const KeptPicture* picture = kept.find(bytes);
    // (At another opacity the blit rounds apart from the fill: such a picture is made at once.)
    if (!picture && request.oneFill && p.opacity() == 1.0 && !oneFillAskedBefore(bytes)) return false;
    if (!picture) {
        const QRect pixels = covered.toAlignedRect().adjusted(-1, -1, 1, 1);
        KeptPicture made{QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied), pixels.topLeft()};
        made.image.fill(Qt::transparent);
        {
            // Painted through a second image on the same pixels: the engine goes with it, and the
            // kept picture never had a painter without a copy of its pixels.
            QImage pixelsView(made.image.bits(), made.image.width(), made.image.height(),
                              made.image.bytesPerLine(), made.image.format());
            QPainter painter(&pixelsView);
            painter.setRenderHints(p.renderHints());
            painter.setTransform(QTransform::fromTranslate(-origin.x(), -origin.y()) * local *
                                 QTransform::fromTranslate(-pixels.left(), -pixels.top()));
            paint(painter);
        }
        const qsizetype cost = pictureCost(bytes, made.image);
        picture = kept.keep(bytes, std::move(made), cost);
        if (!picture) return false; // larger than the whole store
    }
    p.save();
    p.setWorldTransform(QTransform::fromTranslate(std::round(world.dx() - fx) + picture->at.x(),
                                                  std::round(world.dy() - fy) + picture->at.y()));
    p.drawImage(QPointF(0, 0), picture->image);
    p.restore();
    return true;
}

bool paintKeptPicture(QPainter& p, const QRectF& area, QByteArrayView look,
                      const std::function<void(QPainter&)>& paint) {
    return paintPicture(
        p, PictureRequest{.look = look, .origin = area.topLeft(), .extent = QRectF(QPointF(), area.size())},
        paint);
}

QImage keptImage(const QByteArray& key) {
    const KeptPicture* picture = keptPictures().find(namedPictureKey(key));
    return picture ? picture->image : QImage();
}

void keepImage(const QByteArray& key, const QImage& image) {
    const QByteArray named = namedPictureKey(key);
    const QImage kept = withoutPaintEngine(image);
    keptPictures().keep(named, KeptPicture{kept, QPoint()}, pictureCost(named, kept));
}

} // namespace cv

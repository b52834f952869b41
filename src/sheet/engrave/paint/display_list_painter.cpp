#include "sheet/engrave/paint/display_list_painter.h"

#include "sheet/engrave/paint/music_fonts.h"

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace cv {

namespace {

QColor colorOf(Argb c) {
    return QColor::fromRgba(c);
}

QFont fontOf(const DrawItem& i) {
    QFont f(i.family.isEmpty() ? QStringLiteral("IBM Plex Sans") : i.family);
    // Pixel sizes keep glyphs independent of the screen's resolution.
    f.setPixelSize(qMax(1, qRound(i.size)));
    f.setWeight(static_cast<QFont::Weight>(i.weight));
    f.setItalic(i.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// How a text item's outline stands relative to its point.
enum class Anchor { origin, baseline, top, centre };

struct OutlineKey {
    QString family;
    double size = 0;
    int weight = 400;
    bool italic = false;
    QString text;
    QPointF at;
    Anchor anchor = Anchor::baseline;
    int fonts = 0; // the font registrations the outline was made under
    friend bool operator==(const OutlineKey&, const OutlineKey&) = default;
};

size_t qHash(const OutlineKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, k.family, k.size, k.weight, k.italic, k.text, k.at.x(), k.at.y(), int(k.anchor),
                      k.fonts);
}

QPainterPath makeOutline(const OutlineKey& k, const QFont& f) {
    QPainterPath path;
    QPointF at = k.at;
    switch (k.anchor) {
    case Anchor::origin:
    case Anchor::baseline:
        break;
    case Anchor::top: {
        // A line box as tall as the font size, its ascent and descent in the font's proportion.
        const QFontMetricsF fm(f);
        at.ry() += k.size * fm.ascent() / (fm.ascent() + fm.descent());
        break;
    }
    case Anchor::centre: {
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(k.text);
        at = QPointF(at.x() - w / 2, at.y() + (fm.ascent() - fm.descent()) / 2);
        break;
    }
    }
    path.addText(at, f, k.text);
    return path;
}

OutlineKey outlineKeyOf(const DrawItem& i, QPointF at, Anchor anchor) {
    return OutlineKey{.family = i.family,
                      .size = i.size,
                      .weight = i.weight,
                      .italic = i.italic,
                      .text = i.text,
                      .at = at,
                      .anchor = anchor,
                      .fonts = fontRegistrations()};
}

// Turning a text into outlines is the dearest part of painting a sheet, and a frame repaints the same
// names and glyphs at the same places again and again: outlines are kept by everything that makes
// them, so a kept one is the very path a new one would be. One store per thread (exports paint on
// their own threads); its cost is counted in path elements.
const QPainterPath& outlineOf(const OutlineKey& key, const DrawItem& i) {
    thread_local QCache<OutlineKey, QPainterPath> kept(400'000);
    if (const QPainterPath* hit = kept.object(key)) return *hit;
    auto* made = new QPainterPath(makeOutline(key, fontOf(i)));
    const qsizetype cost = std::max<qsizetype>(1, made->elementCount());
    if (!kept.insert(key, made, cost)) {
        // Larger than the whole store: kept nowhere, handed out once.
        thread_local QPainterPath uncached;
        uncached = makeOutline(key, fontOf(i));
        return uncached;
    }
    return *kept.object(key);
}

const QPainterPath& outlineOf(const DrawItem& i, QPointF at, Anchor anchor) {
    return outlineOf(outlineKeyOf(i, at, anchor), i);
}

// What decides the pixels a filled outline leaves: the outline, its scale to device pixels, where its
// origin falls within a device pixel, and its colour.
struct InkKey {
    OutlineKey outline;
    double scaleX = 1;
    double scaleY = 1;
    double fractionX = 0;
    double fractionY = 0;
    Argb color = 0;
    friend bool operator==(const InkKey&, const InkKey&) = default;
};

size_t qHash(const InkKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, k.outline, k.scaleX, k.scaleY, k.fractionX, k.fractionY, k.color);
}

// Those pixels, with the place of their top left relative to the device pixel the origin falls in.
struct Ink {
    QImage image;
    QPoint at;
};

thread_local int inkBlits = 0;

constexpr double kLargestInk = 256;       // device pixels a side; larger outlines are filled
constexpr qsizetype kInkStore = 32 << 20; // bytes of pictures kept per thread

// Even a kept outline is filled anew at every paint, and filling the names and glyphs of a page was
// most of a tab switch or a menu over the sheet. Where the painter draws into a raster device with
// no more than a scale and a move, the fill is made once into a picture at the same offset within a
// device pixel and blitted from then on: the same zoom and place give the pixels a fill gives (up to
// the rounding of one blend). Answers false where it painted nothing.
bool fillFromInk(QPainter& painter, const OutlineKey& outline, const QPainterPath& path, Argb color) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QTransform world = painter.worldTransform();
    const QTransform device = painter.deviceTransform();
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
    const QRectF inked = local.mapRect(path.boundingRect());
    if (inked.isEmpty() || inked.width() > kLargestInk || inked.height() > kLargestInk) return false;
    thread_local QCache<InkKey, Ink> kept(kInkStore);
    const InkKey key{outline, device.m11(), device.m22(), fx, fy, color};
    const Ink* ink = kept.object(key);
    if (!ink) {
        const QRect box = inked.toAlignedRect().adjusted(-1, -1, 1, 1);
        auto* made = new Ink{QImage(box.size(), QImage::Format_ARGB32_Premultiplied), box.topLeft()};
        made->image.fill(Qt::transparent);
        QPainter p(&made->image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setTransform(local * QTransform::fromTranslate(-box.left(), -box.top()));
        p.fillPath(path, colorOf(color));
        p.end();
        const qsizetype bytes = made->image.sizeInBytes();
        if (!kept.insert(key, made, bytes)) return false; // the store deleted it
        ink = kept.object(key);
    }
    painter.save();
    painter.setWorldTransform(QTransform::fromTranslate(std::round(world.dx() - fx) + ink->at.x(),
                                                        std::round(world.dy() - fy) + ink->at.y()));
    painter.drawImage(QPointF(0, 0), ink->image);
    painter.restore();
    ++inkBlits;
    return true;
}

void fillOutline(QPainter& painter, const DrawItem& i, QPointF at, Anchor anchor) {
    const OutlineKey key = outlineKeyOf(i, at, anchor);
    const QPainterPath& path = outlineOf(key, i);
    if (!fillFromInk(painter, key, path, i.color)) painter.fillPath(path, colorOf(i.color));
}

} // namespace

int keptInkBlits() {
    return inkBlits;
}

void paintDisplayList(QPainter& painter, const DisplayList& items) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DrawItem& i : items) {
        const QColor color = colorOf(i.color);
        switch (i.kind) {
        case DrawItem::Kind::glyph: {
            if (i.rotation != 0 || i.stretch != 1) {
                const QPainterPath& path = outlineOf(i, QPointF(0, 0), Anchor::origin);
                QTransform t;
                t.translate(i.at.x(), i.at.y());
                t.rotate(i.rotation);
                t.scale(1, i.stretch);
                t.translate(-path.boundingRect().center().x(), -path.boundingRect().center().y());
                painter.fillPath(t.map(path), color);
                break;
            }
            fillOutline(painter, i, i.at, i.fromTop ? Anchor::top : Anchor::baseline);
            break;
        }
        case DrawItem::Kind::text:
            fillOutline(painter, i, i.at, Anchor::centre);
            break;
        case DrawItem::Kind::rect:
            if (i.strokeWidth > 0) {
                painter.setPen(QPen(color, i.strokeWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(i.rect, 3, 3);
            } else {
                painter.fillRect(i.rect, color);
            }
            break;
        case DrawItem::Kind::ellipse: {
            painter.save();
            painter.translate(i.rect.center());
            painter.rotate(i.rotation);
            const QRectF r(-i.rect.width() / 2, -i.rect.height() / 2, i.rect.width(), i.rect.height());
            if (i.strokeWidth > 0) {
                painter.setPen(QPen(color, i.strokeWidth));
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
            }
            painter.drawEllipse(r);
            painter.restore();
            break;
        }
        case DrawItem::Kind::polyline: {
            QPen pen(color, i.strokeWidth);
            pen.setCapStyle(i.roundCap ? Qt::RoundCap : Qt::SquareCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(i.points.constData(), static_cast<int>(i.points.size()));
            break;
        }
        case DrawItem::Kind::shape: {
            if (i.points.isEmpty()) break;
            QPainterPath path(i.points.first());
            for (qsizetype k = 1; k + 1 < i.points.size(); k += 2)
                path.quadTo(i.points[k], i.points[k + 1]);
            path.closeSubpath();
            painter.fillPath(path, color);
            break;
        }
        case DrawItem::Kind::polygon: {
            QPainterPath path;
            path.addPolygon(QPolygonF(i.points));
            path.closeSubpath();
            painter.fillPath(path, color);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace cv

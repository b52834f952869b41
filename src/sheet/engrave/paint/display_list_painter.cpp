#include "sheet/engrave/paint/display_list_painter.h"

#include "theme/kept_store.h"
#include "theme/picture_cache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace cv {

namespace {

QColor colorOf(Argb c) {
    return QColor::fromRgba(c);
}

// The colour an item is painted in: its own, or for an item in a role the role's colour in `roles`,
// at the item's own opacity.
Argb inkOf(const DrawItem& i, const std::optional<InkRoles>& roles) {
    if (!roles || i.role == InkRole::none) return i.color;
    const Argb role = i.role == InkRole::accent ? roles->accent : roles->danger;
    const auto alpha = Argb(qRound(qAlpha(i.color) * qAlpha(role) / 255.0));
    return (role & 0x00FFFFFFu) | (alpha << 24);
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
    friend bool operator==(const OutlineKey&, const OutlineKey&) = default;
};

size_t qHash(const OutlineKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, k.family, k.size, k.weight, k.italic, k.text, k.at.x(), k.at.y(), int(k.anchor));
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
                      .anchor = anchor};
}

// A path's element, and the points and hint of the vector form the painter attaches to a path it fills.
constexpr qsizetype kOutlineElementBytes = sizeof(QPainterPath::Element) + 2 * sizeof(qreal) + sizeof(int);

// Turning a text into outlines is the dearest part of painting a sheet, and a frame repaints the same
// names and glyphs at the same places again and again: outlines are kept by everything that makes
// them, so a kept one is the very path a new one would be (new fonts empty the store).
const QPainterPath& outlineOf(const OutlineKey& key, const DrawItem& i) {
    thread_local KeptStore<OutlineKey, QPainterPath> kept(kept_bounds::kOutlineBytes);
    if (const QPainterPath* hit = kept.find(key)) return *hit;
    QPainterPath made = makeOutline(key, fontOf(i));
    const qsizetype cost = made.elementCount() * kOutlineElementBytes + keptCostOf(key.family) +
                           keptCostOf(key.text) + kKeptEntryBytes;
    if (const QPainterPath* keptOne = kept.keep(key, made, cost)) return *keptOne;
    // Larger than the whole store: kept nowhere, handed out once.
    thread_local QPainterPath uncached;
    uncached = std::move(made);
    return uncached;
}

const QPainterPath& outlineOf(const DrawItem& i, QPointF at, Anchor anchor) {
    return outlineOf(outlineKeyOf(i, at, anchor), i);
}

thread_local int inkBlits = 0;

constexpr double kLargestInk = 256; // device pixels a side; larger outlines are filled

// Even a kept outline is filled anew at every paint, and filling the names and glyphs of a page was
// most of a tab switch or a menu over the sheet: the fill is kept as a picture. Answers false where
// it painted nothing.
bool fillFromInk(QPainter& painter, const OutlineKey& outline, const QPainterPath& path, Argb color) {
    PictureLook look;
    look << outline.family << outline.size << outline.weight << outline.italic << outline.text << outline.at
         << int(outline.anchor) << unsigned(color);
    const bool blitted = paintPicture(
        painter,
        PictureRequest{
            .look = look.view(), .extent = path.boundingRect(), .largest = kLargestInk, .oneFill = true},
        [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(path, colorOf(color));
        });
    if (blitted) ++inkBlits;
    return blitted;
}

void fillOutline(QPainter& painter, const DrawItem& i, QPointF at, Anchor anchor, Argb ink) {
    const OutlineKey key = outlineKeyOf(i, at, anchor);
    const QPainterPath& path = outlineOf(key, i);
    if (!fillFromInk(painter, key, path, ink)) painter.fillPath(path, colorOf(ink));
}

} // namespace

int keptInkBlits() {
    return inkBlits;
}

void paintDisplayList(QPainter& painter, const DisplayList& items, const std::optional<InkRoles>& roles) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DrawItem& i : items) {
        const Argb ink = inkOf(i, roles);
        const QColor color = colorOf(ink);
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
            fillOutline(painter, i, i.at, i.fromTop ? Anchor::top : Anchor::baseline, ink);
            break;
        }
        case DrawItem::Kind::text:
            fillOutline(painter, i, i.at, Anchor::centre, ink);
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

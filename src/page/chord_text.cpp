#include "page/chord_text.h"

#include "model/song_bounds.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/paint/text_measure.h"

#include "model/chord_syntax.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "theme/kept_store.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <QHash>
#include <QImage>
#include <cmath>

namespace cv {

double chordBalkenHeight(bool print) {
    return print ? 18 : 35;
}

double chordTextZoneHeight(bool print) {
    return print ? 14 : 0;
}

double chordRowHeight(bool print) {
    return chordTextZoneHeight(print) + chordBalkenHeight(print);
}

double chordNameZoneHeight(bool print) {
    return print ? chordTextZoneHeight(print) : chordBalkenHeight(print);
}

QString ChordTextStyle::family() const {
    return print ? chordFontFamily(static_cast<PrintLook>(look)) : QString();
}

namespace {

QFontMetricsF metricsOf(const ChordTextStyle& style) {
    QFont f(style.family().isEmpty() ? QStringLiteral("IBM Plex Sans") : style.family());
    f.setPixelSize(qMax(1, qRound(style.size())));
    f.setWeight(static_cast<QFont::Weight>(style.weight()));
    return QFontMetricsF(f);
}

} // namespace

double chordNameWidth(const QString& display, const ChordTextStyle& style) {
    return measureText(display, style.family(), style.size(), style.weight()).width();
}

double chordNameSizeWithin(const QString& display, const ChordTextStyle& style, double room) {
    const auto advance = [&](double size) {
        return chordRunsAdvance(
            typesetChordName(boundedText(display, kMaxDrawnChordLength), size, style.print), style.family(),
            style.weight(), qtRunMeasure());
    };
    // Every repaint of a printed page asks again: the answer is kept per name, look and room.
    thread_local KeptStore<QString, double> kept(kept_bounds::kMeasureBytes);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(display, style.family())
                            .arg(style.size())
                            .arg(style.weight())
                            .arg(room);
    if (const double* hit = kept.find(key)) return *hit;
    double size = style.size();
    const double natural = advance(size);
    if (natural > room && room > 0) {
        // Widths grow about in step with the size; the measure settles the rounding of the glyphs.
        size *= room / natural;
        while (size > 1 && advance(size) > room)
            size *= 0.97;
    }
    kept.keep(key, size, keptCostOf(key) + kKeptEntryBytes);
    return size;
}

double chordNameExtentAboveZoneBottom(const ChordTextStyle& style) {
    // Keyed by the font the family resolves to now: a process that measured before the chord fonts
    // were installed must not keep that measure.
    thread_local KeptStore<QString, double> measured(kept_bounds::kMeasureBytes);
    QFont font(style.family().isEmpty() ? QStringLiteral("IBM Plex Sans") : style.family());
    font.setPixelSize(qMax(1, qRound(style.size())));
    font.setWeight(static_cast<QFont::Weight>(style.weight()));
    const QFontInfo resolved(font);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(style.look))
                            .arg(style.size())
                            .arg(style.weight())
                            .arg(resolved.family(), resolved.styleName());
    if (const double* hit = measured.find(key)) return *hit;
    // Drawn four times as large and scaled back (the names' glyphs are unhinted outlines): loading
    // the glyphs of the very sizes the sheet draws here, outside a paint of the sheet, leaves Qt's
    // font engine in a state that moves the sheet's later glyphs by a fraction of a pixel.
    constexpr double kScale = 4;
    ChordTextStyle large = style;
    large.screenSize *= kScale;
    large.printSize *= kScale;
    // The tallest names chord symbols make: raised accidentals, the raised diminished and
    // half-diminished signs with their digits, tensions in parentheses.
    static const char* const samples[] = {"G", "Bb7", "F#m7", "Cø7", "C°7", "Bbmaj7(#11)"};
    const int height = int(std::ceil(large.size() * 4)) + 8;
    const QRectF zone(0, 0, large.size() * 20, height - 4); // its bottom 4 px above the image's
    QImage ink(int(std::ceil(zone.width())), height, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter p(&ink);
        for (const char* sample : samples)
            paintDisplayList(
                p, chordNameInZone(ChordSyntax::toDisplay(QString::fromUtf8(sample), true), large, zone, 0));
    }
    int top = height;
    for (int y = 0; y < height && top == height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(row[x]) > 0) {
                top = y;
                break;
            }
        }
    }
    const double extent = top == height ? 0.0 : (zone.bottom() - top) / kScale;
    measured.keep(key, extent, keptCostOf(key) + kKeptEntryBytes);
    return extent;
}

namespace {

struct NameKey {
    QString text;
    ChordTextStyle style;
    QRectF zone;
    double inset = 0;
    bool right = false;
    bool keepRightEnd = false;
    friend bool operator==(const NameKey&, const NameKey&) = default;
};

size_t qHash(const NameKey& k, size_t seed = 0) noexcept {
    const ChordTextStyle& s = k.style;
    return qHashMulti(seed, k.text, s.print, int(s.look), s.screenSize, s.printSize, s.color, s.strikeThrough,
                      k.zone.x(), k.zone.y(), k.zone.width(), k.zone.height(), k.inset, k.right,
                      k.keepRightEnd);
}

DisplayList setNameInZone(const QString& whole, const ChordTextStyle& style, const QRectF& zone, double inset,
                          bool right, bool keepRightEnd);

} // namespace

// Every repaint of a chord block sets its name again; measuring and shaping it is most of the block's
// paint, so names are kept by all that sets them.
DisplayList chordNameInZone(const QString& whole, const ChordTextStyle& style, const QRectF& zone,
                            double inset, bool right, bool keepRightEnd) {
    if (whole.isEmpty()) return {};
    thread_local KeptStore<NameKey, DisplayList> kept(kept_bounds::kMeasureBytes);
    const NameKey key{.text = whole,
                      .style = style,
                      .zone = zone,
                      .inset = inset,
                      .right = right,
                      .keepRightEnd = keepRightEnd};
    if (const DisplayList* hit = kept.find(key)) return *hit;
    DisplayList items = setNameInZone(whole, style, zone, inset, right, keepRightEnd);
    qsizetype cost = keptCostOf(whole) + kKeptEntryBytes;
    for (const DrawItem& i : items)
        cost += qsizetype(sizeof(DrawItem)) + keptCostOf(i.text) + keptCostOf(i.family);
    kept.keep(key, items, cost);
    return items;
}

namespace {

DisplayList setNameInZone(const QString& whole, const ChordTextStyle& style, const QRectF& zone, double inset,
                          bool right, bool keepRightEnd) {
    // A name this long runs past every zone and the page: what lies beyond is never seen, and typesetting
    // and drawing it at every repaint would hold the window.
    const QString display = boundedText(whole, kMaxDrawnChordLength);
    const QFontMetricsF fm = metricsOf(style);
    const double width = chordNameWidth(display, style);
    double x = right ? zone.right() - inset - width : zone.left() + inset;
    if (keepRightEnd && width > zone.width() - inset) x = zone.right() - width;
    const double baseline =
        style.print ? zone.bottom() - fm.descent() : zone.center().y() + (fm.ascent() - fm.descent()) / 2;
    const QString family = style.family();
    DisplayList items = chordNameItems(typesetChordName(display, style.size(), style.print), family,
                                       style.weight(), QPointF(x, baseline), style.color, qtRunMeasure());
    if (style.strikeThrough) {
        const double y = baseline - fm.xHeight() / 2;
        items << DrawItem{
            .kind = DrawItem::Kind::rect, .color = style.color, .rect = QRectF(x, y - 0.6, width, 1.2)};
    }
    return items;
}

} // namespace

Argb chordTextColor(bool print, bool hiddenInPrint) {
    if (!print && hiddenInPrint) return withAlpha(kInk, 0.45);
    return chordNameColor(print);
}

} // namespace cv

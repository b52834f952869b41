/*
 * Measures chord names and turns them into draw items for screen and print. chordNameInZone
 * shortens, measures, places and typesets a name, and chordNameExtentAboveZoneBottom sends sample
 * names down the same path to find how high their ink rises. The print flag picks the layout: in
 * print a 14 high text zone adds to 18 for a row of 32, while on screen the name uses the full 35.
 */
#include "sheet/view/chord_text.h"

#include "model/song_bounds.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/paint/text_measure.h"

#include "model/chord_syntax.h"
#include "sheet/engrave/paint/display_list_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>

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
    // Qt rejects pixel sizes below 1, and fractions are rounded, so 10.4 measures as 10.
    f.setPixelSize(qMax(1, qRound(style.size())));
    f.setWeight(static_cast<QFont::Weight>(style.weight()));
    return QFontMetricsF(f);
}

} // namespace

double chordNameWidth(const QString& display, const ChordTextStyle& style) {
    return measureText(display, style.family(), style.size(), style.weight()).width();
}

double chordNameExtentAboveZoneBottom(const ChordTextStyle& style) {
    // The tallest names chord symbols make: raised accidentals, the raised diminished and
    // half-diminished signs with their digits, tensions in parentheses.
    static const char* const samples[] = {"G", "Bb7", "F#m7", "Cø7", "C°7", "Bbmaj7(#11)"};
    const QRectF zone(0, -100, 2000, 100); // its bottom at 0
    double top = 0;
    for (const char* sample : samples) {
        QPicture ink;
        QPainter p(&ink);
        paintDisplayList(
            p, chordNameInZone(ChordSyntax::toDisplay(QString::fromUtf8(sample), true), style, zone, 0));
        p.end();
        const QRect box = ink.boundingRect();
        // Ink above the zone's bottom has negative y, so a top of -12 is returned as 12. Samples
        // without ink are skipped.
        if (box.isValid()) top = std::min(top, double(box.top()));
    }
    return -top;
}

DisplayList chordNameInZone(const QString& whole, const ChordTextStyle& style, const QRectF& zone,
                            double inset, bool right, bool keepRightEnd) {
    if (whole.isEmpty()) return {};
    // A name this long runs past every zone and the page: what lies beyond is never seen, and typesetting
    // and drawing it at every repaint would hold the window.
    const QString display = boundedText(whole, kMaxDrawnChordLength);
    const QFontMetricsF fm = metricsOf(style);
    const double width = chordNameWidth(display, style);
    // Aligned right in a zone ending at 200, with inset 4 and width 50, the name starts at 146.
    double x = right ? zone.right() - inset - width : zone.left() + inset;
    // A name too wide for the zone overflows on the left and ends at the zone's edge without the
    // inset: width 120 in a zone 0..100 starts at -20.
    if (keepRightEnd && width > zone.width() - inset) x = zone.right() - width;
    // In print the descent rests on the zone's bottom. On screen the text is centred: ascent 10
    // and descent 4 around y = 50 put the baseline at 53, so the text fills 43 to 57.
    const double baseline =
        style.print ? zone.bottom() - fm.descent() : zone.center().y() + (fm.ascent() - fm.descent()) / 2;
    const QString family = style.family();
    DisplayList items = chordNameItems(typesetChordName(display, style.size(), style.print), family,
                                       style.weight(), QPointF(x, baseline), style.color, qtRunMeasure());
    if (style.strikeThrough) {
        // Half the x-height above the baseline runs the line through the middle of the small
        // letters.
        const double y = baseline - fm.xHeight() / 2;
        items << DrawItem{
            .kind = DrawItem::Kind::rect, .color = style.color, .rect = QRectF(x, y - 0.6, width, 1.2)};
    }
    return items;
}

Argb chordTextColor(bool print, bool hiddenInPrint) {
    if (!print && hiddenInPrint) return withAlpha(kInk, 0.45);
    return chordNameColor(print);
}

} // namespace cv

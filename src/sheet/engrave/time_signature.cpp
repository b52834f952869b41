/*
 * Turns a number or a stacked signature into positioned glyph items. Both item functions take
 * their width and height from the matching extent function and hand their rows to addDigits, which
 * does the centring, so a caller that reserves room by the extent gets items laid out in that same
 * room. A signature emits its numerator digits, then its denominator digits, then the slash.
 */
#include "sheet/engrave/time_signature.h"

#include "sheet/engrave/beat_spacing.h"

#include <numbers>

namespace cv {

namespace {

// Passed by address to QString::fromUcs4 with a length of 1, since no terminator follows it.
constexpr char32_t kFractionalSlash = 0xE08E;

// Digits centred in their boxes across `rowWidth`, each ink box centred on the line at `centreY`.
void addDigits(DisplayList& items, int number, double size, double left, double rowWidth, double centreY,
               Argb color, const QString& family, const GlyphMetrics& metrics) {
    const QString glyphs = timeSigDigitGlyphs(number);
    const double box = 0.5 * size;
    // Two digits at size 20 take boxes of 10 each, so in a row 30 wide they start 5 in from the
    // left.
    double x = left + (rowWidth - box * glyphs.size()) / 2;
    for (const QChar c : glyphs) {
        const char32_t g = c.unicode();
        // Without metrics the digit is taken as filling its box, centred on its baseline.
        const QRectF ink = metrics.bounds(family, g, size).value_or(QRectF(0, -box / 2, box, box));
        // Subtracting the ink's centre puts the visible shape, not the glyph's origin, on the box
        // centre: a box from 5 to 15 with ink centred at 4 gives an x of 6.
        items << DrawItem{.kind = DrawItem::Kind::glyph,
                          .color = color,
                          .text = QString(c),
                          .family = family,
                          .size = size,
                          .at = QPointF(x + box / 2 - ink.center().x(), centreY - ink.center().y())};
        x += box;
    }
}

} // namespace

QSizeF digitRowExtent(int number, double size) {
    return {timeSigDigitGlyphs(number).size() * 0.5 * size, 0.95 * size};
}

DisplayList digitRowItems(int number, double size, QPointF topLeft, Argb color, const QString& family,
                          const GlyphMetrics& metrics) {
    DisplayList items;
    const QSizeF e = digitRowExtent(number, size);
    addDigits(items, number, size, topLeft.x(), e.width(), topLeft.y() + e.height() / 2, color, family,
              metrics);
    return items;
}

QSizeF timeSignatureExtent(int numerator, int denominator, double size) {
    return {timeSigStackWidth(numerator, denominator, size), 2 * 1.32 * size};
}

DisplayList timeSignatureItems(int numerator, int denominator, double size, QPointF topLeft, Argb color,
                               const QString& family, const GlyphMetrics& metrics) {
    DisplayList items;
    const QSizeF e = timeSignatureExtent(numerator, denominator, size);
    // Must stay the line height used in timeSignatureExtent. At size 20 a line is 26.4, so the
    // numerator is centred 13.2 and the denominator 39.6 below the top, and the narrower of the
    // two is centred in the shared width.
    const double line = 1.32 * size;
    addDigits(items, numerator, size, topLeft.x(), e.width(), topLeft.y() + line / 2, color, family, metrics);
    addDigits(items, denominator, size, topLeft.x(), e.width(), topLeft.y() + line * 1.5, color, family,
              metrics);
    // The slash stands over the stack's centre, stretched upright and turned clockwise.
    items << DrawItem{.kind = DrawItem::Kind::glyph,
                      .color = color,
                      .text = QString::fromUcs4(&kFractionalSlash, 1),
                      .family = family,
                      .size = 0.75 * size,
                      .at = topLeft + QPointF(e.width() / 2, e.height() / 2),
                      .rotation = 0.57 * 180 / std::numbers::pi,
                      .stretch = 1.4};
    return items;
}

} // namespace cv

#pragma once
// Time signatures and counts in the music font's time-signature digits (U+E080 + digit), as drawn
// items: each digit centred in a box half the size wide and on the middle of its line, the stacked
// signature crossed by the fractional slash.

#include "model/number_format.h" // timeSigDigitGlyphs
#include "sheet/engrave/display_list.h"
#include "sheet/engrave/glyph_metrics.h"

#include <QSizeF>

namespace cv {

// A row of digits in a line box 0.95 × size tall whose top-left corner is `topLeft`.
DisplayList digitRowItems(int number, double size, QPointF topLeft, Argb color, const QString& family,
                          const GlyphMetrics& metrics);
QSizeF digitRowExtent(int number, double size);

// The numerator over the denominator, each on a line box 1.32 × size tall, crossed by the slash.
DisplayList timeSignatureItems(int numerator, int denominator, double size, QPointF topLeft, Argb color,
                               const QString& family, const GlyphMetrics& metrics);
QSizeF timeSignatureExtent(int numerator, int denominator, double size);

} // namespace cv

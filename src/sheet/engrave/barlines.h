#pragma once
// Everything at a bar's edges that is more than a plain barline: double and final barlines, repeat
// barlines with dots and wings, the section double bar, the repeat count, the plain barline pieces of
// print mode, and the size of the one-bar repeat sign.

#include "model/model_enums.h"
#include "sheet/engrave/display_list.h"
#include "sheet/engrave/glyph_metrics.h"

#include <QSet>
#include <QSizeF>
#include <functional>
#include <optional>

namespace cv {

struct BarlineInput {
    bool firstInLine = false;
    bool lastInLine = false;
    bool sectionDoubleAtStart = false;
    Barline endBarline = Barline::normal;
    Barline startBarline = Barline::normal;
    Argb color = kBarlineInk;
    double scale = 1;
    bool drawStart = true;
    int repeatCount = 2;
    std::optional<Argb> startColor;
    std::optional<double> top;    // none: 1
    std::optional<double> bottom; // none: the box height - 1
    bool edgeLine = false;
};

// Measures a text of the repeat count (bold, 16 × scale): width and height.
using TextMeasure = std::function<QSizeF(const QString& text, double size, int weight)>;

DisplayList barlineItems(const BarlineInput& in, double width, double height, const TextMeasure& measure);

// The two wings of a repeat sign at the thick line at x; direction +1 points right, -1 left.
DisplayList repeatFlagItems(Argb color, double bottomY, double topY, int direction, double thickWidth,
                            double scale, double x);

enum class PrintBarlinePart { leftAfterHidden, leftLineStart, leftSectionDouble, rightLineEnd, rightNormal };

QSet<PrintBarlinePart> printBarlineParts(Barline endBarline, bool afterPrintHeader, bool firstInLine,
                                         bool lastInLine, bool modeB, bool previousHidden,
                                         bool sectionAtLineHead);
// Half the height of a barline in a notes row: it reaches this far above and below the middle line.
inline double barlineHalfHeight(double scale) {
    return 18.5 * scale;
}
// How far the wings of a repeat sign reach beyond the ends of its barline.
double repeatWingReach(double scale);
// The right edge of the start-repeat sign a bar draws at the head of a line, wings included, from the
// bar's left edge.
double lineStartRepeatRight(double scale);
// Each piece a bar 1.5 × scale wide and 37 × scale tall from 18.5 × scale above the middle line.
DisplayList printBarlinePartItems(const QSet<PrintBarlinePart>& parts, double width, double middleY,
                                  double scale, double inset);

// Vertical measure of glyphs in em (top and bottom from the baseline, up positive).
struct GlyphMeasure {
    double top = 0;
    double bottom = 0;
};
GlyphMeasure chordFontMeasure(const QString& family);
GlyphMeasure repeatSignMeasure(const QString& musicFamily);
// The size of the one-bar repeat sign that makes it exactly as tall as a capital of the chord font.
double barRepeatGlyphSize(const QString& chordFamily, double chordSize, const QString& musicFamily);
// The one-bar repeat sign centred on `centreX`, its top on the top of the capitals of chord names set
// on `baselineY`.
DrawItem barRepeatGlyphItem(const QString& chordFamily, double chordSize, const QString& musicFamily,
                            double centreX, double baselineY, Argb color, const GlyphMetrics& metrics);

} // namespace cv

/*
 * Turns the state of a bar's edges into rectangles, ellipses, shapes, glyphs and text for the
 * display list. Heavy, double and repeat barlines are drawn straight from a BarlineInput, while
 * plain print lines take two steps: a set of pieces is chosen from the bar's place in its line,
 * then drawn. Offsets are mostly multiples of the scale, measured inward from the bar's edges. The
 * one-bar repeat sign is sized and placed from small tables of font measures, so that it lines up
 * with the chord names.
 */
#include "sheet/engrave/barlines.h"

#include "model/bar_rules.h"

#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace cv {

namespace {

DrawItem vline(double centreX, double width, double top, double bottom, Argb color) {
    return DrawItem{.kind = DrawItem::Kind::rect,
                    .color = color,
                    .rect = QRectF(centreX - width / 2, top, width, bottom - top)};
}

DrawItem dot(double x, double y, double r, Argb color) {
    return DrawItem{
        .kind = DrawItem::Kind::ellipse, .color = color, .rect = QRectF(x - r, y - r, 2 * r, 2 * r)};
}

constexpr double kWingAngle = 0.6981317007977318; // 40 degrees
constexpr double kWingLength = 19.79898987322333;
constexpr double kWingInset = 2; // the wing starts this far inside the barline's end

// One repeat wing in its local frame (u along, v across), mapped to the canvas.
DrawItem wing(Argb color, double x, double y0, int direction, int sense, double thickWidth, double scale) {
    // In the local frame y points down, so `a` runs out and up at the wing's angle and `n` is the
    // perpendicular on its lower side. `direction` mirrors the wing left or right; `sense` +1 lets
    // it rise from the top end, -1 lets it fall from the bottom end.
    const double alpha = kWingAngle;
    const QPointF a(std::cos(alpha), -std::sin(alpha));
    const QPointF n(std::sin(alpha), std::cos(alpha));
    const double length = kWingLength * scale;
    // Half thicknesses at the base and at the tip: for a thick line of 2.5 they are about 2.38 and
    // 1.47, so the wing tapers outward.
    const double w = 0.95 * thickWidth;
    const double t = 0.62 * w;
    const auto map = [&](QPointF p) { return QPointF(x + direction * p.x(), y0 + sense * p.y()); };
    const QPointF p0 = -w * n;
    const QPointF p1 = w * n;
    const QPointF e1 = length * a + t * n;
    const QPointF e2 = length * a - t * n;
    // Both control points are pushed to the same side, which bends the wing as a whole. The outer
    // edge is pushed a little more than the inner one, which slims the middle.
    const QPointF c1 = (p1 + e1) / 2 + 0.1338 * length * n;
    const QPointF c2 = (e2 + p0) / 2 + 0.1662 * length * n;
    // The base, a curve out to the tip, the tip, and a curve back: a straight piece is a curve whose
    // control point lies on it.
    return DrawItem{.kind = DrawItem::Kind::shape,
                    .color = color,
                    .points = {map(p0), map((p0 + p1) / 2), map(p1), map(c1), map(e1), map((e1 + e2) / 2),
                               map(e2), map(c2), map(p0)}};
}

} // namespace

DisplayList repeatFlagItems(Argb color, double bottomY, double topY, int direction, double thickWidth,
                            double scale, double x) {
    // Each wing starts inside the barline's end, so the inset is added at the top and subtracted
    // at the bottom.
    return {wing(color, x, topY + kWingInset * scale, direction, +1, thickWidth, scale),
            wing(color, x, bottomY - kWingInset * scale, direction, -1, thickWidth, scale)};
}

// Must follow wing() and the thick line of barlineItems: the width 2.5 and the factors 0.62 and
// 0.95 are repeated here. At scale 1 the reach is about 10.73 + 1.47 = 12.2.
double repeatWingReach(double scale) {
    // The tip rises the wing's length at its angle, plus the half thickness of the tip across it.
    const double thick = 2.5 * scale;
    return (kWingLength * std::sin(kWingAngle) - kWingInset) * scale + 0.62 * 0.95 * thick;
}

double lineStartRepeatRight(double scale) {
    // The wing's far corner lies its length along its angle plus half the tip's thickness across it.
    const double x = 1.25 * scale;
    // Half the tip's thickness, by the same factors as in wing().
    const double tip = 0.62 * 0.95 * 2.5 * scale;
    const double wing = kWingLength * scale * std::cos(kWingAngle) + tip * std::sin(kWingAngle);
    const double dots = (9.25 + 1.5) * scale;
    // The wider of the two decides. At scale 1 the wing reaches about 16.1 from the thick line and
    // the dots 10.75, so the result is 1.25 + 16.1, about 17.4.
    return x + std::max(wing, dots);
}

// The end barline, the start repeat, the section double bar and the repeat count are decided
// independently, so one bar can draw several of them. A normal end barline adds nothing here; its
// line comes from the print pieces.
DisplayList barlineItems(const BarlineInput& in, double width, double height, const TextMeasure& measure) {
    const double s = in.scale;
    const double W = width;
    const double T = in.top.value_or(1);
    const double B = in.bottom.value_or(height - 1);
    const double M = (T + B) / 2;
    const double thin = s;
    const double thick = 2.5 * s;
    DisplayList items;
    const auto dots = [&](double x, Argb color) {
        items << dot(x, M - 4.5 * s, 1.5 * s, color) << dot(x, M + 4.5 * s, 1.5 * s, color);
    };

    switch (in.endBarline) {
    case Barline::doubleBarline:
        // The line on the very edge is drawn only on request; without it only the inner line of
        // the double barline is added.
        if (in.edgeLine) items << vline(W - 0.5, thin, T, B, in.color);
        items << vline(W - 3.5 * s, thin, T, B, in.color);
        break;
    case Barline::finalDouble:
        // Half the thick line's width is 1.25 × s, so its right side is flush with the bar's edge;
        // the thin line leaves a gap of 3 × s.
        items << vline(W - 1.25 * s, thick, T, B, in.color) << vline(W - 6 * s, thin, T, B, in.color);
        break;
    case Barline::repeatEnd:
    case Barline::repeatBoth: {
        const double X = in.endBarline == Barline::repeatBoth && !in.lastInLine ? W - 3.75 * s : W - 1.25 * s;
        items << vline(X, thick, T, B, in.color);
        items << repeatFlagItems(in.color, B, T, -1, thick, s, X);
        items << vline(X - 4.75 * s, thin, T, B, in.color);
        dots(X - 9.25 * s, in.color);
        break;
    }
    default:
        break;
    }

    // The start sign mirrors the end sign with the same distances, and may have a colour of its
    // own.
    if (in.drawStart && opensRepeat(in.startBarline)) {
        const Argb c = in.startColor.value_or(in.color);
        const double X = in.startBarline == Barline::repeatBoth && !in.firstInLine ? 3.75 * s : 1.25 * s;
        items << vline(X, thick, T, B, c);
        items << repeatFlagItems(c, B, T, +1, thick, s, X);
        items << vline(X + 4.75 * s, thin, T, B, c);
        dots(X + 9.25 * s, c);
    }
    if (in.sectionDoubleAtStart)
        items << vline(s / 2, thin, T, B, in.color) << vline(s / 2 + 3.5 * s, thin, T, B, in.color);

    // Two passes are what a repeat sign means by itself, so a label such as "3x" appears only from
    // three on.
    if (closesRepeat(in.endBarline) && in.repeatCount > 2) {
        const QString text = QString::number(in.repeatCount) + QLatin1Char('x');
        const QSizeF size = measure ? measure(text, 16 * s, 700) : QSizeF();
        // The left side is held at 0 when the text is wider than the bar allows: a width of 20 and
        // a text of 22 give -16, so 0. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp does not permit.
        const double x = std::clamp(W - size.width() - 14, 0.0, std::max(0.0, W));
        // With the default top of 1 the wanted place lies above the box, so the text is held at 0.
        const double y = std::clamp(T - size.height() - 5, 0.0, std::max(0.0, height));
        items << DrawItem{.kind = DrawItem::Kind::text,
                          .color = in.color,
                          .text = text,
                          .size = 16 * s,
                          .weight = 700,
                          .at = QPointF(x + size.width() / 2, y + size.height() / 2)};
    }
    return items;
}

QSet<PrintBarlinePart> printBarlineParts(Barline endBarline, bool afterPrintHeader, bool firstInLine,
                                         bool lastInLine, bool modeB, bool previousHidden,
                                         bool sectionAtLineHead) {
    // A thin final barline counts as a normal one in print.
    const Barline end = endBarline == Barline::finalThin ? Barline::normal : endBarline;
    QSet<PrintBarlinePart> parts;
    // Double, final and closing repeat barlines get no right piece here, because barlineItems
    // draws them; a plain line as well would double them.
    if (end == Barline::normal && !lastInLine) parts << PrintBarlinePart::rightNormal;
    // At the head of a line the section double bar replaces the single line, so the two are never
    // both chosen. In mode B the bar after the print header has no line either.
    if (firstInLine && !sectionAtLineHead && (!modeB || !afterPrintHeader))
        parts << PrintBarlinePart::leftLineStart;
    // The hidden bar before leaves no right line to share, so this bar draws its own left one.
    if (previousHidden && !firstInLine) parts << PrintBarlinePart::leftAfterHidden;
    if (firstInLine && sectionAtLineHead) parts << PrintBarlinePart::leftSectionDouble;
    if (lastInLine && (end == Barline::normal || end == Barline::repeatStart))
        parts << PrintBarlinePart::rightLineEnd;
    return parts;
}

DisplayList printBarlinePartItems(const QSet<PrintBarlinePart>& parts, double width, double middleY,
                                  double scale, double inset) {
    const double w = 1.5 * scale;
    const double top = middleY - barlineHalfHeight(scale);
    const double h = 2 * barlineHalfHeight(scale);
    const auto bar = [&](double left) {
        return DrawItem{.kind = DrawItem::Kind::rect, .color = kBarlineInk, .rect = QRectF(left, top, w, h)};
    };
    DisplayList items;
    // A fixed order keeps the display list stable.
    for (PrintBarlinePart p :
         {PrintBarlinePart::rightNormal, PrintBarlinePart::rightLineEnd, PrintBarlinePart::leftLineStart,
          PrintBarlinePart::leftAfterHidden, PrintBarlinePart::leftSectionDouble}) {
        // The set has no dependable order of its own, so the list above is walked and the set only
        // asked.
        if (!parts.contains(p)) continue;
        switch (p) {
        case PrintBarlinePart::rightNormal:
        case PrintBarlinePart::rightLineEnd:
            // The piece's right side, not its centre, lies `inset` from the bar's edge.
            items << bar(width - inset - w);
            break;
        case PrintBarlinePart::leftSectionDouble:
            items << bar(inset) << bar(inset + 3.5 * scale);
            break;
        default:
            items << bar(inset);
            break;
        }
    }
    return items;
}

GlyphMeasure chordFontMeasure(const QString& family) {
    if (family == QLatin1String("PetalumaScript")) return {0.775, -0.003};
    if (family == QLatin1String("Norfolk PlainChords Std")) return {0.737, -0.015};
    // Every other family shares these values, so a new chord font with different capitals needs
    // its own entry above.
    return {0.71, -0.012};
}

GlyphMeasure repeatSignMeasure(const QString& musicFamily) {
    if (musicFamily == QLatin1String("Petaluma")) return {0.175, -0.25};
    if (musicFamily == QLatin1String("Sebastian")) return {0.242, -0.265};
    return {0.279, -0.25};
}

double barRepeatGlyphSize(const QString& chordFamily, double chordSize, const QString& musicFamily) {
    const GlyphMeasure c = chordFontMeasure(chordFamily);
    const GlyphMeasure g = repeatSignMeasure(musicFamily);
    const double size = chordSize > 0 ? chordSize : 18;
    // Equal heights mean height in em times size is the same for both. With the fallback measures
    // and size 18 that is 0.722 × 18 / 0.529, about 24.6.
    return (c.top - c.bottom) * size / (g.top - g.bottom);
}

DrawItem barRepeatGlyphItem(const QString& chordFamily, double chordSize, const QString& musicFamily,
                            double centreX, double baselineY, Argb color, const GlyphMetrics& metrics) {
    // The same fallback to 18 as in barRepeatGlyphSize; the capital's top is computed from it
    // below, so the two must agree.
    const double s = chordSize > 0 ? chordSize : 18;
    const double g = barRepeatGlyphSize(chordFamily, s, musicFamily);
    const double capTop = baselineY - chordFontMeasure(chordFamily).top * s;
    // Half the glyph size stands in for the width when the metrics have no advance for the sign.
    const double width = metrics.advance(musicFamily, smufl::repeat1Bar, g).value_or(g * 0.5);
    const char32_t sign = smufl::repeat1Bar;
    // The item is placed by its left side and baseline, so the baseline goes below the capital's
    // top by the sign's own height above it. With baseline 100, size 18 and the fallback measures,
    // the top is at 87.22 and the sign's baseline at about 94.07.
    return DrawItem{.kind = DrawItem::Kind::glyph,
                    .color = color,
                    .text = QString::fromUcs4(&sign, 1),
                    .family = musicFamily,
                    .size = g,
                    .at = QPointF(centreX - width / 2, capTop + repeatSignMeasure(musicFamily).top * g)};
}

} // namespace cv

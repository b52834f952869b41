/*
 * Turns one note or rest into positioned draw items. The geometry is worked out in a local box
 * whose left edge is at 0, and the finished list is moved to the caller's origin as the last step.
 * Rests leave early with a centred sign; notes go on through heads, accidentals, stem, flag and
 * dot, which share one head column, a step height of 4.5 times the scale and one colour. Signs
 * come from the music font, except that the oval style draws its heads and dots as ellipses.
 */
#include "sheet/engrave/note_glyph.h"

#include "sheet/engrave/note_values.h"
#include "sheet/engrave/row_geometry.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// The stem, the accidentals and the dot are placed from this x too, and it does not grow with the
// scale, so changing it moves the whole note inside its box.
constexpr double kHeadX = 7;

double textAdvance(const QString& text, const QString& family, double size, const GlyphMetrics& metrics) {
    double w = 0;
    // Going by code points keeps a sign stored as a surrogate pair one glyph. A sign without a
    // known advance counts as 0.3 of the size, so the width stays usable for centring.
    for (char32_t c : text.toUcs4())
        w += metrics.advance(family, c, size).value_or(size * 0.3);
    return w;
}

QString glyphText(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

DrawItem glyphAt(const QString& text, const QString& family, double size, QPointF baselineLeft, Argb color) {
    return DrawItem{.kind = DrawItem::Kind::glyph,
                    .color = color,
                    .text = text,
                    .family = family,
                    .size = size,
                    .at = baselineLeft};
}

char32_t noteheadFor(double value) {
    // The limits lie just below 4 and 2 so that a sum with a small rounding error keeps its head;
    // a dotted half, 3, falls through to the half head.
    if (value >= 3.9999) return smufl::noteheadWhole;
    if (value >= 1.9999) return smufl::noteheadHalf;
    return smufl::noteheadBlack;
}

DrawItem ovalHead(double value, QPointF centre, double s, Argb color) {
    DrawItem e{.kind = DrawItem::Kind::ellipse, .color = color};
    if (value >= 3.9999) {
        e.rect = QRectF(0, 0, 13 * s, 7.6 * s);
        e.rotation = -8;
        e.strokeWidth = 1.6 * s;
    } else {
        e.rect = QRectF(0, 0, 10.4 * s, 7 * s);
        e.rotation = -25;
        if (value >= 1.9999) e.strokeWidth = 1.5 * s;
    }
    e.rect.moveCenter(centre);
    return e;
}

} // namespace

QString restGlyphText(double value) {
    char32_t c = smufl::rest16th;
    if (value >= 3.9999)
        c = smufl::restWhole;
    else if (value >= 1.9999)
        c = smufl::restHalf;
    else if (value >= 0.9999)
        c = smufl::restQuarter;
    else if (value >= 0.4999)
        c = smufl::rest8th;
    QString text = glyphText(c);
    // The limits above chose the undotted sign, such as the eighth rest for 0.75; the dot supplies
    // the other 0.25.
    if (isDottedRest(value)) text += glyphText(smufl::augmentationDot);
    return text;
}

DrawItem centredGlyph(const QString& text, const QString& family, double size, QPointF at, Argb color,
                      const GlyphMetrics& metrics) {
    const double w = textAdvance(text, family, size, metrics);
    return glyphAt(text, family, size, QPointF(at.x() - w / 2, at.y()), color);
}

DisplayList noteGlyphItems(const NoteGlyph& g, const GlyphStyle& style, const GlyphMetrics& metrics,
                           QPointF origin, double boxHeight) {
    const double s = style.scale;
    const QString family = musicFontFamily(style.noteStyle);
    const Argb ink = withAlpha(kInk, g.dimmed ? 0.35 : 1.0);
    DisplayList items;

    if (g.isRest) {
        items << centredGlyph(restGlyphText(g.value), family, 36 * s, QPointF(12, boxHeight / 2), ink,
                              metrics);
        if (g.highlighted) {
            items << DrawItem{.kind = DrawItem::Kind::rect,
                              .color = style.accent,
                              .role = InkRole::accent,
                              .rect = QRectF(0, 0, 24, boxHeight),
                              .strokeWidth = 1.5};
        }
        return translated(items, origin.x(), origin.y());
    }

    // A given colour replaces the ink completely, so dimming has no effect on it and the caller
    // must put the transparency into the colour itself.
    const Argb color = g.color.value_or(ink);
    const bool ovals = style.noteStyle == NoteStyle::ovals;
    const double headScale = printHeadScale(style.noteStyle, s);
    const double halfW = headEdgeHalfW(style.noteStyle, s);
    const double stemScale = printStemScale(s);
    const double cy = boxHeight / 2;
    // A displaced head moves to the far side of the stem: right for a stem up, left for a stem
    // down.
    const double side = (g.stemDown ? -12 : 12) * headScale;

    const auto head = [&](QPointF c) {
        if (ovals)
            items << ovalHead(g.value, c, s, color);
        else
            items << centredGlyph(glyphText(noteheadFor(g.value)), family, 36 * headScale, c, color, metrics);
    };
    const auto accidental = [&](QChar a, double y) {
        const QString text(a);
        const double size = 24 * s;
        // Accidentals end 2 scaled units before the normal head column, even when their own head
        // is displaced.
        const double right = kHeadX - halfW - 2 * s;
        items << glyphAt(text, family, size, QPointF(right - textAdvance(text, family, size, metrics), y),
                         color);
    };

    // After these steps the heads, their accidentals and the selection outline are drawn.
    const QPointF centre(kHeadX + (g.displaced ? side : 0), cy);
    head(centre);
    if (g.highlighted) {
        DrawItem outline{.kind = DrawItem::Kind::ellipse,
                         .color = style.accent,
                         .role = InkRole::accent,
                         .strokeWidth = 1.5};
        outline.rect = QRectF(0, 0, 16, 13);
        outline.rect.moveCenter(centre);
        items << outline;
    }
    if (g.accidental) accidental(*g.accidental, cy);
    for (int i = 0; i < g.chordSteps.size(); ++i) {
        const double y = cy - g.chordSteps[i] * 4.5 * s;
        // The two side lists may be shorter than the steps: a missing entry means a head in the
        // normal column, and below, one without an accidental.
        const bool moved = i < g.chordDisplaced.size() && g.chordDisplaced[i];
        head(QPointF(kHeadX + (moved ? side : 0), y));
        if (i < g.chordAccidentals.size() && g.chordAccidentals[i]) accidental(*g.chordAccidentals[i], y);
    }

    if (g.value < 4) {
        const double stemX = g.stemDown ? kHeadX - halfW + 0.5 : kHeadX + halfW - 0.5;
        double length = std::max(g.stemLength.value_or(31.5 * stemScale), 22.5 * stemScale);
        int top = 0;
        int bottom = 0;
        // Steps are relative to the base head, which the starting zeros stand for. Steps 2 and 4
        // give top 4 and bottom 0, so the stem still reaches the base head.
        for (int st : g.chordSteps) {
            top = std::max(top, st);
            bottom = std::min(bottom, st);
        }
        const double yTop = cy - top * 4.5 * s;
        const double yBottom = cy - bottom * 4.5 * s;
        // A lone note with a free upward stem may rise at most 15 above the box. With a box height
        // of 20, yTop is 10 and a length of 31.5 is cut to 25. This runs after the minimum, so the
        // result may be shorter than that.
        if (!g.stemDown && !g.stemLength && g.chordSteps.isEmpty()) length = std::min(length, yTop + 15);
        const double y0 = g.stemDown ? yTop : yTop - length;
        const double y1 = g.stemDown ? yBottom + length : yBottom;
        items << DrawItem{.kind = DrawItem::Kind::rect,
                          .color = color,
                          .rect = QRectF(stemX - 0.6 * s, y0, 1.2 * s, y1 - y0)};
        if (g.value < 1 && !g.beamed) {
            char32_t flag = g.stemDown ? smufl::flag32ndDown : smufl::flag32ndUp;
            if (g.value >= 0.4999)
                flag = g.stemDown ? smufl::flag8thDown : smufl::flag8thUp;
            else if (g.value >= 0.2499)
                flag = g.stemDown ? smufl::flag16thDown : smufl::flag16thUp;
            // The flag hangs at the free end of the stem, which is y1 for a stem down and y0 for a
            // stem up.
            items << glyphAt(glyphText(flag), family, 26 * s, QPointF(stemX, g.stemDown ? y1 : y0), color);
        }
    }

    if (g.value == 3 || g.value == 1.5 || g.value == 0.75 || g.value == 0.375) {
        const QPointF dot(kHeadX + halfW + 4.5 * s, cy);
        if (ovals) {
            const double r = 1.4 * s;
            items << DrawItem{.kind = DrawItem::Kind::ellipse,
                              .color = color,
                              .rect = QRectF(dot.x() - r, dot.y() - r, 2 * r, 2 * r)};
        } else {
            items << centredGlyph(glyphText(smufl::augmentationDot), family, 36 * s, dot, color, metrics);
        }
    }
    return translated(items, origin.x(), origin.y());
}

} // namespace cv

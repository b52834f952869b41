/*
 * Lays out and draws a bar as a chord chart. chartBarCells walks the bar's chords in beat order
 * and yields cells whose flex stands for their length, and chartBarBorders decides which edges are
 * plain lines and which are left to the barline painter. chartBarItems combines both: it takes
 * borders, margins, time signature and the anticipated chord off the width, then shares the
 * remainder among the cells by flex. noStaffRowItems is separate and draws just the time signature
 * and multi-bar rest of the screen row.
 */
#include "sheet/engrave/chart_bar.h"

#include "model/bar_rules.h"
#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/note_glyph.h"
#include "sheet/engrave/note_values.h"
#include "sheet/engrave/staff_painters.h"
#include "sheet/engrave/time_signature.h"

#include <cmath>

namespace cv {

namespace {

// Hundredths of a beat, so 1.5 beats become 150. The minimum of 1 keeps a very short or negative
// span from yielding a zero or negative share.
int flexOf(double beats) {
    return std::max(1, static_cast<int>(std::lround(beats * 100)));
}

void addRests(QList<ChartCell>& cells, double start, double length, const ChartBarInput& in) {
    const QList<Piece> pieces = decomposeRest(start, length, in.barLength, in.beatUnit);
    // When the gap cannot be split into rests, an empty cell of the same length still holds its
    // place, so that later chords do not slide left.
    if (pieces.isEmpty()) {
        cells << ChartCell{.kind = ChartCell::Kind::empty, .flex = flexOf(length)};
        return;
    }
    for (const Piece& p : pieces) {
        cells << ChartCell{
            .kind = ChartCell::Kind::rest, .flex = flexOf(p.length), .restGlyph = restGlyphText(p.length)};
    }
}

ChartCell chordCell(const ChordBar& c, double span) {
    // A hidden or blank chord keeps its share of the width but loses its text.
    const bool shown = !c.chord.isEmpty() && !c.hideInPrintMode;
    return ChartCell{.kind = shown ? ChartCell::Kind::chord : ChartCell::Kind::empty,
                     .flex = flexOf(span),
                     .chord = shown ? c.chord : QString()};
}

} // namespace

QList<ChartCell> chartBarCells(const ChartBarInput& in) {
    QList<ChartCell> cells;
    if (!in.bar) return cells;
    const Bar& bar = *in.bar;
    // The repeat sign stands for the whole bar, so a continuing chord and the bar's own chords are
    // skipped. An anticipated next chord is still appended below.
    if (bar.repeatPrevBar) {
        cells << ChartCell{.kind = ChartCell::Kind::repeatSign};
    } else {
        // The beat up to which cells have been laid out; a continuing chord moves it past the
        // beats it covers.
        double cursor = 0;
        if (in.incomingContinuation && !in.incomingContinuation->chord.isEmpty()) {
            cells << chordCell(*in.incomingContinuation, in.continuationBeats);
            cursor = in.continuationBeats;
        }
        if (bar.chordBars.isEmpty()) {
            cells << ChartCell{};
        } else {
            for (const ChordBar& c : bar.chordBars) {
                // The tolerance of 0.01 beats keeps rounding differences from producing rests. In
                // a bar of 4, chords at 0 and 3, each 2 beats long, give a chord of flex 200, a
                // gap from 2 to 3 handed to addRests, and a chord cut at the barline to flex 100.
                // The cursor then stands at 4, so no rests follow.
                if (c.startBeat > cursor + 0.01) addRests(cells, cursor, c.startBeat - cursor, in);
                const double from = std::max(c.startBeat, cursor);
                const double to = std::min(c.startBeat + c.lengthBeats, in.barLength);
                cells << chordCell(c, to - from);
                cursor = to;
            }
            if (in.barLength - cursor > 0.01) addRests(cells, cursor, in.barLength - cursor, in);
        }
    }
    if (in.nextPreExtension && !in.nextPreExtension->chord.isEmpty()) {
        cells << ChartCell{
            .kind = ChartCell::Kind::preExtension, .flex = 0, .chord = in.nextPreExtension->chord};
    }
    return cells;
}

ChartBorders chartBarBorders(Barline endBarline, Barline startBarline, bool nextStartsSection,
                             bool firstInLine, bool lastInLine, bool previousHidden) {
    ChartBorders b;
    // A section start upgrades just a normal barline to a double one; repeats and other barlines
    // keep their own form.
    b.endBarline = nextStartsSection && endBarline == Barline::normal ? Barline::doubleBarline : endBarline;
    // The thin final barline counts as plain here: it is drawn as a right border, not by the
    // barline painter.
    const bool special = b.endBarline != Barline::normal && b.endBarline != Barline::finalThin;
    const bool startRepeat = opensRepeat(startBarline);
    if (firstInLine && !startRepeat)
        b.left = 1.5;
    else if (previousHidden)
        b.left = 1.0;
    // A start repeat at the end of a line gets the thicker edge in addition to its painted
    // barline. Other special barlines get no right border, since the painter draws that edge.
    if (b.endBarline == Barline::repeatStart && lastInLine)
        b.right = 1.5;
    else if (!special)
        b.right = lastInLine ? 1.5 : 1.0;
    b.barlinePainter = special || startRepeat;
    return b;
}

namespace {

constexpr Argb kBlack = 0xFF000000;

// A chart-look chord symbol with its capitals centred on `centreY`, from `left`; answers its width.
double addChartSymbol(DisplayList& items, const QString& chord, double left, double centreY,
                      const RunMeasure& measure) {
    const QString family = QStringLiteral("PetalumaScript");
    const QList<ChordRun> runs = chartChordRuns(chord);
    // The baseline follows the first run's size, so smaller runs after it do not shift the symbol
    // vertically.
    const double rootSize = runs.isEmpty() ? 60 : runs.first().size;
    const double baseline = centreY + chordFontMeasure(family).top * rootSize / 2;
    items << chordNameItems(runs, family, 700, QPointF(left, baseline), kBlack, measure);
    double width = 0;
    // Measures with the same family fallback and weight as the drawing above. A placed run's
    // horizontal shift is added because it moves the run away from the end of the one before.
    for (const ChordRun& r : runs)
        width += measure(r.text, r.family.isEmpty() ? family : r.family, r.size, 700).width() +
                 (r.placed ? r.shift.x() : 0);
    return width;
}

} // namespace

DisplayList chartBarItems(const ChartBarInput& in, const ChartBarLook& look, QSizeF size,
                          const ChartBarMeasures& m) {
    DisplayList items;
    // Glyph metrics and the run measure are required for any output, even for the borders.
    if (!in.bar || !m.metrics || !m.runs) return items;
    const double W = size.width();
    const double H = size.height();
    const ChartBorders borders = chartBarBorders(look.endBarline, look.startBarline, look.nextStartsSection,
                                                 look.firstInLine, look.lastInLine, look.previousHidden);
    if (borders.left) {
        items << DrawItem{
            .kind = DrawItem::Kind::rect, .color = kBlack, .rect = QRectF(0, 0, *borders.left, H)};
    }
    if (borders.right) {
        items << DrawItem{.kind = DrawItem::Kind::rect,
                          .color = kBlack,
                          .rect = QRectF(W - *borders.right, 0, *borders.right, H)};
    }

    // The content row between the borders and the inner margins.
    const double left = borders.left.value_or(0) + (look.timeSig ? 3 : 12);
    const double right = W - borders.right.value_or(0) - 12;
    // Equal margins of 6 above and below make this the middle of the box.
    const double centreY = 6 + (H - 12) / 2;
    double x = left;
    if (look.timeSig) {
        const double d = timeSigDigitSize(1) * 1.6;
        const QSizeF e = timeSignatureExtent(look.timeSig->num, look.timeSig->den, d);
        items << timeSignatureItems(look.timeSig->num, look.timeSig->den, d,
                                    QPointF(x, centreY - e.height() / 2 - 10), kBlack,
                                    QStringLiteral("Petaluma"), *m.metrics);
        x += e.width() + 14;
    }

    const QList<ChartCell> cells = chartBarCells(in);
    // The anticipated chord sizes to its content; the other cells share the rest by their flex.
    const QString caret = QStringLiteral("^");
    const QString chartFamily = QStringLiteral("PetalumaScript");
    double labelWidth = 0;
    int flexTotal = 0;
    for (const ChartCell& c : cells) {
        if (c.kind == ChartCell::Kind::preExtension) {
            labelWidth = 8 + m.runs(caret, chartFamily, 60, 700).width();
            // The symbol is built into a list that is thrown away, just to learn its width. Using
            // the same function for measuring and drawing keeps the reserved room equal to what is
            // drawn later.
            DisplayList scratch;
            labelWidth += addChartSymbol(scratch, c.chord, 0, 0, m.runs);
        } else {
            flexTotal += c.kind == ChartCell::Kind::repeatSign ? 1 : c.flex;
        }
    }
    // Clamped so that a box too narrow for its fixed parts gives zero widths instead of negative
    // ones. With W 300, borders 1.5 and 1 and no time signature, the content runs from 13.5 to
    // 287; two chords of equal flex get 136.75 each and start at 13.5 and 150.25.
    const double room = std::max(0.0, right - x - labelWidth);
    const QString music = musicFontFamily(look.noteStyle);
    for (const ChartCell& c : cells) {
        if (c.kind == ChartCell::Kind::preExtension) {
            // The 8 pixels before the caret are the same 8 counted in labelWidth; change both
            // together.
            const double caretX = x + 8;
            const double baseline = centreY + chordFontMeasure(chartFamily).top * 60 / 2;
            items << DrawItem{.kind = DrawItem::Kind::glyph,
                              .color = kBlack,
                              .text = caret,
                              .family = chartFamily,
                              .size = 60,
                              .weight = 700,
                              .at = QPointF(caretX, baseline)};
            addChartSymbol(items, c.chord, caretX + m.runs(caret, chartFamily, 60, 700).width(), centreY,
                           m.runs);
            x += labelWidth;
            continue;
        }
        const int flex = c.kind == ChartCell::Kind::repeatSign ? 1 : c.flex;
        const double w = flexTotal > 0 ? room * flex / flexTotal : 0;
        switch (c.kind) {
        case ChartCell::Kind::chord:
            // Chords start at their cell's left edge, where their beat begins, and are not limited
            // to its width. Rests and the repeat sign are centred in theirs.
            addChartSymbol(items, c.chord, x, centreY, m.runs);
            break;
        case ChartCell::Kind::rest:
            items << centredGlyph(c.restGlyph, music, 48, QPointF(x + w / 2, centreY), kBlack, *m.metrics);
            break;
        case ChartCell::Kind::repeatSign: {
            const double baseline = centreY + chordFontMeasure(chartFamily).top * 60 / 2;
            DrawItem sign =
                barRepeatGlyphItem(chartFamily, 60, music, x + w / 2, baseline, kBlack, *m.metrics);
            items << sign;
            break;
        }
        // Empty cells draw nothing but still advance x below. Anticipated chords have already been
        // handled above the switch.
        case ChartCell::Kind::empty:
        case ChartCell::Kind::preExtension:
            break;
        }
        x += w;
    }

    // Passes on the end barline after the section rule, not the bar's own, so that a section start
    // shows its double line. The start barline is left out after a print header.
    if (borders.barlinePainter) {
        items << barlineItems({.firstInLine = look.firstInLine,
                               .lastInLine = look.lastInLine,
                               .endBarline = borders.endBarline,
                               .startBarline = look.startBarline,
                               .color = kBlack,
                               .scale = 1,
                               .drawStart = !look.afterPrintHeader,
                               .repeatCount = look.repeatCount},
                              W, H, m.counts);
    }
    // The multi-bar rest spans the full box, independent of the cells, with its count centred at
    // the top edge.
    if (look.multiRestSpan) {
        items << multiRestItems(W, H / 2, 1.5, kBlack, 12);
        const double d = timeSigDigitSize(1.5);
        const QSizeF e = digitRowExtent(*look.multiRestSpan, d);
        items << digitRowItems(*look.multiRestSpan, d, QPointF((W - e.width()) / 2, 0), kBlack,
                               QStringLiteral("Petaluma"), *m.metrics);
    }
    return items;
}

DisplayList noStaffRowItems(const std::optional<TimeSig>& timeSig, std::optional<int> multiRestSpan,
                            double scale, QSizeF size, const GlyphMetrics& metrics) {
    DisplayList items;
    const double s = scale;
    if (timeSig) {
        // The negative y lifts the signature above the row's top edge; digits are 1.6 times the
        // normal size, as in the print bar.
        items << timeSignatureItems(timeSig->num, timeSig->den, 1.6 * timeSigDigitSize(s),
                                    QPointF(2 * s, -14 * s), kInk, QStringLiteral("Petaluma"), metrics);
    }
    if (multiRestSpan) {
        items << multiRestItems(size.width(), size.height() / 2, s, kInk, 0);
        const double d = timeSigDigitSize(s);
        const QSizeF e = digitRowExtent(*multiRestSpan, d);
        // Lifts the count by 0.7 of its digit size, about 9.8 pixels at scale 1, to keep it above
        // the rest.
        items << digitRowItems(*multiRestSpan, d, QPointF((size.width() - e.width()) / 2, -0.7 * d), kInk,
                               QStringLiteral("Petaluma"), metrics);
    }
    return items;
}

} // namespace cv

#include "sheet/engrave/chart_bar.h"

#include "sheet/engrave/note_glyph.h"
#include "sheet/engrave/note_values.h"

#include <cmath>

namespace cv {

namespace {

int flexOf(double beats) {
    return std::max(1, static_cast<int>(std::lround(beats * 100)));
}

void addRests(QList<ChartCell>& cells, double start, double length, const ChartBarInput& in) {
    const QList<Piece> pieces = decomposeRest(start, length, in.barLength, in.beatUnit);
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
    if (bar.repeatPrevBar) {
        cells << ChartCell{.kind = ChartCell::Kind::repeatSign};
    } else {
        double cursor = 0;
        if (in.incomingContinuation && !in.incomingContinuation->chord.isEmpty()) {
            cells << chordCell(*in.incomingContinuation, in.continuationBeats);
            cursor = in.continuationBeats;
        }
        if (bar.chordBars.isEmpty()) {
            cells << ChartCell{};
        } else {
            for (const ChordBar& c : bar.chordBars) {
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
    b.endBarline = nextStartsSection && endBarline == Barline::normal ? Barline::doubleBarline : endBarline;
    const bool special = b.endBarline != Barline::normal && b.endBarline != Barline::finalThin;
    const bool startRepeat = startBarline == Barline::repeatStart || startBarline == Barline::repeatBoth;
    if (firstInLine && !startRepeat)
        b.left = 1.5;
    else if (previousHidden)
        b.left = 1.0;
    if (b.endBarline == Barline::repeatStart && lastInLine)
        b.right = 1.5;
    else if (!special)
        b.right = lastInLine ? 1.5 : 1.0;
    b.barlinePainter = special || startRepeat;
    return b;
}

} // namespace cv

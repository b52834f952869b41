/*
 * Computes the song that one step of dragging a mark produces, leaving the given song as it is.
 * markerDragStep first clamps the proposed offset and only then looks for the bar beneath it, so
 * the search uses the place where the glyph will be drawn; sectionDragStep follows the same order
 * for labels. Offsets count from a base position belonging to the mark's own bar, so a change of
 * bar converts the offset through line coordinates to keep the mark in place. The delta is added
 * to the offset stored in the song passed in.
 */
#include "sheet/interaction/marker_drag.h"

#include "model/bar_rules.h"
#include "sheet/edit/marks_ops.h"
#include "sheet/engrave/marker_layout.h"

#include <algorithm>

namespace cv {

namespace {

// A clamp whose bounds crossed leaves the value as it is.
double clampOrKeep(double v, double lo, double hi) {
    // std::clamp is undefined when the lower bound exceeds the upper one, hence the test before
    // it.
    return lo <= hi ? std::clamp(v, lo, hi) : v;
}

// Depends on the order of the enumerators: the jump kinds must stay together between daCapo and
// toCoda.
bool isJumpKind(MarkerKind kind) {
    return kind >= MarkerKind::daCapo && kind <= MarkerKind::toCoda;
}

bool hasMarker(const Bar& b, MarkerKind kind) {
    switch (kind) {
    case MarkerKind::segno:
        return b.segnoMarker;
    case MarkerKind::coda:
        return b.codaMarker;
    case MarkerKind::fine:
        return b.fineMarker;
    default:
        return false;
    }
}

std::optional<Offset> offsetOf(const Bar& b, MarkerKind kind) {
    switch (kind) {
    case MarkerKind::segno:
        return b.segnoOffset;
    case MarkerKind::coda:
        return b.codaOffset;
    case MarkerKind::fine:
        return b.fineOffset;
    default:
        return std::nullopt;
    }
}

// Where the marker stands in the line with a zero offset. The bar's segno enters into it, so the
// base has to be worked out anew for each bar.
std::optional<double> baseLeft(const Song& song, int bar, MarkerKind kind, const MarkLine& line, int p) {
    return markerBaseLeftFor(kind, line.lefts, p, song.bars[bar]->segnoMarker, false);
}

// An index outside the list takes the nearest edge, and an empty list gives 0.
double edgeAt(const QList<double>& edges, int k) {
    if (edges.isEmpty()) return 0;
    return edges[std::clamp<qsizetype>(k, 0, edges.size() - 1)];
}

} // namespace

Offset clampMarkerOffset(const Song& song, int bar, MarkerKind kind, Offset offset, const MarkLine& line,
                         double defaultBarHeight) {
    double dx = offset.dx;
    const int p = bar - line.firstBar;
    // The last entry of lefts is the line's end and not a bar, hence the size less one. For a bar
    // outside this range, or before layout, dx passes through unclamped.
    if (validBar(song, bar) && !line.lefts.isEmpty() && p >= 0 && p < line.lefts.size() - 1) {
        if (const std::optional<double> base = baseLeft(song, bar, kind, line, p))
            dx = clampMarkerLeft(dx + *base, line.lefts.last()) - *base;
    }
    // With topY 100, aboveRow 20 and a bar height of 60, dy may run from -90 to 93.
    const double dy = clampOrKeep(offset.dy, -line.topY + 10, line.aboveRow + 17 + defaultBarHeight - 4);
    return {dx, dy};
}

std::optional<MarkerReanchor> reanchorMarker(const Song& song, int bar, MarkerKind kind, Offset offset,
                                             const MarkLine& line) {
    if (!validBar(song, bar) || line.lefts.isEmpty()) return std::nullopt;
    const int p = bar - line.firstBar;
    if (p < 0 || p >= line.barCount || p >= line.lefts.size() - 1) return std::nullopt;
    const std::optional<double> base = baseLeft(song, bar, kind, line, p);
    if (!base) return std::nullopt;
    const double x = *base + offset.dx;
    const int h = barIndexAtX(line.lefts, line.barCount, x);
    const int target = line.firstBar + h;
    // A bar holds at most one marker of a kind, so a bar that already has this one cannot take it
    // over.
    if (h == p || !validBar(song, target) || hasMarker(*song.bars[target], kind)) return std::nullopt;
    const std::optional<double> targetBase = baseLeft(song, target, kind, line, h);
    if (!targetBase) return std::nullopt;
    // The drawn place is kept: a base of 50 with dx 130 stands at 180, and over a bar whose base
    // is 160 the offset becomes 20.
    return MarkerReanchor{target, {x - *targetBase, offset.dy}};
}

MarkerDragStep markerDragStep(const Song& song, int bar, MarkerKind kind, QPointF delta, const MarkLine& line,
                              double defaultBarHeight) {
    MarkerDragStep step;
    if (!validBar(song, bar)) return step;
    const Bar& b = *song.bars[bar];
    QList<BarPtr> bars = song.bars;
    if (kind == MarkerKind::segno || kind == MarkerKind::coda || kind == MarkerKind::fine) {
        const Offset start = offsetOf(b, kind).value_or(Offset{});
        Offset proposed{start.dx + delta.x(), start.dy + delta.y()};
        proposed = clampMarkerOffset(song, bar, kind, proposed, line, defaultBarHeight);
        if (const std::optional<MarkerReanchor> r = reanchorMarker(song, bar, kind, proposed, line)) {
            // reanchorMarker does not return the marker's own bar, so the removal and the
            // insertion touch different entries.
            bars[bar] = withMarkerFlag(b, kind, false);
            bars[r->bar] = withMarkerAt(*bars[r->bar], kind, r->offset);
            step.movedTo = MarkerRef{r->bar, kind};
        } else {
            bars[bar] = withMarkerAt(b, kind, proposed);
        }
    } else if (isJumpKind(kind)) {
        // A jump text is neither clamped nor given to another bar; the jump kinds share this one
        // offset.
        const Offset start = b.jumpInstructionOffset.value_or(Offset{});
        bars[bar] = b.copyWith({.jumpInstructionOffset = Offset{start.dx + delta.x(), start.dy + delta.y()}});
    } else {
        return step;
    }
    step.song = song.copyWith({.bars = bars});
    return step;
}

Offset sectionLabelDefaultOffset(bool firstInLine, bool hasSegnoOrCoda, bool print, double aboveRow,
                                 double printNameRoom) {
    // The first bar of a line with a segno or coda gives 14 + 26 = 40. Negative y lies above the
    // bar row: on screen an aboveRow of 30 gives -46.
    const double x = (firstInLine ? 14 : 4) + (hasSegnoOrCoda ? 26 : 0);
    return {x, print ? -(21 + printNameRoom) : -(aboveRow + 16)};
}

SectionDragStep sectionDragStep(const Song& song, int bar, QPointF delta, const QList<double>& edges,
                                int lineFirstBar, int barsInLine, double aboveRow, double defaultBarHeight,
                                double labelWidth, Offset defaultOffset) {
    SectionDragStep step;
    // Two edges are the least that describe a line: one bar's left edge and the line's end.
    if (!validBar(song, bar) || edges.size() < 2) return step;
    const Bar& b = *song.bars[bar];
    if (!b.sectionLabel || b.sectionLabel->isEmpty()) return step;
    const int count = std::min(barsInLine, int(song.bars.size()) - lineFirstBar);
    const int c = bar - lineFirstBar;
    const double rowTop = aboveRow + 17;
    const Offset start = b.sectionLabelOffset.value_or(defaultOffset);
    const Offset proposed{start.dx + delta.x(), start.dy + delta.y()};
    // y counts from the top of the bar row: with aboveRow 20 and a bar height of 60 it may run
    // from -49 to 43.5.
    const double y = clampOrKeep(proposed.dy, -rowTop - 12, defaultBarHeight - 16.5);
    const double lineEnd = edgeAt(edges, count);
    const double base = edgeAt(edges, c);
    // The clamp works in line coordinates. A label wider than the line gets 0 as its upper bound
    // and so stands at the line's start.
    const double x = std::clamp(base + proposed.dx, 0.0, std::max(lineEnd - labelWidth, 0.0));
    const int h = barIndexAtX(edges, count, x);
    const int target = lineFirstBar + h;
    const Offset moved{x - edgeAt(edges, h), y};
    QList<BarPtr> bars = song.bars;
    // Without a bar to move to, the label stays here, and its offset is measured from this bar's
    // edge and not from the one hit.
    if (target == bar || !validBar(song, target)) {
        bars[bar] = b.copyWith({.sectionLabelOffset = target == bar ? moved : Offset{x - base, y}});
    } else if (!song.bars[target]->sectionLabel || song.bars[target]->sectionLabel->isEmpty()) {
        // The label leaves its old bar together with its offset, so it exists only once; an empty
        // label on the target counts as none and is overwritten.
        bars[bar] = b.copyWith({.clearSectionLabel = true, .clearSectionLabelOffset = true});
        bars[target] = bars[target]->copyWith({.sectionLabel = *b.sectionLabel, .sectionLabelOffset = moved});
        step.movedTo = target;
    } else {
        // The other bar has a label: this one stays on its own bar, where it was dragged.
        bars[bar] = b.copyWith({.sectionLabelOffset = Offset{x - base, y}});
    }
    step.song = song.copyWith({.bars = bars});
    return step;
}

EditOutcome submitSectionLabel(const Song& song, int bar, const QString& text) {
    if (!validBar(song, bar) || song.bars[bar]->sectionLabel == text) return EditOutcome::nothing();
    QList<BarPtr> bars = song.bars;
    // Only the text changes: an offset from an earlier drag stays with the bar.
    bars[bar] = bars[bar]->copyWith({.sectionLabel = text});
    return EditOutcome::commit(song.copyWith({.bars = bars}), false);
}

} // namespace cv

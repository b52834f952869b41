#pragma once
// A bar's chord blocks after one edit in its chord row: a block added over a free stretch, its text
// set or cleared, the block moved, and either edge dragged. Each takes the bar's blocks (sorted by
// start) and gives the new list; the bar view hands the bar with it up to the page. A right edge
// dragged past the barline is the page's to spread over the following bars.

#include "model/bar.h"

#include <QList>
#include <optional>
#include <variant>

namespace cv {

// An empty block (no text yet, no lead-in, shown in print, no bow) over [start, start + length).
QList<ChordBar> withAddedChord(const QList<ChordBar>& blocks, double start, double length);
// The block's text replaced; an empty text removes the block. An index outside the list changes nothing.
QList<ChordBar> withChordText(const QList<ChordBar>& blocks, int index, const QString& text);
// The block starts at `start`, everything else kept; the list sorted again.
QList<ChordBar> withMovedChord(const QList<ChordBar>& blocks, int index, double start);

// The right edge of block `index` moved to give it `length`: later blocks the new end covers go,
// one it reaches into starts where the block now ends. A length that runs more than a ten-thousandth
// beat past the bar's end is a cross-bar resize instead.
struct CrossBarResize {
    int index = 0;
    double length = 0;
    friend bool operator==(const CrossBarResize&, const CrossBarResize&) = default;
};
using RightResizeResult = std::variant<QList<ChordBar>, CrossBarResize>;
std::optional<RightResizeResult> resizedRight(const QList<ChordBar>& blocks, int index, double length,
                                              double barBeats);

// The left edge of block `index` moved to `start` with `length`: earlier blocks starting at or
// after the new start go, one reaching past it ends there.
std::optional<QList<ChordBar>> resizedLeft(const QList<ChordBar>& blocks, int index, double start,
                                           double length);

} // namespace cv

/*
 * Builds a new block list for each edit and leaves the list passed in untouched. Adding and moving
 * sort the result by start, so an index held from before may then name another block. The two
 * resizes do not sort: they rely on the input order to tell earlier blocks from later ones. On an
 * index outside the list, text and move edits return the blocks unchanged, while the resizes
 * return no value.
 */
#include "sheet/interaction/chord_block_edits.h"

#include "sheet/interaction/chord_snapping.h"

#include <algorithm>

namespace cv {

namespace {

void sortByStart(QList<ChordBar>& blocks) {
    // Stable: two blocks of equal start keep their order (a valid bar never holds such a pair).
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const ChordBar& a, const ChordBar& b) { return a.startBeat < b.startBeat; });
}

bool validIndex(const QList<ChordBar>& blocks, int index) {
    return index >= 0 && index < blocks.size();
}

double endOf(const ChordBar& c) {
    return c.startBeat + c.lengthBeats;
}

} // namespace

QList<ChordBar> withAddedChord(const QList<ChordBar>& blocks, double start, double length) {
    QList<ChordBar> out = blocks;
    out << ChordBar{.startBeat = start, .lengthBeats = length, .chord = QString()};
    sortByStart(out);
    return out;
}

QList<ChordBar> withChordText(const QList<ChordBar>& blocks, int index, const QString& text) {
    if (!validIndex(blocks, index)) return blocks;
    QList<ChordBar> out = blocks;
    if (text.isEmpty()) {
        out.removeAt(index);
    } else {
        out[index] = out[index].copyWith({.chord = text});
    }
    return out;
}

QList<ChordBar> withMovedChord(const QList<ChordBar>& blocks, int index, double start) {
    if (!validIndex(blocks, index)) return blocks;
    QList<ChordBar> out = blocks;
    // Only the start changes; neighbours the block now overlaps are not trimmed.
    out[index] = out[index].copyWith({.startBeat = start});
    sortByStart(out);
    return out;
}

std::optional<RightResizeResult> resizedRight(const QList<ChordBar>& blocks, int index, double length,
                                              double barBeats) {
    if (!validIndex(blocks, index)) return std::nullopt;
    const double s = blocks[index].startBeat;
    // Checked before any block is touched, so the caller gets the plain request. In a four-beat
    // bar a block at beat 2 may grow to length 2, while 3 comes back as a CrossBarResize.
    if (length > barBeats - s + kChordBeatEps) return CrossBarResize{index, length};
    const double e = s + length;
    QList<ChordBar> out;
    for (int i = 0; i < blocks.size(); ++i) {
        const ChordBar& c = blocks[i];
        if (i < index) {
            out << c;
        } else if (i == index) {
            out << c.copyWith({.lengthBeats = length});
        } else if (endOf(c) <= e + kChordBeatEps) {
            // swallowed
        } else if (c.startBeat >= e - kChordBeatEps) {
            out << c;
        } else {
            // The end stays fixed and the start moves up: a block from 2 to 4 reached into up to
            // beat 3 becomes 3 to 4. The length is worked out from the old block, before the new
            // start applies.
            out << c.copyWith({.lengthBeats = endOf(c) - e, .startBeat = e});
        }
    }
    return out;
}

std::optional<QList<ChordBar>> resizedLeft(const QList<ChordBar>& blocks, int index, double start,
                                           double length) {
    if (!validIndex(blocks, index)) return std::nullopt;
    QList<ChordBar> out;
    for (int i = 0; i < blocks.size(); ++i) {
        const ChordBar& c = blocks[i];
        if (i == index) {
            // Start and length are both taken as given; keeping the right edge in place is up to
            // the caller.
            out << c.copyWith({.lengthBeats = length, .startBeat = start});
        } else if (i > index) {
            out << c;
        } else if (c.startBeat >= start - kChordBeatEps) {
            // covered by the new start
        } else if (endOf(c) > start + kChordBeatEps) {
            // A block from 0 to 2 with a new start of 1.5 is cut to length 1.5. Blocks starting
            // within the tolerance of the new start were dropped above, so no sliver of almost no
            // length is left.
            out << c.copyWith({.lengthBeats = start - c.startBeat});
        } else {
            out << c;
        }
    }
    return out;
}

} // namespace cv

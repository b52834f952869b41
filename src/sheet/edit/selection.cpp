/*
 * Keeps selected chords, bars and the anchor in step with a song whose bars and slots change, and
 * derives from them the bars an edit works on. Trimming and dropping touch only chord references
 * and the anchor, while renumbering sends the bar-indexed fields through one map. Lists stay in
 * insertion order, as sorting works on a copy.
 */
#include "sheet/edit/selection.h"

#include "model/song.h"

#include <algorithm>

namespace cv {

bool Selection::clearChordsAndBars() {
    const bool any = hasChordsOrBars();
    chords.clear();
    bars.clear();
    anchor.reset();
    return any;
}

void Selection::trimChordsOfBar(int bar, int slotCount) {
    chords.removeIf([&](const ChordRef& r) { return r.bar == bar && r.slot >= slotCount; });
    if (anchor && anchor->bar == bar && anchor->slot >= slotCount) {
        if (slotCount < 1) {
            anchor.reset();
        } else {
            // With 3 slots left, an anchor at slot 5 moves to slot 2.
            anchor = ChordRef{bar, slotCount - 1};
        }
    }
}

void Selection::dropChordsOfBar(int bar) {
    chords.removeIf([&](const ChordRef& r) { return r.bar == bar; });
    if (anchor && anchor->bar == bar) anchor.reset();
}

// The volta is left out because it is held by pointer, not by bar index; the structure edits
// replace it through their outcome's selection function.
void Selection::renumber(const BarIndexMap& map) {
    chords = renumberedRefs(chords, map);
    anchor = renumberedRef(anchor, map);
    bars = renumberedBars(bars, map);
    repeatBars = renumberedBars(repeatBars, map);
    barline = renumberedBar(barline, map);
    section = renumberedBar(section, map);
    marker = renumberedRef(marker, map);
    note = renumberedRef(note, map);
}

QList<ChordRef> Selection::orderedChords() const {
    QList<ChordRef> sorted = chords;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QList<int> barsForMutation(const Selection& selection) {
    QList<int> out;
    for (int b : selection.bars) {
        if (!out.contains(b)) out << b;
    }
    for (const ChordRef& r : selection.chords) {
        if (!out.contains(r.bar)) out << r.bar;
    }
    return out;
}

std::optional<int> currentBarOf(const Selection& selection, std::optional<int> lastEditedBar,
                                const Song& song) {
    if (selection.note && validBar(song, selection.note->bar)) return selection.note->bar;
    std::optional<ChordRef> chord = selection.anchor;
    if (!chord && !selection.chords.isEmpty()) chord = selection.orderedChords().first();
    // An anchor outside the song isn't replaced by a selected chord; the choice goes straight on
    // to the selected bars.
    if (chord && validBar(song, chord->bar)) return chord->bar;
    if (selection.bars.isEmpty()) {
        if (lastEditedBar && validBar(song, *lastEditedBar)) return lastEditedBar;
        return std::nullopt;
    }
    return *std::min_element(selection.bars.begin(), selection.bars.end());
}

} // namespace cv

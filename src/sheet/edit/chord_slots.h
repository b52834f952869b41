#pragma once
// What the chord edits ask of a bar's chord blocks: whether an index names one, and where one ends.

#include "model/song.h"

namespace cv {

inline bool validChordSlot(const Song& song, int bar, int slot) {
    return validBar(song, bar) && slot >= 0 && slot < song.bars[bar]->chordBars.size();
}

inline double chordEnd(const ChordBar& c) {
    return c.startBeat + c.lengthBeats;
}

} // namespace cv

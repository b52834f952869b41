#pragma once
// A song as a Standard MIDI File: format 0, one track, 960 ticks per quarter note. Bars play in
// written order (no repeats or jumps expanded, hidden bars included); chord blocks sound as block
// chords on channel 0, the melody on channel 1.

#include "model/song.h"

#include <QByteArray>

namespace cv {

class MidiExport {
  public:
    static constexpr int ticksPerQuarter = 960;

    static QByteArray encode(const Song& song);
};

} // namespace cv

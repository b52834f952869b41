#pragma once
// Turning a chord's pitch classes into MIDI keys: a fixed block from middle C, or a close
// position that moves least from the previous chord, optionally with the second-highest voice
// dropped an octave. Pure functions on lists of integers.

#include "model/song.h"
#include "settings/chord_voicing_style.h"

#include <QList>
#include <optional>

namespace cv {

struct ChordVoicing {
    QList<int> keys;  // the bass key first when a bass was given, then the upper voicing
    QList<int> upper; // ascending, without the bass
    friend bool operator==(const ChordVoicing&, const ChordVoicing&) = default;
};

// An empty or missing prevUpper means there is no previous chord.
ChordVoicing voiceChord(ChordVoicingStyle style, const QList<int>& tones,
                        std::optional<int> bassPc = std::nullopt,
                        const std::optional<QList<int>>& prevUpper = std::nullopt);

// For each bar in written order, one entry per chord block of the bar: the upper voicing the
// block sounds with, or none (block style, "N.C." and chords without tones). Voice leading runs
// across bar lines and across blocks without tones.
QList<QList<std::optional<QList<int>>>> songChordVoicings(const Song& song, ChordVoicingStyle style);

// One bar's step of the above: the entries of its chord blocks after `carried` (the upper voicing
// sounding before the bar, or none), which then holds the voicing sounding after the bar.
QList<std::optional<QList<int>>> barChordVoicings(const QList<ChordBar>& blocks, ChordVoicingStyle style,
                                                  std::optional<QList<int>>& carried);

} // namespace cv

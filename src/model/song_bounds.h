#pragma once
// The ranges the model means its numbers to lie in, and the rules that bring a value from a
// file into them. Files are brought into range where they are read, so that no later layer
// (playback, exports, engraving) meets a value it cannot handle; the tempo rule is also the one
// every consumer of a song's tempo goes through.

#include "model/song.h"

#include <cstdint>

namespace cv {

// The tempo every input of the program offers, and the tempo of a new song.
inline constexpr int kMinTempoBpm = 20;
inline constexpr int kMaxTempoBpm = 400;
inline constexpr int kDefaultTempoBpm = 120;

// Time-signature numerators the program offers.
inline constexpr int kMinTimeSigNumerator = 1;
inline constexpr int kMaxTimeSigNumerator = 32;

// Sharps or flats of a key signature.
inline constexpr int kMaxKeyAccidentals = 7;

// Count-in lengths the program offers: none, half a bar, one or two bars.
inline constexpr double kMaxCountInBars = 2.0;

// The tempo a song plays and is exported at: a tempo that is not positive has no meaning and
// takes the default; any other is kept within the range the program offers.
int effectiveTempoBpm(const Song& song);

// A pitch from a file as a MIDI note: pitches beyond 0..127 keep their pitch class in the
// nearest octave that exists.
int midiPitchInRange(std::int64_t pitch);

// A numerator above the largest offered takes the largest; below 1 is no time signature and is
// left to the caller.
int boundedTimeSigNumerator(int numerator);

// Sharps or flats of a key signature, kept within 0..7.
int boundedKeyAccidentals(int count);

// A forced accidental is a flat, a natural or a sharp (-1, 0, +1); any other value means none.
std::optional<int> boundedForcedAccidental(std::optional<int> acc);

// A count-in within 0..2 bars; what is not a number takes `fallback`.
double boundedCountInBars(double bars, double fallback);

} // namespace cv

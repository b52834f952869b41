#pragma once
// The ranges the model means its numbers to lie in, and the rules that bring a value from a
// file into them. Files are brought into range where they are read, so that no later layer
// (playback, exports, engraving) meets a value it cannot handle; the tempo rule is also the one
// every consumer of a song's tempo goes through.

#include "model/song.h"

#include <QString>
#include <array>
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

// Time-signature denominators the program offers: 1, 2, 4, 8 and 16.
inline constexpr int kMaxTimeSigDenominator = 16;

// Bars per line of the automatic layout: the toolbar offers 2 to 8; one bar per line lays out too.
inline constexpr int kMinBarsPerLine = 1;
inline constexpr int kMaxBarsPerLine = 8;

// How often a repeated passage plays, as the repeat-count stepper offers it; volta passes count
// within the same range.
inline constexpr int kMinRepeatCount = 2;
inline constexpr int kMaxRepeatCount = 99;

// Caps far above any real use, so that a damaged or hostile file cannot make the page lay out
// or paint without end. Lengths count UTF-16 code units.
inline constexpr qsizetype kMaxTextLength = 1000;      // title, lyrics of a bar, label, chord, name
inline constexpr qsizetype kMaxFreeTextLength = 10000; // a free text block on the sheet
inline constexpr qsizetype kMaxEntriesPerBar = 256;    // notes, or chord blocks, of one bar
// Sheet coordinates of marks and texts: far beyond the page of any song.
inline constexpr double kMaxSheetCoordinate = 1e7;

// Editor settings a song file carries, as the program offers them.
inline constexpr std::array<double, 5> kGridSubdivisions = {0.25, 0.5, 1.0, 2.0, 4.0};
inline constexpr int kMaxInstrumentPatch = 128; // General MIDI programs 0-127, 128 the drum kit
inline constexpr double kMinZoomLevel = 0.5;
inline constexpr double kMaxZoomLevel = 2.0;

// The tempo a song plays and is exported at: a tempo that is not positive has no meaning and
// takes the default; any other is kept within the range the program offers.
int effectiveTempoBpm(const Song& song);
int boundedTempoBpm(int bpm);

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

// A denominator above the largest offered takes the largest; below 1 is no time signature and is
// left to the caller.
int boundedTimeSigDenominator(int denominator);

int boundedBarsPerLine(int barsPerLine);
int boundedRepeatCount(int count);

// The text cut to at most `maxLength` code units, never between the two halves of a surrogate pair.
QString boundedText(QString text, qsizetype maxLength);

// Both components kept within the sheet's coordinate range.
Offset boundedOffset(Offset offset);

// A grid from the toolbar's list (within 1/10000), else none; a patch within 0..128, else none; a
// zoom within the range every zoom control keeps.
std::optional<double> boundedGridSubdivisions(double subdivisions);
std::optional<int> boundedInstrumentPatch(int patch);
double boundedZoomLevel(double zoom);

// Brings the bars' chord blocks and notes into what the editor itself makes, in one pass over the
// bars: each entry keeps only the part of it that lies in its bar (a chord block may reach on to
// the song's end), an entry with nothing left is dropped, a lead-in lies within 0..1 whole notes,
// and a note belongs to a triplet only with ratio 3 and an index 0 to 2. Bars that need no change
// stay the same objects. Expects the song's and the bars' time signatures in range.
void boundBarContents(SongFields& fields);

} // namespace cv

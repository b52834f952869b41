#pragma once
// Pitches (MIDI note numbers) and diatonic staff steps, and how a pitch is spelt under a key signature
// and a chord. Step 0 is the middle staff line: MIDI 71 in the treble clef. Every step function takes the
// clef as a step offset: 12 in the bass clef (step 0 is then MIDI 50), 0 otherwise.

#include <QChar>
#include <QList>
#include <optional>

namespace cv {

// Music-font glyphs of the accidentals these functions answer with.
inline constexpr QChar kFlatGlyph{0xE260};
inline constexpr QChar kSharpGlyph{0xE262};

// Staff step offset of a clef: 12 for the bass clef, 0 otherwise.
inline constexpr int kBassClefStepOffset = 12;

// Where a pitch is written: an accidental glyph (none when the position needs none) and a staff step.
struct StaffPosition {
    std::optional<QChar> glyph;
    int step = 0;
    bool operator==(const StaffPosition&) const = default;
};

// What a staff step means: an accidental glyph (none when none is written) and the sounding pitch.
struct StaffPitch {
    std::optional<QChar> glyph;
    int pitch = 0;
    bool operator==(const StaffPitch&) const = default;
};

// The MIDI pitch of the natural on a step. Steps beyond MIDI 0..127 answer the natural at that end.
int midiFromStaffStep(int step, int clefStepOffset = 0);

// The step of the natural at or below a pitch (a black key lands on the natural below it), searched over
// treble steps -30..30 (MIDI 19..122); pitches outside take the nearest end.
int staffStepFromMidi(int midi, int clefStepOffset = 0);

// A chord tone: a black key is written as the next natural flattened (preferFlat) or the natural below
// sharpened.
StaffPosition staffPositionForChordTone(int midi, bool preferFlat, int clefStepOffset = 0);

// Chord tones are spelt as the chord prefers, other tones as the key signature does (flats when it has any).
StaffPosition keyAwareStaffPosition(int midi, const std::optional<QList<int>>& chordTones, bool preferFlat,
                                    int flats, int clefStepOffset = 0);

// The pitch a click on a staff step means: the natural when it is a chord tone, else a black-key chord tone
// next to it (flat side when preferFlat, else sharp side), else the natural as altered by the key signature.
StaffPitch pitchForStaffStepInChord(int step, const std::optional<QList<int>>& chordTones, int clefStepOffset,
                                    int flats, int sharps, bool preferFlat);

// The seven pitch classes of the scale under a key signature, in the order of their naturals C D E F G A B.
QList<int> keyPitchClasses(int sharps, int flats);

} // namespace cv

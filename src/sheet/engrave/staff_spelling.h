#pragma once
// Staff spelling of a bar's resolved notes: the step each head is drawn on, the accidental it shows
// (against the key with the bar's memory per staff step, or every altered head), which notes sound
// together as one chord, and which heads of a second move to the other side of the stem.

#include "model/bar.h"
#include "model/pitch.h"
#include "settings/app_settings.h"
#include "sheet/engrave/resolved_notes.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QSet>
#include <optional>

namespace cv {

inline constexpr QChar kNaturalGlyph{0xE261};

using AccidentalGlyph = std::optional<QChar>;

struct StaffSpelling {
    QMap<int, int> stepOf;
    QMap<int, AccidentalGlyph> accidentalOf;
    QMap<int, QList<int>> chordStepsOf; // member step offsets from the base, in member order
    QMap<int, QList<AccidentalGlyph>> chordAccidentalsOf;
    QMap<int, bool> baseDisplacedOf;         // only for chords with a displaced head
    QMap<int, QList<bool>> chordDisplacedOf; // one flag per member
    QSet<int> chordMembers;                  // drawn as members of another entry's chord, or hidden
};

struct StaffSpellingInput {
    QList<ResolvedEntry> entries;
    QList<ChordBar> chordBars;
    int clefStepOffset = 0;
    int sharps = 0;
    int flats = 0;
    AccidentalDisplayMode mode = AccidentalDisplayMode::keyBased;
    bool modeB = true;
};

class StaffSpeller {
  public:
    explicit StaffSpeller(StaffSpellingInput input) : m_in(std::move(input)) {}

    StaffSpelling spell() const;

    // Tones of the first chord block sounding at the beat, N.C. blocks skipped; none when none sounds.
    std::optional<QList<int>> tonesForChordAt(double beat) const;
    // Flat preference of the first chord block sounding at the beat; true when none sounds.
    bool preferFlatForChordAt(double beat) const;
    // The step entry k is drawn on for stems, ties and the click layer; -1 without a pitch.
    int renderedStepOf(int k) const;
    // Where a pitch of an incoming continuation's chord is written.
    StaffPosition posOfCont(int pitch, const QString& continuationChord) const;
    // Whether a note is diatonic: to the key scale when given, else to the chord sounding at its start;
    // none for rests, notes without pitch and notes under no readable chord.
    std::optional<bool> isDiatonicNote(const Note& note, const std::optional<QList<int>>& keyScale) const;

  private:
    // The first chord block sounding at the beat, optionally skipping N.C. blocks.
    const ChordBar* chordAt(double beat, bool skipNoChord) const;
    StaffPosition positionAt(int pitch, double beat) const;
    StaffPosition positionWith(int pitch, const std::optional<QList<int>>& tones, bool preferFlat) const;
    void applyKeyMemory(StaffSpelling& s) const;

    StaffSpellingInput m_in;
};

// The glyph a key signature puts on the natural of a pitch: sharp, flat or none.
AccidentalGlyph keySignatureGlyphFor(int naturalPitch, int sharps, int flats);

} // namespace cv

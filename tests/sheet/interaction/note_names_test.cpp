// The flashed names of notes: spelt by forced accidental, by the chord sounding there, or by the key.
#include "sheet/interaction/note_names.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(NoteNames, NamesFollowForcedAccidentalsChordsAndTheKey) {
    const auto chord = [](const char* text) {
        ChordBar c;
        c.chord = QString::fromUtf8(text);
        c.lengthBeats = 4;
        return c;
    };
    // The forced accidental is optional because 0 already means a forced natural; nullopt leaves
    // the spelling to the chord or the key.
    const auto note = [](int pitch, std::optional<int> forced = std::nullopt) {
        Note n;
        n.lengthBeats = 1;
        n.pitchMidi = pitch;
        n.forcedAcc = forced;
        return n;
    };
    struct Case {
        const char* name;
        QList<ChordBar> chords;
        int flats;
        AccidentalDisplayMode mode;
        Note n;
        QString expected;
    };
    const auto chordB = AccidentalDisplayMode::chordBased;
    const auto keyB = AccidentalDisplayMode::keyBased;
    // Pitch 61 shows the order of precedence: Bbm spells it D flat, a forced sharp turns it into C
    // sharp under the same chord, and D major gives C sharp unforced. Pitch 70 has no chord, so
    // the one flat in the key signature makes it B flat. Naturals, forced or not, are named by the
    // bare letter.
    for (const Case& c : {
             Case{"61 under a chord preferring flats", {chord("Bbm")}, 0, chordB, note(61), u"D\u266D"_qs},
             Case{"61 forced sharp", {chord("Bbm")}, 0, chordB, note(61, 1), u"C\u266F"_qs},
             Case{"61 under D major", {chord("D")}, 0, chordB, note(61), u"C\u266F"_qs},
             Case{"70 in F major by the key", {}, 1, keyB, note(70), u"B\u266D"_qs},
             Case{"a natural", {chord("C")}, 0, keyB, note(60), u"C"_qs},
             Case{"a forced natural", {}, 0, keyB, note(64, 0), u"E"_qs},
         }) {
        const SongPtr song =
            Song::make({.keySigFlats = c.flats, .bars = {Bar::make({.chordBars = c.chords})}});
        EXPECT_EQ(noteDisplayName(*song, 0, c.n, c.mode), c.expected) << c.name;
    }
    const SongPtr song = Song::make({.bars = {Bar::make({})}});
    Note rest = note(60);
    // The pitch stays set, so the empty name can only come from the rest flag.
    rest.isRest = true;
    EXPECT_EQ(noteDisplayName(*song, 0, rest, keyB), QString());
    EXPECT_EQ(noteDisplayName(*song, 3, note(60), keyB), QString()) << "a bar outside the song";
    // A bar without chords yields no tones at all, which differs from an empty set of tones.
    EXPECT_EQ(tonesAt(*song, 0, 1), std::nullopt);
}

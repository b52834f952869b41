// Automatic chord notes under a chord block, in both clefs and all modes.
#include "model/auto_chord_notes.h"

#include "model/pitch.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {
using Pitches = QList<std::optional<int>>;
// The result for "no notes" is a list with one empty entry, not an empty list.
const Pitches kAbsent{std::nullopt};
const QString G7 = QStringLiteral("G7");
} // namespace

TEST(AutoChordNotes, TriadStacksInBothClefs) {
    // The entries follow the pitch class from C upwards, not the height: D 74, F 77, G 67, B 71.
    // The root G is still the lowest note. The bass clef gives the same chord 12 semitones lower.
    EXPECT_EQ(autoChordStackPitches(G7, 0, AutoChordNotesMode::triad), (Pitches{74, 77, 67, 71}));
    EXPECT_EQ(autoChordStackPitches(G7, kBassClefStepOffset, AutoChordNotesMode::triad),
              (Pitches{62, 65, 55, 59}));
    EXPECT_EQ(autoChordStackPitches(QStringLiteral("C"), 0, AutoChordNotesMode::triad),
              (Pitches{60, 64, 67}));
    EXPECT_EQ(autoChordStackPitches(QStringLiteral("Bm7b5/F"), 0, AutoChordNotesMode::triad),
              (Pitches{74, 77, 81, 71}));
}

TEST(AutoChordNotes, RootModeInBothClefs) {
    EXPECT_EQ(autoChordStackPitches(G7, 0, AutoChordNotesMode::root), (Pitches{67}));
    EXPECT_EQ(autoChordStackPitches(G7, kBassClefStepOffset, AutoChordNotesMode::root), (Pitches{55}));
    // The root is used, not the bass note after the slash: C at 60 rather than E.
    EXPECT_EQ(autoChordStackPitches(QStringLiteral("C/E"), 0, AutoChordNotesMode::root), (Pitches{60}));
}

TEST(AutoChordNotes, ExplicitPitchesWinInTriadMode) {
    // Given pitches replace the computed stack, keep their order and move down an octave in the
    // bass clef. 5 would become -7, so its place stays as an empty entry while 40 becomes 28. Root
    // mode and "N.C." ignore them.
    EXPECT_EQ(autoChordStackPitches(G7, kBassClefStepOffset, AutoChordNotesMode::triad, {60, 64}),
              (Pitches{48, 52}));
    EXPECT_EQ(autoChordStackPitches(G7, 0, AutoChordNotesMode::triad, {64, 60}), (Pitches{64, 60}));
    EXPECT_EQ(autoChordStackPitches(G7, kBassClefStepOffset, AutoChordNotesMode::triad, {5, 40}),
              (Pitches{std::nullopt, 28}))
        << "a pitch below MIDI 0 after the octave shift is left out";
    EXPECT_EQ(autoChordStackPitches(G7, 0, AutoChordNotesMode::root, {60, 64}), (Pitches{67}));
    EXPECT_EQ(autoChordStackPitches(QStringLiteral("N.C."), 0, AutoChordNotesMode::triad, {60}), kAbsent);
}

TEST(AutoChordNotes, NoNotesGiveOneAbsentEntry) {
    for (const AutoChordNotesMode mode :
         {AutoChordNotesMode::none, AutoChordNotesMode::root, AutoChordNotesMode::triad}) {
        // The whole text has to be a chord; a word that merely begins with C gives no notes.
        for (const char* chord : {"N.C.", "", "/", "Corvantis", "X7"}) {
            EXPECT_EQ(autoChordStackPitches(QString::fromUtf8(chord), 0, mode), kAbsent) << chord;
        }
    }
    EXPECT_EQ(autoChordStackPitches(G7, 0, AutoChordNotesMode::none), kAbsent);
}

/*
 * Checks that DisplayBars returns the source bar itself outside chord-notes mode, and inside it a
 * copy without notes that lasts until the source at that position changes.
 */
#include "page/line_bar_slots.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(LineBarSlots, ChordNotesModeShowsOneStableCopyWithoutNotesPerSourceBar) {
    DisplayBars shown;
    const BarPtr bar = Bar::make({.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("F7")}},
                                  .notes = {Note{.lengthBeats = 4, .pitchMidi = 65}}});
    EXPECT_EQ(shown.shown(0, bar, false), bar);

    const BarPtr copy = shown.shown(0, bar, true);
    EXPECT_NE(copy, bar);
    EXPECT_TRUE(copy->notes.isEmpty());
    EXPECT_EQ(copy->chordBars, bar->chordBars);
    EXPECT_EQ(shown.shown(0, bar, true), copy); // same source: the same copy, so the key stays equal

    // An edit yields a new bar object, which is what makes the kept copy out of date.
    const BarPtr edited = bar->copyWith({.lyrics = QStringLiteral("la")});
    const BarPtr second = shown.shown(0, edited, true);
    EXPECT_NE(second, copy);
    EXPECT_EQ(second->lyrics, "la");
    EXPECT_EQ(shown.shown(3, bar, true)->notes.size(), 0); // other positions have their own copies
}

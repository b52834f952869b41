#include "audio/playback/tied_melody.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {
MelodyNote note(double on, double len, int pitch, bool tied) {
    return {.offBeat = on + len, .onBeat = on, .pitch = pitch, .tied = tied};
}
} // namespace

TEST(MergeTiedMelody, GapsPitchesAndTiesDecide) {
    struct Case {
        const char* name;
        QList<MelodyNote> in;
        QList<MergedMelodyNote> out;
    };
    const QList<Case> cases = {
        {"tied, gap 0.005: merged", {note(0, 1, 60, true), note(1.005, 1, 60, false)}, {{2.005, 0, 60}}},
        {"tied, gap 0.02: two notes",
         {note(0, 1, 60, true), note(1.02, 1, 60, false)},
         {{1, 0, 60}, {2.02, 1.02, 60}}},
        {"tied, other pitch: two notes",
         {note(0, 1, 60, true), note(1, 1, 62, false)},
         {{1, 0, 60}, {2, 1, 62}}},
        {"not tied (slur): two notes",
         {note(0, 1, 60, false), note(1, 1, 60, false)},
         {{1, 0, 60}, {2, 1, 60}}},
        {"chain of three",
         {note(0, 1, 64, true), note(1, 1, 64, true), note(2, 0.5, 64, false)},
         {{2.5, 0, 64}}},
        {"chain ends at the untied note",
         {note(0, 1, 64, true), note(1, 1, 64, false), note(2, 1, 64, false)},
         {{2, 0, 64}, {3, 2, 64}}},
        {"a tie on the last note", {note(0, 1, 67, true)}, {{1, 0, 67}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergeTiedMelody(c.in), c.out) << c.name;
}

TEST(MergeTiedMelody, GapOfExactlyOneHundredthEndsTheGroup) {
    // The first note ends at 0, so the gap is the double 0.01 itself, not a rounded difference.
    const auto merged = mergeTiedMelody({note(-1, 1, 60, true), note(0.01, 1, 60, false)});
    EXPECT_EQ(merged.size(), 2);
}

TEST(MergeTiedMelody, OnlyNeighboursInOnsetOrderMerge) {
    // A tied C followed (in onset order) by an E: the later C does not join, even though it
    // starts where the tied C ends.
    const auto merged =
        mergeTiedMelody({note(0, 1, 60, true), note(0.5, 0.5, 64, false), note(1, 1, 60, false)});
    EXPECT_EQ(merged, (QList<MergedMelodyNote>{{1, 0, 60}, {1, 0.5, 64}, {2, 1, 60}}));
}

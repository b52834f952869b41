// Proportional beat spacing of a bar, its inverse, and the room kept for a time signature.
#include "sheet/engrave/beat_spacing.h"

#include <gtest/gtest.h>

#include <random>

using namespace cv;

namespace {

Note spanNote(double start, double length) {
    return Note{.startBeat = start, .lengthBeats = length, .pitchMidi = 60};
}

// Half, quarter and two eighths in 4/4: anchors 0, 2, 3, 3.5, 4.
BeatSpacing mixedBar() {
    const BarPtr bar =
        Bar::make({.notes = {spanNote(0, 2), spanNote(2, 1), spanNote(3, 0.5), spanNote(3.5, 0.5)}});
    // The bar is released when this function returns, so the spacing handed out has to hold its
    // own anchors.
    return barBeatSpacing(*bar, false, 4);
}

} // namespace

TEST(BeatSpacing, AnchorsOfAMixedBarGetRoomByThePowerOfTheirLength) {
    const BeatSpacing s = mixedBar();
    // Without anchors there would be nothing to dereference below, so the test stops here instead
    // of going on.
    ASSERT_TRUE(s.anchorBeats());
    EXPECT_EQ(*s.anchorBeats(), (QList<double>{0, 2, 3, 3.5, 4}));
    // Widths are proportional to length to the power 0.6. The lengths 2, 1, 0.5 and 0.5 weigh
    // 1.5157, 1, 0.6598 and 0.6598, together 3.8352; scaled by 4 / 3.8352 = 1.04296, the half note
    // gets 1.58084 beats of room and the quarter 1.04296.
    const QList<double> expected{0, 1.58084, 2.62380, 3.31190, 4};
    ASSERT_EQ(s.displayBeats()->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(s.displayBeats()->at(i), expected[i], 5e-6) << i;
    EXPECT_EQ(s.displayBeats()->last(), 4.0); // the bar keeps its width exactly
}

TEST(BeatSpacing, DisplayBeatsInsideAndOutsideTheBar) {
    const BeatSpacing s = mixedBar();
    struct Case {
        double beat;
        double display;
    };
    // Between anchors the map is linear: beat 1 is halfway to 1.58084, and 3.75 is halfway between
    // 3.31190 and 4. Outside the bar the nearest segment's slope carries on, so beat 5 gives 4 +
    // 0.68810 / 0.5 = 5.37620 and beat -1 gives -0.79042.
    const Case cases[] = {{0, 0}, {1, 0.79042}, {2, 1.58084},  {3.75, 3.65595},
                          {4, 4}, {5, 5.37620}, {-1, -0.79042}};
    for (const Case& c : cases) {
        EXPECT_NEAR(s.effBeat(c.beat), c.display, 5e-6) << c.beat;
        // The inverse divides by slopes as small as 0.79, which enlarges the rounding of the
        // five-digit figures, hence the wider tolerance.
        EXPECT_NEAR(s.realBeat(c.display), c.beat, 5e-5) << c.beat;
    }
    EXPECT_NEAR(s.x(1, 50), 0.79042 * 50, 5e-4);
    EXPECT_NEAR(s.beatFrom(0.79042 * 50, 50), 1, 5e-5);
}

TEST(BeatSpacing, InverseUndoesTheMapOnRandomBeats) {
    std::mt19937 rng(7);
    // The range reaches past both ends of the bars below, whose lengths are 4, 6 and 3, so the
    // extended slopes are covered too.
    std::uniform_real_distribution<double> beat(-3, 9);
    const BeatSpacing spacings[] = {
        mixedBar(),
        BeatSpacing::proportional({0.25, 1, 1.75, 2.5, 5}, 6),
        BeatSpacing::proportional({1.5}, 3),
    };
    for (const BeatSpacing& s : spacings) {
        // The spacing with the one boundary 1.5 in a bar of 3 has two equal halves and moves no
        // beat, yet it doesn't count as an identity, because it has an inner anchor.
        ASSERT_FALSE(s.isIdentity());
        for (int i = 0; i < 2000; ++i) {
            const double b = beat(rng);
            EXPECT_NEAR(s.realBeat(s.effBeat(b)), b, 1e-9);
        }
    }
}

TEST(BeatSpacing, IdentityCases) {
    const BarPtr wholeNote = Bar::make({.notes = {spanNote(0, 4)}});
    const BarPtr empty = Bar::make();
    const BarPtr chords =
        Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 2, .chord = "C"},
                                 ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = "G"}}});
    // With a start at 0 and an end at 4 there is no anchor inside the bar, so nothing is left to
    // distribute.
    EXPECT_TRUE(barBeatSpacing(*wholeNote, false, 4).isIdentity());
    EXPECT_TRUE(barBeatSpacing(*empty, false, 4).isIdentity());
    EXPECT_TRUE(barBeatSpacing(*chords, true, 4).isIdentity()); // a chart bar is spaced evenly
    // A bar length of zero or less gives the identity even with boundaries present.
    EXPECT_TRUE(BeatSpacing::proportional({1, 2}, 0).isIdentity());
    EXPECT_TRUE(BeatSpacing::proportional({1, 2}, -4).isIdentity());
    // Boundaries within a ten-thousandth of a beat of the bar's ends add no anchor.
    EXPECT_TRUE(BeatSpacing::proportional({0.0001, 3.9999, 0, 4}, 4).isIdentity());

    const BeatSpacing id;
    EXPECT_EQ(id.effBeat(2.5), 2.5);
    EXPECT_EQ(id.beatFrom(30, 20), 1.5);
    // A pixel width per beat of zero or less returns beat 0 instead of dividing by it.
    EXPECT_EQ(mixedBar().beatFrom(30, 0), 0);
    EXPECT_EQ(mixedBar().beatFrom(30, -5), 0);
}

TEST(BeatSpacing, WhichEventsGiveTheAnchors) {
    // Notes win over chord blocks; a note running past the bar's end adds its start only.
    const BarPtr both = Bar::make({.chordBars = {ChordBar{.startBeat = 1, .lengthBeats = 3, .chord = "C"}},
                                   .notes = {spanNote(0, 2), spanNote(2, 3)}});
    EXPECT_EQ(*barBeatSpacing(*both, false, 4).anchorBeats(), (QList<double>{0, 2, 4}));
    const BarPtr chordsOnly =
        Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 3, .chord = "C"},
                                 ChordBar{.startBeat = 3, .lengthBeats = 1, .chord = "G"}}});
    EXPECT_EQ(*barBeatSpacing(*chordsOnly, false, 4).anchorBeats(), (QList<double>{0, 3, 4}));
    // Duplicates and near-duplicates collapse; exactly a ten-thousandth apart is not enough.
    EXPECT_EQ(*BeatSpacing::proportional({2, 1, 2, 1.00005, 3}, 4).anchorBeats(),
              (QList<double>{0, 1, 2, 3, 4}));
}

TEST(BeatSpacing, EqualityAndHashAreByValue) {
    const BeatSpacing a = mixedBar();
    // The same anchors in another order, with the bar's ends listed as well: sorting and merging
    // make the result equal to the spacing taken from the notes.
    const BeatSpacing b = BeatSpacing::proportional({3.5, 2, 3, 0, 4}, 4);
    const BeatSpacing c = BeatSpacing::proportional({1, 2}, 4);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    EXPECT_NE(a, BeatSpacing());
    EXPECT_EQ(BeatSpacing(), BeatSpacing());
}

TEST(BeatSpacing, TimeSignatureRoom) {
    EXPECT_DOUBLE_EQ(timeSigDigitSize(1), 14.045454545454545);
    struct Case {
        std::optional<TimeSig> sig;
        double scale;
        double inset;
    };
    // The room is the digit count of the longer number times half the digit size, plus 3 * scale.
    // Either number can be the longer one: {8, 12} and {16, 7} both count two digits, 14.0455 + 3
    // = 17.0455.
    const Case cases[] = {
        {std::nullopt, 1, 0},
        {TimeSig{8, 12}, 1, 2 * 0.5 * 14.045454545454545 + 3},
        {TimeSig{4, 3}, 1.5, 0.5 * 21.068181818181817 + 4.5},
        {TimeSig{4, 4}, 1, 0.5 * 14.045454545454545 + 3},
        {TimeSig{16, 7}, 1, 2 * 0.5 * 14.045454545454545 + 3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(timeSigInsetFor(c.sig, c.scale), c.inset, 1e-9);
    EXPECT_NEAR(timeSigInsetFor(TimeSig{8, 12}, 1), 17.0455, 1e-4);
    EXPECT_NEAR(timeSigInsetFor(TimeSig{4, 3}, 1.5), 15.0341, 1e-4);
    // The minus sign takes no room: three digits of half the size 10 make 15.
    EXPECT_DOUBLE_EQ(timeSigStackWidth(-123, 4, 10), 15);
}

// Time-signature changes: the scope up to the next own signature, what overflows, and the cut.
#include "sheet/edit/time_sig_ops.h"

#include "edit_fixtures.h"
#include "model/song_geometry.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Twelve 4/4 bars, bar 9 in 6/8, chords in bars 5 and 6 (bar 6: a block from beat 3.5).
SongPtr twelveBars() {
    // Positions and lengths are in quarter-note beats, so the 6/8 bar is 3 long. The note in bar 6
    // ends at 2.5 + 1.50005 = 4.00005, slightly past its 4/4 bar.
    QList<BarPtr> bars = emptyBars(12);
    bars[5] = Bar::make({.chordBars = {chordAt("C", 0, 4)}, .notes = {note(0, 2), note(2, 2)}});
    bars[6] = Bar::make(
        {.chordBars = {chordAt("F", 0, 3.5), chordAt("G", 3.5, 0.5)}, .notes = {note(2.5, 1.50005)}});
    bars[9] = Bar::make({.timeSigNumerator = 6, .timeSigDenominator = 8, .chordBars = {chordAt("D", 0, 3)}});
    return songWith(bars);
}

} // namespace

TEST(TimeSigOps, ThreeFourBeforeASixEight) {
    const SongPtr song = twelveBars();
    // `TimeSig` takes the denominator first: {4, 3} is 3/4, as the two checks on bar 5 below
    // confirm.
    const auto plan = planTimeSigChange(*song, 5, TimeSig{4, 3});
    ASSERT_TRUE(plan.has_value());
    // Bar 9 has its own 6/8, so the change stops at bar 8.
    EXPECT_EQ(plan->scope, (QList<int>{5, 6, 7, 8}));
    EXPECT_DOUBLE_EQ(plan->length, 3.0);
    // An entry holds the bar number counted from 1, then the chords and the notes that pass the
    // new end. Bar 5 is listed as 6: its chord ends at 4 and so does its second note. Bar 6 is
    // listed as 7, with two chords and one note beyond beat 3.
    EXPECT_EQ(plan->overflow, (QList<TimeSigOverflow>{{6, 1, 1}, {7, 2, 1}}));

    EditDocument doc(song);
    doc.apply(applyTimeSigChange(*doc.song(), 5, TimeSig{4, 3}, *plan));
    const Song& s = *doc.song();
    EXPECT_EQ(s.bars[5]->timeSigNumerator, 3);
    EXPECT_EQ(s.bars[5]->timeSigDenominator, 4);
    EXPECT_EQ(spans(s.bars[5]->chordBars), (QList<std::pair<double, double>>{{0, 3}}));
    EXPECT_EQ(spans(s.bars[5]->notes), (QList<std::pair<double, double>>{{0, 2}, {2, 1}}));
    // F shrinks from 3.5 to 3 beats. G starts at 3.5, past the new end, so it has no part left to
    // keep and is removed.
    EXPECT_EQ(spans(s.bars[6]->chordBars), (QList<std::pair<double, double>>{{0, 3}}));
    EXPECT_EQ(s.bars[6]->chordBars[0].chord, QStringLiteral("F"));
    // The note keeps its start at 2.5 and is cut to 3 - 2.5 = 0.5.
    EXPECT_EQ(spans(s.bars[6]->notes), (QList<std::pair<double, double>>{{2.5, 0.5}}));
    for (int b = 9; b < 12; ++b)
        EXPECT_EQ(s.bars[b], song->bars[b]) << b;
    // Bar 8 is the last of the scope and must measure 3 beats as well.
    EXPECT_DOUBLE_EQ(barLengthInBeatsAt(s, 8), 3.0);
    // Signature and cuts are one edit, undone in one step.
    EXPECT_EQ(doc.undoStack().size(), 1);
}

TEST(TimeSigOps, OverflowTolerance) {
    // A note ending within 1e-4 beat after the new bar end is neither listed nor cut.
    const SongPtr song = songWithBar(2, 0, {.notes = {note(2, 1.00005)}});
    const auto plan = planTimeSigChange(*song, 0, TimeSig{4, 3});
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->overflow.isEmpty());
    const EditOutcome o = applyTimeSigChange(*song, 0, TimeSig{4, 3}, *plan);
    // The note ends at 3.00005, which is 0.00005 past the bar and inside the tolerance. A cut
    // would have shortened it to exactly 1 beat.
    EXPECT_EQ(o.song->bars[0]->notes, song->bars[0]->notes);
}

TEST(TimeSigOps, LongerBarsNeedNoCut) {
    QList<BarPtr> bars = emptyBars(3);
    // Bar 1 grows from 3 to 4 beats, so its chord still fits and keeps its length instead of being
    // stretched.
    bars[1] = Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4, .chordBars = {chordAt("C", 0, 3)}});
    const SongPtr song = songWith(bars);
    const auto plan = planTimeSigChange(*song, 1, TimeSig{4, 4});
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->overflow.isEmpty());
    const EditOutcome o = applyTimeSigChange(*song, 1, TimeSig{4, 4}, *plan);
    EXPECT_EQ(o.song->bars[1]->chordBars, bars[1]->chordBars);
    EXPECT_EQ(o.song->bars[1]->timeSigNumerator, 4);
    EXPECT_NE(o.effect<PublishSongInfo>(), nullptr);
}

TEST(TimeSigOps, RemovalUsesTheSignatureInForceBefore) {
    QList<BarPtr> bars = emptyBars(9);
    bars[0] = Bar::make({.timeSigNumerator = 2, .timeSigDenominator = 4});
    bars[7] = Bar::make({.timeSigNumerator = 5, .timeSigDenominator = 4});
    const SongPtr song = songWith(bars, {.timeSigNumerator = 3, .timeSigDenominator = 4});
    // Without its own 5/4, bar 7 falls back to the nearest earlier signature, the 2/4 of bar 0,
    // not to the song's 3/4. Bar 0 has no bar before it, so the song's 3/4 applies.
    EXPECT_DOUBLE_EQ(planTimeSigChange(*song, 7, std::nullopt)->length, 2.0);
    EXPECT_DOUBLE_EQ(planTimeSigChange(*song, 0, std::nullopt)->length, 3.0);

    const EditOutcome o =
        applyTimeSigChange(*song, 7, std::nullopt, *planTimeSigChange(*song, 7, std::nullopt));
    EXPECT_FALSE(o.song->bars[7]->hasOwnTimeSig());
}

// A bar that owns a signature differs from one that inherits the same one, because it ends the
// scope of earlier changes. The request therefore counts as a change.
TEST(TimeSigOps, SameSignatureStillStoresIt) {
    const SongPtr song = emptySong(2);
    const EditOutcome o =
        applyTimeSigChange(*song, 1, TimeSig{4, 4}, *planTimeSigChange(*song, 1, TimeSig{4, 4}));
    ASSERT_TRUE(o.changesSong());
    EXPECT_TRUE(o.song->bars[1]->hasOwnTimeSig());
}

TEST(TimeSigOps, InvalidRequestsDoNothing) {
    const SongPtr song = emptySong(2);
    // With two bars the valid indexes are 0 and 1. A zero in either half of the signature is
    // rejected too.
    EXPECT_FALSE(planTimeSigChange(*song, 2, TimeSig{4, 3}).has_value());
    EXPECT_FALSE(planTimeSigChange(*song, -1, std::nullopt).has_value());
    EXPECT_FALSE(planTimeSigChange(*song, 0, TimeSig{0, 3}).has_value());
    EXPECT_FALSE(planTimeSigChange(*song, 0, TimeSig{4, 0}).has_value());
    // Applying checks the bar index itself and does not rely on the caller having a valid plan.
    EXPECT_FALSE(applyTimeSigChange(*song, 5, TimeSig{4, 3}, TimeSigPlan{}).changesSong());
}

// Volta pairs: bracket drags with their barlines, refusals, the split at a line end, deletion, the
// barline fix-up after opening, and the pairs the lines draw while the tool builds one.
#include "sheet/edit/volta_ops.h"

#include "edit_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Sixteen bars, four per line; volta 1 on 6-7 (repeat end), volta 2 on 8-9 (double barline).
SongPtr endingsSong(Barline close1 = Barline::repeatEnd) {
    // A barline belongs to the bar it closes, so volta 1 ends on bar 7's `endBarline` and volta 2
    // on bar 9's. `close1` lets a test put a repeat in both directions there.
    QList<BarPtr> bars = emptyBars(16);
    bars[7] = bars[7]->copyWith({.endBarline = close1});
    bars[9] = bars[9]->copyWith({.endBarline = Barline::doubleBarline});
    return songWith(bars, {.barsPerLine = 4, .voltaPairs = {VoltaPair::make(6, 7, 8, 9)}});
}

} // namespace

// Volta 1 grows from 6-7 to 6-8 and pushes volta 2 to 9-10. Bar 7 loses the repeat end but keeps
// the start half of its repeat in both directions. Bar 8 gains a repeat end, which merges with a
// repeat start already there. The double barline moves from bar 9 to bar 10.
TEST(VoltaOps, DraggingVolta1sEndMovesBothBarlines) {
    for (Barline startAt8 : {Barline::normal, Barline::repeatStart}) {
        QList<BarPtr> bars = endingsSong(Barline::repeatBoth)->bars;
        bars[8] = bars[8]->copyWith({.endBarline = startAt8});
        const SongPtr song = songWith(bars, {.barsPerLine = 4, .voltaPairs = endingsSong()->voltaPairs});
        EditDocument doc(song);
        // The pair is taken from the song because it is looked up by identity; an equal pair built
        // separately is not found.
        const VoltaPairPtr old = song->voltaPairs[0];
        doc.selection().volta = old;
        const EditOutcome o = handleVoltaChanged(*song, old, VoltaPair::make(6, 8, 9, 10));
        EXPECT_FALSE(o.pushUndo);
        doc.apply(o);
        const Song& s = *doc.song();
        EXPECT_EQ(s.bars[7]->endBarline, Barline::repeatStart);
        EXPECT_EQ(s.bars[8]->endBarline,
                  startAt8 == Barline::repeatStart ? Barline::repeatBoth : Barline::repeatEnd);
        EXPECT_EQ(s.bars[9]->endBarline, Barline::normal);
        EXPECT_EQ(s.bars[10]->endBarline, Barline::doubleBarline);
        // The selection held the old pair and must now point at the one that was installed, not at
        // an object that has left the song.
        EXPECT_EQ(doc.selection().volta, s.voltaPairs[0]);
        EXPECT_EQ(o.effect<VoltaChangeInstalled>()->pair, s.voltaPairs[0]);
        EXPECT_FALSE(doc.canUndo()); // the drag pushed its entry when it began
    }
}

TEST(VoltaOps, RefusedProposals) {
    QList<BarPtr> bars = endingsSong()->bars;
    const VoltaPairPtr pair = VoltaPair::make(6, 7, 8, 9);
    // This pair occupies bars 1 to 3, so a proposal starting at bar 3 collides with it. The song's
    // last bar is 15, which makes 16 the first index past the end.
    const VoltaPairPtr other = VoltaPair::make(1, 1, 2, 3);
    const SongPtr song = songWith(bars, {.barsPerLine = 4, .voltaPairs = {other, pair}});
    const struct {
        const char* name;
        VoltaPairPtr proposal;
    } rows[] = {
        {"volta 1 closes at volta 2's start", VoltaPair::make(6, 8, 8, 9)},
        {"past the last bar", VoltaPair::make(6, 7, 8, 16)},
        {"before the first bar", VoltaPair::make(-1, 7, 8, 9)},
        {"shares a bar with another pair", VoltaPair::make(3, 7, 8, 9)},
    };
    for (const auto& row : rows) {
        const EditOutcome o = handleVoltaChanged(*song, pair, row.proposal);
        EXPECT_FALSE(o.changesSong()) << row.name;
        ASSERT_NE(o.effect<VoltaChangeRefused>(), nullptr) << row.name;
        // A refusal hands back the pair as it stands in the song, not the proposal.
        EXPECT_EQ(o.effect<VoltaChangeRefused>()->pair, pair) << row.name;
    }
    // The old pair here has the same bars as the song's but is another object, so nothing is
    // changed.
    EXPECT_FALSE(
        handleVoltaChanged(*song, VoltaPair::make(6, 7, 8, 9), VoltaPair::make(6, 7, 8, 10)).changesSong());
    // A proposal that keeps both closing bars leaves every barline.
    const EditOutcome same = handleVoltaChanged(*song, pair, VoltaPair::make(5, 7, 8, 9));
    EXPECT_EQ(same.song->bars, song->bars);
}

TEST(VoltaOps, Volta2SplitsAtTheLineEnd) {
    const SongPtr song = endingsSong();
    // Volta 2 from bar 10 to 13 runs past its line (bars 8-11).
    const VoltaPairPtr split = normalizeVoltaPairAfterResize(*song, VoltaPair::make(8, 9, 10, 13));
    const VoltaEnding& v2 = *split->endings[1];
    EXPECT_EQ(v2.lastBar, 11);
    EXPECT_EQ(v2.firstBar2, 12);
    EXPECT_EQ(v2.lastBar2, 13);
    // Dragged back so that the second segment would end before it starts: it goes.
    const VoltaPairPtr back = VoltaPair::make(8, 9, 10, 11, {.volta2FirstBar2 = 12, .volta2LastBar2 = 11});
    const VoltaPairPtr dropped = normalizeVoltaPairAfterResize(*song, back);
    EXPECT_FALSE(dropped->endings[1]->firstBar2.has_value());
    EXPECT_EQ(dropped->endings[1]->lastBar, 11);
    const VoltaPairPtr inLine = VoltaPair::make(8, 9, 10, 11);
    // A pair that needs no split comes back as the same object.
    EXPECT_EQ(normalizeVoltaPairAfterResize(*song, inLine), inLine);
    // With 0 bars per line there are no line ends to split at, so the proposal passes through
    // unchanged.
    const SongPtr noLayout = songWith(emptyBars(16), {.barsPerLine = 0});
    const VoltaPairPtr proposed = VoltaPair::make(8, 9, 10, 13);
    EXPECT_EQ(normalizeVoltaPairAfterResize(*noLayout, proposed), proposed);
}

// The split at bar 11 rebuilds volta 2, so its list of passes has to be carried over to the new
// ending; volta 1's must survive as well.
TEST(VoltaOps, ResizeKeepsTheEndingsPasses) {
    QList<VoltaEndingPtr> endings{VoltaEnding::make({.firstBar = 8, .lastBar = 9, .passes = {1, 2}}),
                                  VoltaEnding::make({.firstBar = 10, .lastBar = 13, .passes = {3}})};
    const VoltaPairPtr split = normalizeVoltaPairAfterResize(*endingsSong(), VoltaPair::make(endings));
    EXPECT_EQ(split->endings[0]->passes, (QList<int>{1, 2}));
    EXPECT_EQ(split->endings[1]->passes, QList<int>{3});
}

TEST(VoltaOps, DeletingAPair) {
    const struct {
        const char* name;
        // The closing barlines of volta 1 and volta 2, before and after the deletion. What the
        // pair brought goes back to normal, while a repeat start or a final barline means
        // something without the pair and stays.
        Barline close1, close2;
        Barline after1, after2;
    } rows[] = {
        {"repeat end and double", Barline::repeatEnd, Barline::doubleBarline, Barline::normal,
         Barline::normal},
        {"repeat both keeps its start", Barline::repeatBoth, Barline::doubleBarline, Barline::repeatStart,
         Barline::normal},
        {"a final barline stays", Barline::repeatEnd, Barline::finalDouble, Barline::normal,
         Barline::finalDouble},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars = emptyBars(12);
        bars[7] = bars[7]->copyWith({.endBarline = row.close1});
        bars[9] = bars[9]->copyWith({.endBarline = row.close2});
        EditDocument doc(songWith(bars, {.voltaPairs = {VoltaPair::make(6, 7, 8, 9)}}));
        // The pair must come from the document's own song, as deletion also goes by identity; the
        // last check of this test passes an equal copy and changes nothing.
        doc.apply(handleVoltaDelete(*doc.song(), doc.song()->voltaPairs[0]));
        EXPECT_TRUE(doc.song()->voltaPairs.isEmpty()) << row.name;
        EXPECT_EQ(doc.song()->bars[7]->endBarline, row.after1) << row.name;
        EXPECT_EQ(doc.song()->bars[9]->endBarline, row.after2) << row.name;
        EXPECT_EQ(doc.undoStack().size(), 1) << row.name;
    }
    EXPECT_FALSE(handleVoltaDelete(*endingsSong(), VoltaPair::make(6, 7, 8, 9)).changesSong());
}

// The end of volta 2 becomes a double barline if it was plain or thin. A repeat end or a final
// double already closes the ending and is kept.
TEST(VoltaOps, BarlineFixUpAfterOpening) {
    const struct {
        Barline before, after;
    } rows[] = {
        {Barline::normal, Barline::doubleBarline},
        {Barline::finalThin, Barline::doubleBarline},
        {Barline::repeatEnd, Barline::repeatEnd},
        {Barline::finalDouble, Barline::finalDouble},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars = emptyBars(12);
        bars[9] = bars[9]->copyWith({.endBarline = row.before});
        const SongPtr song = songWith(bars, {.voltaPairs = {VoltaPair::make(6, 7, 8, 9)}});
        const SongPtr fixed = normalizeVoltaBarlines(song);
        EXPECT_EQ(fixed->bars[9]->endBarline, row.after) << enumName(row.before).toStdString();
        // When there is nothing to fix, the same song object is returned, so a caller can detect a
        // change by comparing pointers.
        EXPECT_EQ(fixed == song, row.before == row.after) << enumName(row.before).toStdString();
    }
}

TEST(VoltaOps, PairsToDrawWhileTheToolWaitsForTheSecondEnding) {
    const SongPtr song = endingsSong();
    VoltaModeController tool;
    // An inactive tool adds nothing to the song's own pairs.
    EXPECT_EQ(effectiveVoltaPairs(*song, tool), song->voltaPairs);
    tool.activate();
    tool.commitVolta1(1, 2);
    const QList<VoltaPairPtr> drawn = effectiveVoltaPairs(*song, tool);
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_EQ(drawn[0], song->voltaPairs[0]);
    EXPECT_EQ(drawn[1]->endings[0]->firstBar, 1);
    EXPECT_EQ(drawn[1]->endings[0]->lastBar, 2);
    // The second ending has no bars yet, so its start is a number above a billion. That lies far
    // past this song's sixteen bars, and the ending falls on none of them while volta 1 can
    // already be drawn.
    EXPECT_GT(drawn[1]->volta2FirstBar(), 1'000'000'000);
}

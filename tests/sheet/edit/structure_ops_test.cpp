// Inserting and deleting bars and lines: voltas, their barlines, free texts, multi-bar rests and
// selections follow the bars; pushing and pulling bars between lines.
#include "sheet/edit/structure_ops.h"

#include "edit_fixtures.h"
#include "model/song_geometry.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Bars labelled by their lyrics "0", "1", ... so that tests can see where each bar went.
QList<BarPtr> labelledBars(int count) {
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i)
        bars << Bar::make({.lyrics = QString::number(i)});
    return bars;
}

// Reads the labels back in song order; bars added by an edit show up blank.
QStringList labels(const Song& song) {
    QStringList out;
    for (const BarPtr& b : song.bars)
        out << b->lyrics;
    return out;
}

// Volta 1 on bars 4-5 (repeat end on 5), volta 2 on 6-7 (double barline on 7).
SongPtr voltaSong() {
    // Labels equal the bar indexes before the edit and, like them, count from 0.
    QList<BarPtr> bars = labelledBars(10);
    bars[5] = bars[5]->copyWith({.endBarline = Barline::repeatEnd});
    bars[7] = bars[7]->copyWith({.endBarline = Barline::doubleBarline});
    return songWith(bars, {.voltaPairs = {VoltaPair::make(4, 5, 6, 7)}});
}

// Flattens both endings into one list so that a single comparison covers them. It reads endings 0
// and 1 unchecked, so the pair must hold two.
QList<int> endingBars(const VoltaPair& p) {
    return {p.endings[0]->firstBar, p.endings[0]->lastBar, p.endings[1]->firstBar, p.endings[1]->lastBar};
}

} // namespace

TEST(StructureOps, InsertedBarsAreBlankAndLandWhereAsked) {
    const SongPtr song = songWith(labelledBars(3));
    const struct {
        // The new bars follow the bar with index after, so -1 puts them at the front. Values
        // outside the song are clamped: with three bars, 7 appends and -5 inserts at the front.
        int after, count;
        QStringList expected;
    } rows[] = {
        {-1, 2, {"", "", "0", "1", "2"}}, {0, 1, {"0", "", "1", "2"}},  {2, 1, {"0", "1", "2", ""}},
        {7, 1, {"0", "1", "2", ""}},      {-5, 1, {"", "0", "1", "2"}},
    };
    for (const auto& row : rows) {
        const EditOutcome o = insertBarsAt(*song, row.after, row.count);
        ASSERT_TRUE(o.changesSong()) << row.after;
        EXPECT_EQ(labels(*o.song), row.expected) << row.after;
    }
    // A count of 0 must be reported as no change, not as an edit with an equal result.
    EXPECT_FALSE(insertBarsAt(*song, 0, 0).changesSong());
}

TEST(StructureOps, InsertingAroundVoltas) {
    const struct {
        const char* name;
        int after;
        QList<int> expected; // volta 1 first and last, volta 2 first and last
        // The closing barlines must sit on the last bar of each ending after the edit. Two bars
        // inserted after bar 5 take volta 1's end to 5 + 2 = 7, so the repeat end has to leave old
        // bar 5 and move to 7.
        int repeatEndAt, doubleAt;
    } rows[] = {
        {"right after volta 1 grows it", 5, {4, 7, 8, 9}, 7, 9},
        {"before the pair moves it whole", 3, {6, 7, 8, 9}, 7, 9},
        {"inside volta 2 grows it", 6, {4, 5, 6, 9}, 5, 9},
        {"after the pair leaves it", 8, {4, 5, 6, 7}, 5, 7},
    };
    for (const auto& row : rows) {
        const SongPtr song = voltaSong();
        const EditOutcome o = insertBarsAt(*song, row.after, 2);
        const Song& s = *o.song;
        ASSERT_EQ(s.voltaPairs.size(), 1) << row.name;
        EXPECT_EQ(endingBars(*s.voltaPairs[0]), row.expected) << row.name;
        // Goes over the whole song, so a barline left behind on the old closing bar fails just
        // like one missing from the new closing bar.
        for (int b = 0; b < s.bars.size(); ++b) {
            const Barline expected = b == row.repeatEndAt ? Barline::repeatEnd
                                     : b == row.doubleAt  ? Barline::doubleBarline
                                                          : Barline::normal;
            EXPECT_EQ(s.bars[b]->endBarline, expected) << row.name << " bar " << b;
        }
    }
}

// The counterpart to growing volta 1: with no ending to extend, the repeat end does not move to
// the bar inserted right after it.
TEST(StructureOps, RepeatEndOutsideAVoltaStaysOnItsBar) {
    QList<BarPtr> bars = labelledBars(4);
    bars[1] = bars[1]->copyWith({.endBarline = Barline::repeatEnd});
    const EditOutcome o = insertBarsAt(*songWith(bars), 1, 1);
    EXPECT_EQ(o.song->bars[1]->endBarline, Barline::repeatEnd);
    EXPECT_EQ(o.song->bars[2]->endBarline, Barline::normal);
}

TEST(StructureOps, ShiftedEndingsKeepTheirPasses) {
    // The pass lists are uneven on purpose of the check: shifting must carry them over and not
    // derive them from an ending's position.
    QList<VoltaEndingPtr> endings{VoltaEnding::make({.firstBar = 2, .lastBar = 3, .passes = {1, 2, 3}}),
                                  VoltaEnding::make({.firstBar = 4, .lastBar = 4, .passes = {4}})};
    const VoltaPairPtr pair = VoltaPair::make(endings);
    // Two bars after bar 0 move the endings from 2-3 and 4 to 4-5 and 6.
    const VoltaPairPtr inserted = shiftVoltaForInsert(*pair, 0, 2);
    EXPECT_EQ(inserted->endings[0]->passes, (QList<int>{1, 2, 3}));
    EXPECT_EQ(inserted->endings[1]->passes, QList<int>{4});
    // Deleting bar 0 alone takes one off each index, so the first ending goes from 4 to 3. The
    // assertion below stops the test before a null result is dereferenced.
    const VoltaPairPtr deleted = shiftVoltaForDelete(*inserted, 0, 0);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->endings[0]->passes, (QList<int>{1, 2, 3}));
    EXPECT_EQ(deleted->endings[0]->firstBar, 3);
}

TEST(StructureOps, MultiBarRestsKeepCoveringTheirBars) {
    QList<BarPtr> bars = labelledBars(10);
    // The count sits on the first bar of the rest and includes that bar.
    bars[2] = Bar::make({.multiRestCount = 4}); // bars 2-5
    const SongPtr song = songWith(bars);
    const struct {
        const char* name;
        EditOutcome outcome;
        // The expected count on the head bar; no value means that it is an ordinary bar again.
        std::optional<int> count;
    } rows[] = {
        {"insert inside grows it", insertBarsAt(*song, 3, 2), 6},
        {"insert right after leaves it", insertBarsAt(*song, 5, 2), 4},
        {"insert before the head leaves it", insertBarsAt(*song, 1, 2), 4},
        {"delete inside shrinks it", deleteBarRange(*song, 3, 4), 2},
        {"delete across its end shrinks it", deleteBarRange(*song, 5, 7), 3},
        {"delete down to one bar ends it", deleteBarRange(*song, 3, 5), std::nullopt},
    };
    // The outcomes were all computed from the same unchanged song, so no row builds on another.
    // Deleting 5-7 takes only bar 5 from the rest, 4 - 1 = 3, while deleting 3-5 leaves the head
    // alone and clears the count.
    for (const auto& row : rows) {
        const Song& s = *row.outcome.song;
        // The head itself may move, to bar 4 when two bars go in before it, so its place is looked
        // up in the outcome's map. A row that deleted bar 2 would make value() throw.
        const int head = row.outcome.barIndexMap(2).value();
        EXPECT_EQ(s.bars[head]->multiRestCount, row.count) << row.name;
    }
}

TEST(StructureOps, DocumentReferencesFollowInsertedBars) {
    EditDocument doc(voltaSong());
    doc.selection().bars = {2, 8};
    // A section is selected by the index of its bar, so it has to shift as the bar list does.
    doc.selection().section = 9;
    doc.selection().volta = doc.song()->voltaPairs[0];
    doc.setCurrentBar(6);
    // The bar goes in after bar 3: selected bar 2 stays, while 8, 9 and the current bar 6 each
    // move up by one.
    doc.apply(insertBarsAt(*doc.song(), 3, 1));
    EXPECT_EQ(doc.selection().bars, (QList<int>{2, 9}));
    EXPECT_EQ(doc.selection().section, 10);
    EXPECT_EQ(doc.currentBar(), 7);
    // Compares pointers: the selection must hold the pair of the new song, not the one from before
    // the edit.
    EXPECT_EQ(doc.selection().volta, doc.song()->voltaPairs[0]);
    // Adjusting the selection and the current bar adds no undo step of its own.
    EXPECT_EQ(doc.undoStack().size(), 1);
}

TEST(StructureOps, InsertingLines) {
    // Twelve bars, four per line.
    const SongPtr song = songWith(labelledBars(12), {.barsPerLine = 4});
    const EditOutcome before = insertLineBeforeBar(*song, 2);
    EXPECT_EQ(labels(*before.song).mid(0, 5), (QStringList{"", "", "", "", "0"}));
    const EditOutcome after = insertLineAfterBar(*song, 5);
    EXPECT_EQ(labels(*after.song).mid(7, 6), (QStringList{"7", "", "", "", "", "8"}));
    // Index 12 is one past the last bar and names no line.
    EXPECT_FALSE(insertLineAfterBar(*song, 12).changesSong());
    // With 0 bars per line there is no line length to fill, so nothing is inserted.
    EXPECT_FALSE(insertBlankLineAt(*songWith(labelledBars(2), {.barsPerLine = 0}), 0).changesSong());
}

TEST(StructureOps, InsertingALineWithManualBreaks) {
    QList<BarPtr> bars = labelledBars(6);
    bars[2] = bars[2]->copyWith({.breakAfter = true});
    EditDocument doc(songWith(bars, {.barsPerLine = 3, .manualLineBreaks = true}));
    const SongPtr start = doc.song();
    doc.apply(insertLineAfterBar(*doc.song(), 0));
    // Refers to the song after the first insertion; the checks after the second one read
    // doc.song() again.
    const Song& s = *doc.song();
    EXPECT_EQ(s.bars.size(), 9);
    EXPECT_TRUE(s.bars[2]->breakAfter);
    // The inserted line takes bars 3-5 and needs a break of its own, or it would run into the old
    // second line.
    EXPECT_TRUE(s.bars[5]->breakAfter);
    EXPECT_EQ(lineCount(s), 3);
    // On the last line: the song's last bar gets no break.
    doc.apply(insertLineAfterBar(*doc.song(), 8));
    EXPECT_EQ(doc.song()->bars.size(), 12);
    EXPECT_TRUE(doc.song()->bars[8]->breakAfter);
    EXPECT_FALSE(doc.song()->bars.last()->breakAfter);
    doc.undo();
    doc.undo();
    // Two undo steps for two insertions bring back the very same song object, not just an equal
    // one.
    EXPECT_EQ(doc.song(), start);
}

TEST(StructureOps, LinesAtTheEndTakeTheFinalBarline) {
    QList<BarPtr> bars = labelledBars(4);
    bars[3] = bars[3]->copyWith({.endBarline = Barline::finalDouble});
    // Two lines of four bars bring the song from 4 to 12 bars. The final barline has to travel
    // from bar 3 to bar 11, or it would stand in the middle of the song.
    const EditOutcome o = insertLinesAtEnd(*songWith(bars, {.barsPerLine = 4}), 2);
    const Song& s = *o.song;
    ASSERT_EQ(s.bars.size(), 12);
    EXPECT_EQ(s.bars[3]->endBarline, Barline::normal);
    EXPECT_EQ(s.bars[11]->endBarline, Barline::finalDouble);

    QList<BarPtr> manual = labelledBars(2);
    // The two starting bars carry no break. Each line of two needs one at its end except the last,
    // which gives breaks after bars 1 and 3 but not after bar 5.
    const EditOutcome m =
        insertLinesAtEnd(*songWith(manual, {.barsPerLine = 2, .manualLineBreaks = true}), 2);
    QList<bool> breaks;
    for (const BarPtr& b : m.song->bars)
        breaks << b->breakAfter;
    EXPECT_EQ(breaks, (QList<bool>{false, true, false, true, false, false}));
    EXPECT_FALSE(insertLinesAtEnd(*songWith(manual), 0).changesSong());
}

TEST(StructureOps, DeletingBarsWithLinkedTextsAndSelections) {
    // Texts a and c share a bar that is about to be deleted and differ in the chord text block
    // flag, which decides their fate: the plain text stays and the block goes with its bar.
    QList<FreeTextPtr> texts{
        FreeTextAnnotation::make({.id = "a", .linkedBarIdx = 5}),
        FreeTextAnnotation::make({.id = "b", .linkedBarIdx = 9}),
        FreeTextAnnotation::make({.id = "c", .linkedBarIdx = 5, .isChordTextblock = true}),
    };
    EditDocument doc(songWith(labelledBars(12), {.freeTexts = texts}));
    doc.selection().section = 9;
    doc.selection().freeTextId = QStringLiteral("c");
    doc.selection().bars = {3, 5, 10};
    // Removes three bars, so later references drop by three: section 9 becomes 6 and selected bar
    // 10 becomes 7, while selected bar 5 disappears.
    doc.apply(deleteBarRange(*doc.song(), 4, 6));
    const Song& s = *doc.song();
    EXPECT_EQ(labels(s), (QStringList{"0", "1", "2", "3", "7", "8", "9", "10", "11"}));
    ASSERT_EQ(s.freeTexts.size(), 2);
    // The text's own bar 5 is gone, so it now hangs on index 4, where old bar 7 has moved up.
    EXPECT_EQ(s.freeTexts[0]->linkedBarIdx, 4);
    EXPECT_EQ(s.freeTexts[1]->linkedBarIdx, 6);
    EXPECT_EQ(doc.selection().section, 6);
    // The selected text was deleted with its bar, and its id must not linger in the selection.
    EXPECT_FALSE(doc.selection().freeTextId.has_value());
    EXPECT_EQ(doc.selection().bars, (QList<int>{3, 7}));

    doc.selection().section = 5;
    // Deletes the very bar that the section selection points to, which clears the selection
    // instead of moving it to the next bar.
    doc.apply(deleteBarRange(*doc.song(), 5, 5));
    EXPECT_FALSE(doc.selection().section.has_value());
}

TEST(StructureOps, DeletingARangeThatHoldsAVoltaBoundary) {
    const struct {
        const char* name;
        int first, last;
        Barline volta1Close; // before the deletion
        bool pairKept;
        QList<Barline> expected; // end barlines of the old bars 5 and 7 afterwards (when still there)
    } rows[] = {
        {"the first bar of volta 2", 6, 6, Barline::repeatEnd, false, {Barline::normal, Barline::normal}},
        {"repeat both at volta 1's end",
         6,
         6,
         Barline::repeatBoth,
         false,
         {Barline::normal, Barline::normal}},
        {"bars before the pair",
         1,
         2,
         Barline::repeatEnd,
         true,
         {Barline::repeatEnd, Barline::doubleBarline}},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars = voltaSong()->bars;
        bars[5] = bars[5]->copyWith({.endBarline = row.volta1Close});
        const SongPtr song = songWith(bars, {.voltaPairs = voltaSong()->voltaPairs});
        const EditOutcome o = deleteBarRange(*song, row.first, row.last);
        EXPECT_EQ(o.song->voltaPairs.size(), row.pairKept ? 1 : 0) << row.name;
        // The map has no value for a deleted bar and is dereferenced here unchecked, so a row must
        // leave old bars 5 and 7 in place.
        EXPECT_EQ(o.song->bars[*o.barIndexMap(5)]->endBarline, row.expected[0]) << row.name;
        EXPECT_EQ(o.song->bars[*o.barIndexMap(7)]->endBarline, row.expected[1]) << row.name;
    }
    // A range strictly inside volta 2 shortens it.
    QList<BarPtr> bars = labelledBars(12);
    const SongPtr song = songWith(bars, {.voltaPairs = {VoltaPair::make(2, 3, 4, 8)}});
    // Bars 5 and 6 lie between the ending's first bar 4 and last bar 8, so it keeps its start and
    // ends at 8 - 2 = 6.
    const EditOutcome o = deleteBarRange(*song, 5, 6);
    EXPECT_EQ(endingBars(*o.song->voltaPairs[0]), (QList<int>{2, 3, 4, 6}));
}

TEST(StructureOps, RefusedDeletionsAndEmptySelections) {
    const SongPtr song = songWith(labelledBars(3));
    // In order: the whole song, a negative start, an end past the last bar 2, and a reversed
    // range.
    for (auto [first, last] : {std::pair{0, 2}, std::pair{-1, 0}, std::pair{1, 3}, std::pair{2, 1}}) {
        EXPECT_FALSE(deleteBarRange(*song, first, last).changesSong()) << first << ".." << last;
    }
    // An empty selection is not silently ignored: each of the three commands returns a refusal
    // with a message to show.
    for (const EditOutcome& o : {insertBarBeforeSelection(*song, {}), insertBarAfterSelection(*song, {}),
                                 deleteSelectedBars(*song, {})}) {
        ASSERT_TRUE(o.refusal.has_value());
        EXPECT_EQ(o.refusal->messageId, QStringLiteral("toolNeedsSelection"));
        EXPECT_EQ(o.refusal->style, EditRefusal::Style::snackBar);
    }
    Selection chordsOnly;
    // The first number of each entry is the bar. Bars 2 and 0 are listed out of order, so the
    // commands must find the lowest and highest themselves: one inserts before bar 0, the other
    // after bar 2.
    chordsOnly.chords = {{2, 0}, {0, 1}};
    EXPECT_EQ(labels(*insertBarBeforeSelection(*song, chordsOnly).song), (QStringList{"", "0", "1", "2"}));
    EXPECT_EQ(labels(*insertBarAfterSelection(*song, chordsOnly).song), (QStringList{"0", "1", "2", ""}));
    EXPECT_FALSE(deleteSelectedBars(*song, chordsOnly).changesSong()); // bars 0 to 2: the whole song
    // A selected chord is enough to delete its whole bar.
    chordsOnly.chords = {{1, 0}};
    EXPECT_EQ(labels(*deleteSelectedBars(*song, chordsOnly).song), (QStringList{"0", "2"}));
}

TEST(StructureOps, PushingAndPullingBarsBetweenLines) {
    // Ten bars, four per line, automatic layout: lines 0-3, 4-7, 8-9.
    EditDocument doc(songWith(labelledBars(10), {.barsPerLine = 4}));
    const SongPtr start = doc.song();
    EXPECT_TRUE(canPushDown(*start, 0));
    EXPECT_TRUE(canPullUp(*start, 1));
    EXPECT_FALSE(canPullUp(*start, 2));

    doc.apply(pushBarDownFromLine(*doc.song(), 0));
    const Song& pushed = *doc.song();
    // Lines of unequal length cannot come from a fixed bar count, so the edit switches the song to
    // manual breaks.
    EXPECT_TRUE(pushed.manualLineBreaks);
    EXPECT_EQ(lineStarts(pushed), (QList<int>{0, 3, 7}));
    EXPECT_EQ(doc.undoStack().size(), 1);
    doc.undo();
    EXPECT_EQ(doc.song(), start); // the automatic layout is back

    doc.apply(pullBarUpToLine(*doc.song(), 0));
    EXPECT_EQ(lineStarts(*doc.song()), (QList<int>{0, 5, 9}));
    EXPECT_FALSE(doc.song()->bars.last()->breakAfter);

    doc.apply(pushBarDownFromLine(*doc.song(), 1));
    // Bar 8 joins bar 9 on the last line, which has room for it, so nothing moves further.
    EXPECT_EQ(lineStarts(*doc.song()), (QList<int>{0, 5, 8}));
    // The last bar of the last line pushed down opens a last line of one bar; nothing follows to pull.
    doc.apply(pushBarDownFromLine(*doc.song(), 2));
    EXPECT_EQ(lineStarts(*doc.song()), (QList<int>{0, 5, 8, 9}));
    const SongPtr last = doc.song();
    EXPECT_FALSE(pushBarDownFromLine(*last, 3).changesSong()); // a line of one bar stays
    EXPECT_FALSE(pullBarUpToLine(*last, 3).changesSong());
    EXPECT_FALSE(pushBarDownFromLine(*doc.song(), 7).changesSong());
}

// Unlike a range deletion, this takes a list of single bars. For the comparison of the voltas the
// same bars go in two ranges, 6-7 before 2-3, because deleting the lower range first would shift
// the higher one.
TEST(StructureOps, DeletingScatteredBarsKeepsTheBarsBetweenThem) {
    // A band over two lines selects {2, 3, 6, 7}: exactly those four go.
    const SongPtr song = voltaSong(); // volta 4-5 / 6-7
    // The list is unsorted and names bar 3 twice; the repeat must not cost a further bar.
    const EditOutcome o = deleteBars(*song, {7, 2, 6, 3, 3});
    ASSERT_TRUE(o.changesSong());
    EXPECT_EQ(labels(*o.song), (QStringList{"0", "1", "4", "5", "8", "9"}));
    // The bars left follow: bar 4 is now 2, bar 8 is now 4, bar 6 is gone.
    ASSERT_TRUE(o.barIndexMap);
    // Each bar drops by the number of deleted bars before it: two for bar 4, four for bar 8 and
    // none for bar 1. A deleted bar has no new index.
    EXPECT_EQ(o.barIndexMap(4), 2);
    EXPECT_EQ(o.barIndexMap(8), 4);
    EXPECT_EQ(o.barIndexMap(6), std::nullopt);
    EXPECT_EQ(o.barIndexMap(1), 1);
    // The second ending lost its bars and the pair went, as with a range deletion.
    EXPECT_EQ(o.song->voltaPairs.size(),
              deleteBarRange(*deleteBarRange(*song, 6, 7).song, 2, 3).song->voltaPairs.size());
    // Every bar, or none that exists, changes nothing.
    EXPECT_FALSE(deleteBars(*song, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}).changesSong());
    // Both indexes lie outside the bars 0-9 and are skipped, which leaves nothing to delete.
    EXPECT_FALSE(deleteBars(*song, {12, -1}).changesSong());
    EXPECT_EQ(labels(*deleteBars(*song, {9}).song).size(), 9);
}

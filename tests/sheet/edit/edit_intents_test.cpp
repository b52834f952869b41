// Every bar-mutation intent reaches what it names through the tab's bus: an editing operation on
// the selected bars, or the page's own work (the bar marking, the dialogs) with no undo step.
#include "sheet/edit/bar_mutation_dispatcher.h"

#include "bar_mutation_page_log.h"
#include "edit_fixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(EditIntents, EachIntentChangesTheSelectedBars) {
    using I = BarMutationIntent;
    // The checks show where a mark lands for the selection 2 to 3: end barlines and jumps on the
    // last bar, segno, coda and fine on the first, and a repeat start on the end barline of bar 1,
    // just before the selection.
    const struct {
        I intent;
        std::function<bool(const Song&)> done; // on bars 2 and 3 selected of six
    } rows[] = {
        {I::doubleBarline, [](const Song& s) { return s.bars[3]->endBarline == Barline::doubleBarline; }},
        {I::finalBarline, [](const Song& s) { return s.bars[3]->endBarline == Barline::finalDouble; }},
        {I::repeatStart, [](const Song& s) { return s.bars[1]->endBarline == Barline::repeatStart; }},
        {I::repeatEnd, [](const Song& s) { return s.bars[3]->endBarline == Barline::repeatEnd; }},
        {I::repeatBoth,
         [](const Song& s) {
             return s.bars[1]->endBarline == Barline::repeatStart &&
                    s.bars[3]->endBarline == Barline::repeatEnd;
         }},
        {I::dc, [](const Song& s) { return s.bars[3]->jumpInstruction == JumpInstruction::dc; }},
        {I::dcAlFine, [](const Song& s) { return s.bars[3]->jumpInstruction == JumpInstruction::dcAlFine; }},
        {I::dcAlCoda, [](const Song& s) { return s.bars[3]->jumpInstruction == JumpInstruction::dcAlCoda; }},
        {I::ds, [](const Song& s) { return s.bars[3]->jumpInstruction == JumpInstruction::ds; }},
        {I::dsAlFine, [](const Song& s) { return s.bars[3]->jumpInstruction == JumpInstruction::dsAlFine; }},
        {I::dsAlCoda, [](const Song& s) { return s.bars[3]->jumpInstruction == JumpInstruction::dsAlCoda; }},
        {I::segno, [](const Song& s) { return s.bars[2]->segnoMarker; }},
        {I::coda, [](const Song& s) { return s.bars[2]->codaMarker; }},
        {I::fine, [](const Song& s) { return s.bars[2]->fineMarker; }},
        {I::noChord,
         [](const Song& s) {
             // The emptiness test must come before the index access. For bar 3, value(0) returns a
             // default block when the list is empty, so a missing chord fails the comparison
             // instead of the access.
             return !s.bars[2]->chordBars.isEmpty() && s.bars[2]->chordBars[0].chord == "N.C." &&
                    s.bars[3]->chordBars.value(0).chord == "N.C.";
         }},
        {I::insertBarBefore, [](const Song& s) { return s.bars.size() == 7 && s.bars[2]->lyrics.isEmpty(); }},
        {I::insertBarAfter, [](const Song& s) { return s.bars.size() == 7 && s.bars[4]->lyrics.isEmpty(); }},
        {I::deleteSelectedBars, [](const Song& s) { return s.bars.size() == 4 && s.bars[2]->lyrics == "4"; }},
        {I::toggleBarHidden, [](const Song& s) { return s.bars[2]->hidden && s.bars[3]->hidden; }},
        {I::insertLineAtEnd, [](const Song& s) { return s.bars.size() == 10; }},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars;
        // Each bar's lyrics hold its old index. An inserted bar shows up by its empty lyrics, and
        // after bars 2 and 3 are deleted the old bar 4 is found at index 2.
        for (int i = 0; i < 6; ++i)
            bars << Bar::make({.lyrics = QString::number(i)});
        BarMutationBus bus;
        // With four bars per line, insertLineAtEnd takes the six bars to ten: a full line is
        // added, not just the two bars that would complete the second line.
        EditDocument doc(songWith(bars, {.barsPerLine = 4}));
        BarMutationPageLog page;
        BarMutationDispatcher dispatcher(bus, doc, page);
        doc.selection().bars = {2, 3};
        bus.request(row.intent);
        EXPECT_TRUE(row.done(*doc.song())) << static_cast<int>(row.intent);
        // One entry, even for the intents that change both selected bars.
        EXPECT_EQ(doc.undoStack().size(), 1) << static_cast<int>(row.intent);
        EXPECT_TRUE(page.calls.isEmpty()) << static_cast<int>(row.intent);
    }
}

TEST(EditIntents, ThePagesOwnIntentsReachThePageAndLeaveTheSongAlone) {
    using I = BarMutationIntent;
    const struct {
        I intent;
        const char* call;
    } rows[] = {
        {I::startTaktZurueck, "mark -1"},         {I::startTaktVor, "mark 1"},
        {I::openHarmonyAnalysis, "harmony"},      {I::openSongHeader, "header"},
        {I::openArrangementCheck, "arrangement"},
    };
    for (const auto& row : rows) {
        BarMutationBus bus;
        EditDocument doc(emptySong(4));
        BarMutationPageLog page;
        BarMutationDispatcher dispatcher(bus, doc, page);
        QSignalSpy applied(&dispatcher, &BarMutationDispatcher::outcomeApplied);
        QSignalSpy focus(&dispatcher, &BarMutationDispatcher::focusReturnRequested);
        const SongPtr before = doc.song();
        // A selection is present, so an intent wrongly treated as an edit would have a bar to work
        // on.
        doc.selection().bars = {1};
        bus.request(row.intent);
        EXPECT_EQ(page.calls, QStringList{QString::fromLatin1(row.call)}) << static_cast<int>(row.intent);
        // The request must not stay waiting on the bus after the page has dealt with it.
        EXPECT_FALSE(bus.pending().has_value());
        EXPECT_EQ(doc.song(), before);
        EXPECT_FALSE(doc.canUndo());
        EXPECT_TRUE(applied.isEmpty());
        // The focus is asked back once, although no outcome was applied.
        EXPECT_EQ(focus.size(), 1);
    }
}

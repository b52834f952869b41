// Every bar-mutation intent that is an editing operation reaches it through the tab's bus.
#include "sheet/edit/edit_intents.h"

#include "edit_fixtures.h"
#include "sheet/edit/bar_mutation_dispatcher.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(EditIntents, EachIntentChangesTheSelectedBars) {
    using I = BarMutationIntent;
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
        {I::insertBarBefore, [](const Song& s) { return s.bars.size() == 7 && s.bars[2]->lyrics.isEmpty(); }},
        {I::insertBarAfter, [](const Song& s) { return s.bars.size() == 7 && s.bars[4]->lyrics.isEmpty(); }},
        {I::deleteSelectedBars, [](const Song& s) { return s.bars.size() == 4 && s.bars[2]->lyrics == "4"; }},
        {I::toggleBarHidden, [](const Song& s) { return s.bars[2]->hidden && s.bars[3]->hidden; }},
        {I::insertLineAtEnd, [](const Song& s) { return s.bars.size() == 10; }},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars;
        for (int i = 0; i < 6; ++i)
            bars << Bar::make({.lyrics = QString::number(i)});
        BarMutationBus bus;
        EditDocument doc(songWith(bars, {.barsPerLine = 4}));
        BarMutationDispatcher dispatcher(bus, doc);
        installEditIntents(dispatcher);
        doc.selection().bars = {2, 3};
        bus.request(row.intent);
        EXPECT_TRUE(row.done(*doc.song())) << static_cast<int>(row.intent);
        EXPECT_EQ(doc.undoStack().size(), 1) << static_cast<int>(row.intent);
    }
}

TEST(EditIntents, IntentsOfOtherPartsStayOpen) {
    BarMutationBus bus;
    EditDocument doc(emptySong(2));
    BarMutationDispatcher dispatcher(bus, doc);
    installEditIntents(dispatcher);
    QSignalSpy unhandled(&dispatcher, &BarMutationDispatcher::unhandled);
    using I = BarMutationIntent;
    const QList<I> open{I::noChord,        I::startTaktZurueck,    I::startTaktVor, I::openHarmonyAnalysis,
                        I::openSongHeader, I::openArrangementCheck};
    for (I intent : open) {
        EXPECT_FALSE(dispatcher.handles(intent)) << static_cast<int>(intent);
        bus.request(intent);
    }
    EXPECT_EQ(unhandled.size(), open.size());
    EXPECT_FALSE(doc.canUndo());
}

// The tab's bar-mutation requests reach the registered operation through the document; undo and
// redo requests and the mirrors of the undo availability and the dirty flag follow the document.
#include "sheet/edit/bar_mutation_dispatcher.h"

#include "edit_fixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(BarMutationDispatcher, RunsTheRegisteredOperationAndClearsTheRequest) {
    BarMutationBus bus;
    EditDocument doc(emptySong(3));
    BarMutationDispatcher dispatcher(bus, doc);
    QSignalSpy applied(&dispatcher, &BarMutationDispatcher::outcomeApplied);
    QSignalSpy focus(&dispatcher, &BarMutationDispatcher::focusReturnRequested);
    QList<int> seenSelection;
    dispatcher.setEditHandler(BarMutationIntent::segno, [&](const Song& song, const Selection& selection) {
        seenSelection = selection.bars;
        QList<BarPtr> bars = song.bars;
        bars[selection.bars.first()] = bars[selection.bars.first()]->copyWith({.segnoMarker = true});
        return EditOutcome::commit(song.copyWith({.bars = bars}), false);
    });
    doc.selection().bars = {2};
    bus.request(BarMutationIntent::segno);
    EXPECT_FALSE(bus.pending().has_value());
    EXPECT_EQ(seenSelection, QList<int>{2});
    EXPECT_TRUE(doc.song()->bars[2]->segnoMarker);
    EXPECT_EQ(doc.undoStack().size(), 1);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(focus.size(), 1);
}

TEST(BarMutationDispatcher, RefusalsReachThePageAndChangeNothing) {
    BarMutationBus bus;
    EditDocument doc(emptySong(3));
    BarMutationDispatcher dispatcher(bus, doc);
    QSignalSpy applied(&dispatcher, &BarMutationDispatcher::outcomeApplied);
    dispatcher.setEditHandler(BarMutationIntent::insertBarBefore, [](const Song&, const Selection&) {
        return EditOutcome::refused(QStringLiteral("toolNeedsSelection"));
    });
    const SongPtr before = doc.song();
    bus.request(BarMutationIntent::insertBarBefore);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0][0].value<EditOutcome>().refusal->messageId, QStringLiteral("toolNeedsSelection"));
    EXPECT_EQ(doc.song(), before);
    EXPECT_FALSE(doc.canUndo());
}

TEST(BarMutationDispatcher, ActionsAndUnhandledIntents) {
    BarMutationBus bus;
    EditDocument doc(emptySong(3));
    BarMutationDispatcher dispatcher(bus, doc);
    QSignalSpy unhandled(&dispatcher, &BarMutationDispatcher::unhandled);
    QSignalSpy focus(&dispatcher, &BarMutationDispatcher::focusReturnRequested);
    int opened = 0;
    dispatcher.setActionHandler(BarMutationIntent::openSongHeader, [&] { ++opened; });
    EXPECT_TRUE(dispatcher.handles(BarMutationIntent::openSongHeader));
    EXPECT_FALSE(dispatcher.handles(BarMutationIntent::openArrangementCheck));

    bus.request(BarMutationIntent::openSongHeader);
    bus.request(BarMutationIntent::openArrangementCheck);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(unhandled.size(), 1);
    EXPECT_EQ(unhandled[0][0].value<BarMutationIntent>(), BarMutationIntent::openArrangementCheck);
    EXPECT_EQ(focus.size(), 2); // also after a request nothing handles
    EXPECT_FALSE(doc.canUndo());
}

TEST(DocumentBusLink, UndoRedoRequestsAndMirrors) {
    UndoRedoBus undoRedo;
    SongInfoBus songInfo;
    EditDocument doc(emptySong(2));
    DocumentBusLink link(undoRedo, songInfo, doc);
    const SongPtr start = doc.song();
    doc.apply(EditOutcome::commit(start->copyWith({.tempoBpm = 90}), false));
    EXPECT_TRUE(undoRedo.canUndo());
    EXPECT_FALSE(undoRedo.canRedo());
    EXPECT_TRUE(songInfo.dirty());

    undoRedo.requestUndo();
    EXPECT_FALSE(undoRedo.pending().has_value());
    EXPECT_EQ(doc.song(), start);
    EXPECT_FALSE(undoRedo.canUndo());
    EXPECT_TRUE(undoRedo.canRedo());
    EXPECT_TRUE(songInfo.dirty()); // undo never cleans

    undoRedo.requestRedo();
    EXPECT_EQ(doc.song()->tempoBpm, 90);
    undoRedo.requestRedo(); // nothing left to redo
    EXPECT_EQ(doc.song()->tempoBpm, 90);
}

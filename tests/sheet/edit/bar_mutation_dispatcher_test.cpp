// The tab's bar-mutation requests reach their operation through the document; undo and
// redo requests and the mirrors of the undo availability and the dirty flag follow the document.
#include "sheet/edit/bar_mutation_dispatcher.h"

#include "bar_mutation_page_log.h"
#include "edit_fixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(BarMutationDispatcher, RunsTheNamedOperationOnTheSelectionAndClearsTheRequest) {
    BarMutationBus bus;
    EditDocument doc(emptySong(3));
    BarMutationPageLog page;
    // The dispatcher is given the bus, the document and the page, so all three are declared before
    // it and outlive it.
    BarMutationDispatcher dispatcher(bus, doc, page);
    // The spies have to be attached before the request, because signals sent earlier are not
    // recorded.
    QSignalSpy applied(&dispatcher, &BarMutationDispatcher::outcomeApplied);
    QSignalSpy focus(&dispatcher, &BarMutationDispatcher::focusReturnRequested);
    doc.selection().bars = {2};
    // The request is carried out within this call. No event loop runs in the test, so the checks
    // can follow at once.
    bus.request(BarMutationIntent::segno);
    EXPECT_FALSE(bus.pending().has_value());
    EXPECT_TRUE(doc.song()->bars[2]->segnoMarker);
    EXPECT_FALSE(doc.song()->bars[1]->segnoMarker);
    // One request makes exactly one undo step, so a single undo takes it back.
    EXPECT_EQ(doc.undoStack().size(), 1);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(focus.size(), 1);
    // This operation is settled in the document alone; the page is not called for it.
    EXPECT_TRUE(page.calls.isEmpty());
}

TEST(BarMutationDispatcher, RefusalsReachThePageAndChangeNothing) {
    BarMutationBus bus;
    EditDocument doc(emptySong(3));
    BarMutationPageLog page;
    BarMutationDispatcher dispatcher(bus, doc, page);
    QSignalSpy applied(&dispatcher, &BarMutationDispatcher::outcomeApplied);
    QSignalSpy focus(&dispatcher, &BarMutationDispatcher::focusReturnRequested);
    const SongPtr before = doc.song();
    bus.request(BarMutationIntent::insertBarBefore); // nothing selected
    // A refusal is announced through the same signal as a success, and the next line needs the
    // entry to exist.
    ASSERT_EQ(applied.size(), 1);
    // The spy stores signal arguments as QVariant: the first index picks the emission, the second
    // its argument, which is then unpacked as an EditOutcome.
    EXPECT_EQ(applied[0][0].value<EditOutcome>().refusal->messageId, QStringLiteral("toolNeedsSelection"));
    // The document still holds the same song as before, so the refusal left neither a change nor,
    // as checked next, an undo step.
    EXPECT_EQ(doc.song(), before);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_EQ(focus.size(), 1); // also after a refusal
}

TEST(DocumentBusLink, UndoRedoRequestsAndMirrors) {
    UndoRedoBus undoRedo;
    SongInfoBus songInfo;
    EditDocument doc(emptySong(2));
    DocumentBusLink link(undoRedo, songInfo, doc);
    const SongPtr start = doc.song();
    // The edit goes straight into the document and not through a bus, so the flags below show that
    // the link follows the document itself.
    doc.apply(EditOutcome::commit(start->copyWith({.tempoBpm = 90}), false));
    EXPECT_TRUE(undoRedo.canUndo());
    EXPECT_FALSE(undoRedo.canRedo());
    EXPECT_TRUE(songInfo.dirty());

    undoRedo.requestUndo();
    EXPECT_FALSE(undoRedo.pending().has_value());
    // Undo brings back the song held before the edit, and the availability flags swap: nothing to
    // undo, one step to redo.
    EXPECT_EQ(doc.song(), start);
    EXPECT_FALSE(undoRedo.canUndo());
    EXPECT_TRUE(undoRedo.canRedo());
    EXPECT_TRUE(songInfo.dirty()); // undo never cleans

    undoRedo.requestRedo();
    EXPECT_EQ(doc.song()->tempoBpm, 90);
    // A request with an empty redo stack must leave the tempo at 90.
    undoRedo.requestRedo(); // nothing left to redo
    EXPECT_EQ(doc.song()->tempoBpm, 90);
}

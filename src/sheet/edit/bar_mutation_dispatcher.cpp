/*
 * Turns pending bus requests into changes of the document or into work of the page. A handler
 * wakes on the bus's changed signal and takes the request from the bus itself. Bar edits are
 * computed from the document's current song and selection and pass through one commit step, while
 * page work commits nothing here. Undo and redo run on a separate link, which also carries
 * availability and the dirty state from the document back to the buses. Bus, document and page are
 * held by reference, so they must outlive the objects that use them.
 */
#include "sheet/edit/bar_mutation_dispatcher.h"

#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/chord_ops.h"
#include "sheet/edit/marks_ops.h"
#include "sheet/edit/structure_ops.h"

namespace cv {

BarMutationDispatcher::BarMutationDispatcher(BarMutationBus& bus, EditDocument& document,
                                             BarMutationPage& page, QObject* parent)
    : QObject(parent), bus_(bus), document_(document), page_(page) {
    connect(&bus_, &RequestBus::changed, this, &BarMutationDispatcher::onBusChanged);
}

void BarMutationDispatcher::onBusChanged() {
    // Taking can yield nothing; such a wake-up runs no operation and moves no focus.
    const std::optional<BarMutationIntent> intent = bus_.take();
    if (!intent) return;
    run(*intent);
    // Comes after run has returned, so a refused edit and page work give the focus back as well.
    emit focusReturnRequested();
}

void BarMutationDispatcher::commit(const EditOutcome& outcome) {
    // Applied before the signal goes out, so a directly connected slot already finds the document
    // updated.
    document_.apply(outcome);
    emit outcomeApplied(outcome);
}

// Every intent is listed without a default, so a new one is a compile error until it is handled.
void BarMutationDispatcher::run(BarMutationIntent intent) {
    using I = BarMutationIntent;
    // Both describe the document before the edit. Each case finishes building its outcome from
    // them before commit changes the document, so do not read them after a commit.
    const Song& song = *document_.song();
    const Selection& sel = document_.selection();
    switch (intent) {
    case I::doubleBarline:
        commit(applyEndBarlineToSelection(song, sel, Barline::doubleBarline));
        break;
    case I::finalBarline:
        commit(applyEndBarlineToSelection(song, sel, Barline::finalDouble));
        break;
    case I::repeatStart:
        commit(applyRepeatStartToSelection(song, sel));
        break;
    case I::repeatEnd:
        // A closing repeat is one more kind of end barline; the opening repeat and the
        // double-sided one have operations of their own.
        commit(applyEndBarlineToSelection(song, sel, Barline::repeatEnd));
        break;
    case I::repeatBoth:
        commit(applyRepeatBothToSelection(song, sel));
        break;
    case I::dc:
        commit(applyJumpToSelection(song, sel, JumpInstruction::dc));
        break;
    case I::dcAlFine:
        commit(applyJumpToSelection(song, sel, JumpInstruction::dcAlFine));
        break;
    case I::dcAlCoda:
        commit(applyJumpToSelection(song, sel, JumpInstruction::dcAlCoda));
        break;
    case I::ds:
        commit(applyJumpToSelection(song, sel, JumpInstruction::ds));
        break;
    case I::dsAlFine:
        commit(applyJumpToSelection(song, sel, JumpInstruction::dsAlFine));
        break;
    case I::dsAlCoda:
        commit(applyJumpToSelection(song, sel, JumpInstruction::dsAlCoda));
        break;
    case I::segno:
        commit(applyMarkerToggleToSelection(song, sel, BarMarker::segno));
        break;
    case I::coda:
        commit(applyMarkerToggleToSelection(song, sel, BarMarker::coda));
        break;
    case I::fine:
        commit(applyMarkerToggleToSelection(song, sel, BarMarker::fine));
        break;
    case I::noChord:
        commit(applyNoChordToSelection(song, sel));
        break;
    case I::insertBarBefore:
        commit(insertBarBeforeSelection(song, sel));
        break;
    case I::insertBarAfter:
        commit(insertBarAfterSelection(song, sel));
        break;
    case I::deleteSelectedBars:
        commit(deleteSelectedBars(song, sel));
        break;
    case I::toggleBarHidden:
        commit(toggleSelectedBarsHidden(song, sel));
        break;
    case I::insertLineAtEnd:
        // Needs no selection: one line is added at the end of the song for each request.
        commit(insertLinesAtEnd(song, 1));
        break;
    case I::startTaktZurueck:
        page_.moveBarMarking(-1);
        break;
    case I::startTaktVor:
        page_.moveBarMarking(1);
        break;
    case I::openHarmonyAnalysis:
        page_.openHarmonyAnalysis();
        break;
    case I::openSongHeader:
        page_.openHeaderSettings();
        break;
    case I::openArrangementCheck:
        page_.openArrangementCheck();
        break;
    }
}

DocumentBusLink::DocumentBusLink(UndoRedoBus& undoRedo, SongInfoBus& songInfo, EditDocument& document,
                                 QObject* parent)
    : QObject(parent) {
    // The lambda keeps references to the bus and the document. Using this as the context ends the
    // connection together with the link.
    connect(&undoRedo, &RequestBus::changed, this, [&undoRedo, &document] {
        const std::optional<UndoRedoRequest> request = undoRedo.take();
        if (!request) return;
        if (*request == UndoRedoRequest::undo) {
            document.undo();
        } else {
            document.redo();
        }
    });
    connect(&document, &EditDocument::undoAvailabilityChanged, &undoRedo, &UndoRedoBus::setAvailability);
    connect(&document, &EditDocument::dirtyChanged, &songInfo, &SongInfoBus::setDirty);
    // The connections only pass on later changes, so the availability at the time of linking is
    // set once by hand.
    undoRedo.setAvailability(document.canUndo(), document.canRedo());
}

} // namespace cv

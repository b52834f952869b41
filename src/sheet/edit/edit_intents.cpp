/*
 * Binds editing intents to handlers that take the song and the selection and answer an
 * EditOutcome. Nothing is edited while binding: the operations run when a handler is called, and
 * the song they answer is committed elsewhere. Intents that differ only by an enumeration value
 * share a small registering lambda, while the others bind their operation directly.
 */
#include "sheet/edit/edit_intents.h"

#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/bar_mutation_dispatcher.h"
#include "sheet/edit/marks_ops.h"
#include "sheet/edit/structure_ops.h"

namespace cv {

void installEditIntents(BarMutationDispatcher& d) {
    using I = BarMutationIntent;
    // The lambda uses the dispatcher by reference only during this call; the handler it stores
    // copies the barline, so it holds no reference to a local.
    const auto endBarline = [&d](I intent, Barline barline) {
        d.setEditHandler(intent, [barline](const Song& song, const Selection& selection) {
            return applyEndBarlineToSelection(song, selection, barline);
        });
    };
    endBarline(I::doubleBarline, Barline::doubleBarline);
    endBarline(I::finalBarline, Barline::finalDouble);
    // Merged rather than overwritten by the operation: a bar ending in repeatStart becomes
    // repeatBoth.
    endBarline(I::repeatEnd, Barline::repeatEnd);
    d.setEditHandler(I::repeatStart, applyRepeatStartToSelection);
    d.setEditHandler(I::repeatBoth, applyRepeatBothToSelection);

    const auto jump = [&d](I intent, JumpInstruction j) {
        d.setEditHandler(intent, [j](const Song& song, const Selection& selection) {
            return applyJumpToSelection(song, selection, j);
        });
    };
    jump(I::dc, JumpInstruction::dc);
    jump(I::dcAlFine, JumpInstruction::dcAlFine);
    jump(I::dcAlCoda, JumpInstruction::dcAlCoda);
    jump(I::ds, JumpInstruction::ds);
    jump(I::dsAlFine, JumpInstruction::dsAlFine);
    jump(I::dsAlCoda, JumpInstruction::dsAlCoda);

    const auto marker = [&d](I intent, BarMarker m) {
        d.setEditHandler(intent, [m](const Song& song, const Selection& selection) {
            return applyMarkerToggleToSelection(song, selection, m);
        });
    };
    marker(I::segno, BarMarker::segno);
    marker(I::coda, BarMarker::coda);
    marker(I::fine, BarMarker::fine);

    d.setEditHandler(I::insertBarBefore, insertBarBeforeSelection);
    d.setEditHandler(I::insertBarAfter, insertBarAfterSelection);
    d.setEditHandler(I::deleteSelectedBars, deleteSelectedBars);
    d.setEditHandler(I::toggleBarHidden, toggleSelectedBarsHidden);
    // The selection is ignored, so this also works with nothing selected.
    d.setEditHandler(I::insertLineAtEnd,
                     [](const Song& song, const Selection&) { return insertLinesAtEnd(song, 1); });
}

} // namespace cv

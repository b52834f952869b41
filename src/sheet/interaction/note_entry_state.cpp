/*
 * Matches the pending accidental against the cursor's bar, step and beat, and carries both stored
 * references along when bars are renumbered.
 */
#include "sheet/interaction/note_entry_state.h"

namespace cv {

std::optional<int> NoteEntryState::cursorAccidentalShown() const {
    if (!stepCursor) return std::nullopt;
    return pendingAccidentalAt(cursorAccidental, stepCursor->bar, stepCursor->step, stepCursor->beat);
}

void NoteEntryState::renumberBars(const BarIndexMap& map) {
    stepCursor = renumberedRef(stepCursor, map);
    lastSelectedNote = renumberedRef(lastSelectedNote, map);
}

} // namespace cv

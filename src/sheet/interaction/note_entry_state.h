#pragma once
// Where note entry stands on a page: the step cursor with the accidental set at its position, the
// step-cursor glyph that follows the pointer or is parked on the cursor, and the note selected last.

#include "sheet/edit/bar_renumbering.h"
#include "sheet/edit/selection.h"
#include "sheet/interaction/step_cursor_rules.h"

#include <QPointF>
#include <optional>

namespace cv {

struct NoteEntryState {
    std::optional<StepCursor> stepCursor;
    std::optional<PendingAccidental> cursorAccidental; // only for the position it was set at
    std::optional<QPointF> kompassPosition;            // the pointer over the sheet, in page coordinates
    bool kompassParked = false;                        // the glyph stands on the step cursor
    std::optional<NoteRef> lastSelectedNote;

    // The pending accidental when it belongs to where the step cursor stands now.
    std::optional<int> cursorAccidentalShown() const;
    // Bars were inserted or deleted: the cursor and the note follow their bars.
    void renumberBars(const BarIndexMap& map);
};

} // namespace cv

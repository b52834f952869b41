#pragma once
// The structural marks a bar carries: end barlines and repeats, segno, coda and fine, jumps,
// "N.C." and section labels; placed by the marker tool, toggled on the selection, deleted.

#include "model/marker_kind.h"
#include "model/offset.h"
#include "sheet/edit/edit_outcome.h"

namespace cv {

// The markers the bar-mutation requests toggle on the selection.
enum class BarMarker { segno, coda, fine };

// Page requests of the marker operations.
struct MarkerPlaced {
    int bar = 0; // for a repeat start after bar 0: the bar whose end barline holds it
    MarkerKind kind = MarkerKind::segno;
    bool openRepeatStepper = false; // a repeat end now stands at the bar
};
struct LastPlacedMarkerCleared {};
struct SectionEditingCleared {
    int bar = 0;
}; // the label of that bar is no longer hovered or edited

// An end barline without the repeat end it may carry (a repeat both keeps its repeat start).
Barline withoutRepeatEnd(Barline barline);
// An end barline that also ends a repeat.
Barline withRepeatEnd(Barline barline);

// The bar with the segno, coda or fine flag set or cleared and its offset removed; other kinds: unchanged.
BarPtr withMarkerFlag(const Bar& bar, MarkerKind kind, bool on);
// The bar with the segno, coda or fine flag set at the given offset.
BarPtr withMarkerAt(const Bar& bar, MarkerKind kind, Offset offset);

EditOutcome placeMarkerAt(const Song& song, int bar, MarkerKind kind);
EditOutcome removeMarker(const Song& song, int bar, MarkerKind kind);

EditOutcome applyMarkerToggleToSelection(const Song& song, const Selection& selection, BarMarker marker);
EditOutcome applyJumpToSelection(const Song& song, const Selection& selection, JumpInstruction jump);
EditOutcome applyRepeatStartToSelection(const Song& song, const Selection& selection);
EditOutcome applyRepeatBothToSelection(const Song& song, const Selection& selection);
EditOutcome applyEndBarlineToSelection(const Song& song, const Selection& selection, Barline barline);

// The end barline of the bar becomes normal; a volta pair it closed goes with its other barline.
EditOutcome handleBarlineDelete(const Song& song, int bar);
EditOutcome deleteSelectedRepeatBars(const Song& song, const Selection& selection);

EditOutcome placeSectionLabel(const Song& song, int bar, const QString& label);
EditOutcome handleSectionDelete(const Song& song, int bar);
EditOutcome setSectionLabelSize(const Song& song, int bar, SectionLabelSize size);

} // namespace cv

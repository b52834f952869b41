/*
 * Moves the bar references in the page state over to the new numbering after bars were inserted or
 * deleted. Bar numbers and references go through the index map, while free texts are looked up by
 * id in the installed song, since an id does not shift with the bars. A new field that names a bar
 * has to be added here, or it would go on pointing at the old index.
 */
#include "page/page_bar_renumbering.h"

#include "model/song.h"
#include "page/page_state.h"

#include <algorithm>

namespace cv {

namespace {

void keepExistingText(std::optional<QString>& id, const Song& song) {
    // An empty id means no text is being edited, hovered or dragged, so there is nothing to look
    // up.
    if (!id) return;
    const auto& texts = song.freeTexts;
    if (std::none_of(texts.begin(), texts.end(), [&](const FreeTextPtr& t) { return t->id == *id; }))
        id.reset();
}

} // namespace

void renumberPageState(PageState& s, const BarIndexMap& map, const Song& installed) {
    s.smileyBars = renumberedBars(s.smileyBars, map);
    s.openChordFields = renumberedRefs(s.openChordFields, map);

    s.barDragAnchorBar = renumberedBar(s.barDragAnchorBar, map);
    s.barDragCurrentBar = renumberedBar(s.barDragCurrentBar, map);
    // The base lists exist only while they are set for a rubber band, so an absent one stays
    // absent instead of becoming an empty list.
    if (s.rubberbandBaseBars) s.rubberbandBaseBars = renumberedBars(*s.rubberbandBaseBars, map);
    if (s.rubberbandBaseRepeatBars)
        s.rubberbandBaseRepeatBars = renumberedBars(*s.rubberbandBaseRepeatBars, map);

    s.lastClickedBar = renumberedBar(s.lastClickedBar, map);
    s.barMarkAnchor = renumberedBar(s.barMarkAnchor, map);
    s.barMarkHead = renumberedBar(s.barMarkHead, map);

    s.hoveredBars = renumberedBars(s.hoveredBars, map);
    s.lastSelectedNote = renumberedRef(s.lastSelectedNote, map);
    s.hoveredNote = renumberedRef(s.hoveredNote, map);
    s.noteNameFlash = renumberedRef(s.noteNameFlash, map);
    s.stepCursor = renumberedRef(s.stepCursor, map);

    keepExistingText(s.editingFreeTextId, installed);
    keepExistingText(s.hoveredFreeTextId, installed);
    keepExistingText(s.draggedFreeTextId, installed);

    s.lastPlacedMarker = renumberedRef(s.lastPlacedMarker, map);
    s.hoveredMarker = renumberedRef(s.hoveredMarker, map);
    s.editingSection = renumberedBar(s.editingSection, map);
    s.hoveredSection = renumberedBar(s.hoveredSection, map);
    s.voltaToolStartBar = renumberedBar(s.voltaToolStartBar, map);
    s.voltaToolEndBar = renumberedBar(s.voltaToolEndBar, map);
    s.refusedVolta.reset(); // the pairs were replaced; the refused one names none of them

    s.followBar = renumberedBarOrNone(s.followBar, map);
}

} // namespace cv

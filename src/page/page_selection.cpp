/*
 * Turns chord requests and presses on the bare page into changes of the document's one selection.
 * The rule functions work on that selection and answer with effects, which apply() then carries
 * out, so the focus, the markers and the engine are not touched by the rules' callers. A press and
 * its click come as a pair: sheetTapDown() may select something and mark the press as consumed,
 * and sheetTap() reads that mark before it clears anything.
 */
#include "page/page_selection.h"

#include "audio/audio_engine.h"
#include "buses/tool_mode_controllers.h"
#include "page/bar_memo.h"
#include "page/bar_view.h"
#include "page/page_context.h"
#include "page/page_free_texts.h"
#include "page/page_geometry.h"
#include "page/page_marks.h"
#include "page/page_note_keys.h"
#include "sheet/interaction/selection_rules.h"

#include <QPointer>

namespace cv {

PageSelection::PageSelection(PageContext& page, NoteEntryState& entry)
    : QObject(&page), page_(page), entry_(entry) {}

// A tab without a note edit controller counts as not in the mode.
bool PageSelection::noteEditMode() const {
    const NoteEditModeController* mode = page_.inputs().noteEditMode;
    return mode && mode->active();
}

void PageSelection::request(ChordRef ref, SelectionMode mode) {
    apply(handleSelectionRequest(page_.document().selection(), *page_.song(), ref, mode, noteEditMode()));
}

void PageSelection::clear() {
    apply(clearSelection(page_.document().selection()));
}

// The step starts at the chord passed in, not at the current selection. With no target in that
// direction nothing is applied and the selection stays as it was.
void PageSelection::arrow(ChordRef from, bool backwards) {
    if (const auto to = chordArrowTarget(*page_.song(), from, backwards))
        apply(setSingleSelection(page_.document().selection(), *to, noteEditMode()));
}

void PageSelection::verticalArrow(ChordRef from, bool up) {
    if (const auto to = chordVerticalArrowTarget(*page_.song(), from, up))
        apply(setSingleSelection(page_.document().selection(), *to, noteEditMode()));
}

void PageSelection::apply(const SelectionEffects& e) {
    if (e.dropStepCursor) entry_.stepCursor.reset();
    if (e.dropLastPlacedMarker) page_.marks().state().lastPlacedMarker.reset();
    // Ending note edit mode drops its note and step cursor through the mode's own listener.
    if (e.endNoteEditMode && page_.inputs().noteEditMode) page_.inputs().noteEditMode->cancel();
    // Publishing chords announces a change even when changed is false, and the signal goes out
    // before the flag and the engine are updated.
    if (e.changed || e.publishChords) {
        emit page_.document().selectionChanged(); // the next build hands the bars the new state
        if (e.publishChords) publish();
    }
    if (e.focusSheet) page_.focusSheet();
}

void PageSelection::publish() {
    const PageSheetInputs& in = page_.inputs();
    const Selection& s = page_.document().selection();
    if (in.barsSelected) in.barsSelected->setValue(!s.bars.isEmpty());
    if (AudioEngine* engine = in.audioEngine) {
        const PlaybackSelection p = playbackSelectionOf(*page_.song(), s, page_.document().currentBar());
        engine->setStartBeat(p.startBeat);
        // Without a loop the call is still made with both ends empty, since skipping it would
        // leave the range of an earlier selection set.
        if (p.loop) {
            engine->setLoopRange(p.loop->first, p.loop->second);
        } else {
            engine->setLoopRange(std::nullopt, std::nullopt);
        }
    }
}

void PageSelection::sheetTapDown(QPointF p, bool secondPress) {
    const SectionModeController* section = page_.inputs().sectionMode;
    // While a section label waits for its bar, the section tool's layer takes the press.
    if (section && section->state() == SectionModeState::placing) return;
    const PageGeometry g = page_.geometry();
    if (secondPress && !g.isWdhBarlineDoubleTapZone(p)) return;
    SheetPointHit hit;
    hit.bar = g.barIdxAt(p, 17);
    hit.bar37 = g.barIdxAt(p, 37);
    // The strip and edge tests need a bar index, so without a hit at 17 they keep their defaults;
    // the lookup at 37 is passed on either way.
    if (hit.bar) {
        hit.inBracketStrip = g.isInBracketYZone(*hit.bar, p);
        hit.onRightEdge = g.isOnRightEdge(*hit.bar, p);
        hit.onLeftEdge = g.isOnLeftEdge(*hit.bar, p);
    }
    const Song& song = *page_.song();
    const SheetTapDown d =
        secondPress ? decideSheetDoubleTapDown(song, hit) : decideSheetTapDown(song, hit, false);
    Selection& s = page_.document().selection();
    const bool nem = noteEditMode();
    switch (d.kind) {
    case SheetTapDown::Kind::selectVolta: {
        // The barline goes before the volta is set, and both answers are merged so that apply()
        // runs once and signals at most one change.
        SelectionEffects e = setSelectedBarline(s, std::nullopt, nem);
        e |= setSelectedVolta(s, d.volta, nem);
        apply(e);
        break;
    }
    case SheetTapDown::Kind::selectBarline: {
        SelectionEffects e = setSelectedVolta(s, nullptr, nem);
        e |= setSelectedBarline(s, d.bar, nem);
        apply(e);
        break;
    }
    case SheetTapDown::Kind::placeSectionLabel:
    case SheetTapDown::Kind::none:
        break;
    }
    if (d.consumed) tapConsumed_ = true;
}

void PageSelection::sheetTap() {
    // The mark lasts for one click: it is reset here, so the next click on bare page clears again.
    if (tapConsumed_) {
        tapConsumed_ = false;
        return;
    }
    // A free text being edited takes the click for its own commit.
    if (page_.freeTexts().editing()) {
        page_.freeTexts().commitEdit();
        return;
    }
    Selection& s = page_.document().selection();
    const bool nem = noteEditMode();
    SelectionEffects e = clearSelection(s);
    e |= setSelectedVolta(s, nullptr, nem);
    e |= setSelectedBarline(s, std::nullopt, nem);
    e |= setSelectedSection(s, std::nullopt, nem);
    // These two fields are reset directly, with no rule to report it, so changed has to be raised
    // by hand or the page would not be rebuilt.
    if (s.freeTextId || s.marker) {
        s.freeTextId.reset();
        s.marker.reset();
        e.changed = true;
    }
    e.focusSheet = true;
    apply(e);
}

// Only the changed flag is acted on here: nothing is published and the focus stays where it is.
void PageSelection::songInstalled() {
    const SelectionEffects e = dropGoneSingleItems(page_.document().selection(), *page_.song());
    if (e.changed) emit page_.document().selectionChanged();
}

} // namespace cv

/*
 * Carries what the bars report into the page. Song edits follow one path: a free function works
 * out an outcome from the song in force and the page applies it, so no handler here changes the
 * song itself. Other reports go straight to the registry, the note taps, the selection, the
 * intents or the type-ahead. A chord resize is the one thing with state of its own, resizeDrag_,
 * which has to be begun before and ended after the length changes that share it.
 */
#include "page/page_bar_host.h"

#include "audio/audio_engine.h"
#include "buses/noten_ablage.h"
#include "page/page_bar_registry.h"
#include "page/page_context.h"
#include "page/page_dialogs.h"
#include "page/page_intents.h"
#include "page/page_note_keys.h"
#include "page/page_note_taps.h"
#include "page/page_selection.h"
#include "page/page_type_ahead.h"
#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/chord_ops.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/edit/commit_ops.h"
#include "sheet/edit/note_ops.h"
#include "sheet/engrave/note_values.h"

#include <QGuiApplication>

namespace cv {

// The registry, note taps, note keys and dialogs are plain references with no null state, so
// handlers test page_ before using them. The selection, intents and type-ahead are guarded
// pointers that can be tested on their own.
PageBarHost::PageBarHost(PageContext& page, BarHostParts parts)
    : page_(&page), registry_(parts.registry), noteTaps_(parts.noteTaps), noteKeys_(parts.noteKeys),
      dialogs_(parts.dialogs), selection_(&parts.selection), intents_(&parts.intents),
      typeAhead_(&parts.typeAhead) {}

void PageBarHost::updateBar(int bar, BarPtr newBar) {
    if (!page_) return;
    UpdateBarContext context{.chordResizing = resizeDrag_.active,
                             .celebratedBars = intents_->chordTyping().smileyBars};
    // The cv:: prefix is needed: inside this method the plain name would find the member and hide
    // the free function. The same holds for the other handlers that share a name with their edit.
    page_->applyOutcome(cv::updateBar(*page_->song(), bar, newBar, context));
}

void PageBarHost::registerBar(int bar, QObject* view) {
    if (page_) registry_.registerBar(bar, view);
}

void PageBarHost::unregisterBar(int bar, QObject* view) {
    if (page_) registry_.unregisterBar(bar, view);
}

void PageBarHost::addManualNote(int bar, const Note& note) {
    if (!page_) return;
    const NoteEditModeController* mode = page_->inputs().noteEditMode;
    // A page without a note edit controller counts as not being in note edit mode.
    const bool noteEdit = mode && mode->active();
    page_->applyOutcome(cv::addManualNote(*page_->song(), bar, note, noteEdit));
}

void PageBarHost::removeManualNoteAt(int bar, double beat) {
    if (!page_) return;
    page_->applyOutcome(cv::removeManualNoteAt(
        *page_->song(), bar, beat, [](const QList<Note>& notes, double length, double at, double unit) {
            std::optional<RestPiece> piece;
            if (const auto p = restPieceAt(notes, length, at, unit)) piece = RestPiece{p->start, p->length};
            return piece;
        }));
}

void PageBarHost::toggleTieAt(int bar, double beat) {
    if (page_) page_->applyOutcome(cv::toggleTieAt(*page_->song(), bar, beat));
}

void PageBarHost::noteTap(int bar, int note) {
    if (page_) noteTaps_.noteTap(bar, note);
}

void PageBarHost::noteDoubleTap(int bar, int note) {
    if (page_) noteTaps_.noteDoubleTap(bar, note);
}

void PageBarHost::autoNoteDoubleTap(int bar, double beat, int step) {
    if (page_) noteTaps_.autoNoteDoubleTap(bar, beat, step);
}

void PageBarHost::staffHover(int bar, bool hovered) {
    if (!page_) return;
    // The step-cursor glyph hides over bars; its visibility is the note-entry layer's.
    if (hovered) {
        // Hovered bars are kept as a set, so the enter of one bar may arrive before the leave of
        // another: entering 5 while 4 is still in gives 4 and 5, then 5 alone.
        noteTaps_.hover().hoveredBars.insert(bar);
    } else {
        noteTaps_.hover().hoveredBars.remove(bar);
    }
    // Must follow the change above, so that the glyph is updated from the new set of hovered bars.
    noteKeys_.updateGlyph();
}

void PageBarHost::noteHover(int bar, std::optional<int> note) {
    if (page_) noteTaps_.noteHover(bar, note);
}

void PageBarHost::pitchHover(std::optional<int> pitch) {
    // Sounds only while Command is held, with the engine of the active tab.
    if (!page_ || !pitch || !page_->inputs().audioEngine) return;
    // Qt reports the Command key as ControlModifier on macOS. The keyboard is queried at this
    // moment because the hover report carries no modifiers.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)
        page_->inputs().audioEngine->previewNote(*pitch);
}

void PageBarHost::beatAnchors(int bar, const QList<BeatAnchor>& anchors) {
    if (page_) registry_.handleBeatAnchors(bar, anchors);
}

void PageBarHost::chordTab(int bar, int chord, bool backwards) {
    if (page_) page_->applyOutcome(cv::chordTab(*page_->song(), bar, chord, backwards));
}

void PageBarHost::chordArrow(int bar, int chord, bool left) {
    if (selection_) selection_->arrow({bar, chord}, left);
}

void PageBarHost::chordVerticalArrow(int bar, int chord, bool up) {
    if (selection_) selection_->verticalArrow({bar, chord}, up);
}

void PageBarHost::preExtensionCycle(int bar, int chord) {
    if (page_) page_->applyOutcome(cycleChordPreExtension(*page_->song(), bar, chord));
}

void PageBarHost::preExtensionChange(int bar, int chord, double wholeNotes) {
    // The running drag goes along with the song, so this edit and chordResizeCrossBar work on the
    // same resizeDrag_ that chordResizing begins and ends.
    if (page_)
        page_->applyOutcome(changeChordPreExtension(*page_->song(), resizeDrag_, bar, chord, wholeNotes));
}

void PageBarHost::chordResizing(bool running) {
    if (!page_) return;
    if (running) {
        // A repeated start is ignored, so the state taken from the document when the drag began is
        // not overwritten halfway through.
        if (!resizeDrag_.active) beginChordResize(page_->document(), resizeDrag_);
    } else if (resizeDrag_.active) {
        // An end without a running drag does nothing. The whole drag is closed by this one
        // outcome.
        page_->applyOutcome(endChordResize(*page_->song(), resizeDrag_));
    }
}

void PageBarHost::chordSplit(int bar, int chord, double beat) {
    if (!page_) return;
    const EditOutcome o = splitChord(*page_->song(), bar, chord, beat);
    // A cut that leaves the song unchanged keeps the cut mode on, so the user can try again at
    // another beat.
    page_->applyOutcome(o);
    // One cut, then the scissors are put away.
    if (o.changesSong() && page_->inputs().cutMode) page_->inputs().cutMode->deactivate();
}

void PageBarHost::chordResizeCrossBar(int bar, int chord, double length) {
    if (page_) page_->applyOutcome(resizeChordCrossBar(*page_->song(), resizeDrag_, bar, chord, length));
}

void PageBarHost::selectionRequest(int bar, int chord, SelectionMode mode) {
    if (selection_) selection_->request({bar, chord}, mode);
}

void PageBarHost::clearSelection() {
    if (selection_) selection_->clear();
}

void PageBarHost::chordAction(int bar, int chord, ChordAction action) {
    // Without a clipboard every chord action is dropped, including those that may not need one,
    // because the handler takes it by reference.
    if (!page_ || !page_->inputs().clipboard) return;
    page_->applyOutcome(handleChordAction(*page_->song(), page_->document().selection(), bar, chord, action,
                                          *page_->inputs().clipboard, registry_.chordMenuDelegates()));
}

void PageBarHost::ownNotesHelp(std::function<void()> removeNotes) {
    if (page_) dialogs_.openOwnNotesHelp(std::move(removeNotes));
}

void PageBarHost::pasteIntoSlot(int bar, double start, double length) {
    if (!page_ || !page_->inputs().clipboard) return;
    page_->applyOutcome(pasteIntoEmptySlot(*page_->song(), page_->document().selection(), bar, start, length,
                                           *page_->inputs().clipboard, registry_.chordMenuDelegates()));
}

void PageBarHost::registerChord(int bar, int chord, QObject* view) {
    if (page_) registry_.registerChordField({bar, chord}, view);
}

void PageBarHost::unregisterChord(int bar, int chord, QObject* view) {
    if (page_) registry_.unregisterChordField({bar, chord}, view);
}

void PageBarHost::chordEditingChanged(int bar, int chord, bool editing) {
    // Depends on the intents alone, not on page_, so it works for as long as that part lives.
    if (intents_) intents_->chordEditingChanged({bar, chord}, editing);
}

void PageBarHost::chordFieldAwaited(int bar, double startBeat) {
    if (typeAhead_) typeAhead_->await({bar, startBeat});
}

void PageBarHost::chordFieldOpened(int bar, double startBeat) {
    if (typeAhead_) typeAhead_->opened({bar, startBeat});
}

} // namespace cv

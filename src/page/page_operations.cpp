// The page operations the bars of a line reach through their callbacks: each computes a new song
// from the current one (or changes the page's own registries) and commits through the document.

#include "audio/audio_engine.h"
#include "buses/noten_ablage.h"
#include "page/page_intents.h"
#include "page/page_keys.h"
#include "page/page_note_keys.h"
#include "page/page_note_taps.h"
#include "page/page_selection.h"
#include "page/page_sheet.h"
#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/chord_ops.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/edit/commit_ops.h"
#include "sheet/edit/note_ops.h"
#include "sheet/engrave/note_values.h"

#include <QGuiApplication>

namespace cv {

// The document takes the outcome first, so that the follow-up in onOutcomeApplied works on the
// state after the edit.
void PageSheet::applyOutcome(const EditOutcome& outcome) {
    document_->apply(outcome);
    onOutcomeApplied(outcome);
}

// Builds the callbacks that chord menu operations use to reach the page. The ones that need the
// page hold a guarded pointer to it; the others are plain functions working on the song they are
// handed.
ChordMenuDelegates PageSheet::chordMenuDelegates() {
    QPointer<PageSheet> self(this);
    // A chord turned into a text box stands where a text linked to its beat stands by default.
    const LinkedTextPlacement place = [self](int bar, double beat) -> std::optional<Offset> {
        // No position comes back when the page is gone or its geometry has no default place for
        // that beat, so a caller has to cope with an empty result.
        if (!self) return std::nullopt;
        const auto at = self->geometry().linkedTextDefault(bar, beat);
        return at ? std::optional(Offset{at->x(), at->y()}) : std::nullopt;
    };
    ChordMenuDelegates d;
    d.barAction = [self, place](const Song& song, const Selection& selection, ChordAction action) {
        // The clipboard is read when the action runs, not when the delegates are made, so a later
        // copy is seen. A missing page or clipboard gives an empty list.
        const QList<BarPtr> clipboard =
            self && self->inputs_.clipboard ? self->inputs_.clipboard->takte() : QList<BarPtr>();
        return handleBarAction(song, selection, action, clipboard, place);
    };
    d.hideAndMakeTextblocks = [place](const Song& song, const QList<ChordRef>& refs) {
        return hideAndMakeTextblocks(song, refs, place);
    };
    d.clearManualNotes = clearManualNotesForBars;
    d.modeAction = applyModeAction;
    d.pasteBarsOverwrite = pasteBarsOverwrite;
    return d;
}

BarPageHandlers PageSheet::barPageHandlers() {
    QPointer<PageSheet> self(this);
    // Each handler acts only while the page exists: a bar item may outlive a page being torn down.
    const auto edit = [self](auto op) {
        return [self, op](auto... args) {
            if (self) self->applyOutcome(op(*self->song(), args...));
        };
    };
    BarPageHandlers h;
    h.updateBar = [self](int bar, BarPtr newBar) {
        if (!self) return;
        // The operation sees only the song and the bar, so the page's running resize drag and its
        // celebrated bars are handed over with them.
        UpdateBarContext context{.chordResizing = self->resizeDrag_.active,
                                 .celebratedBars = self->state_.smileyBars};
        self->applyOutcome(updateBar(*self->song(), bar, newBar, context));
    };
    h.registerBar = [self](int bar, QObject* view) {
        if (self) self->registerBar(bar, view);
    };
    h.unregisterBar = [self](int bar, QObject* view) {
        if (self) self->unregisterBar(bar, view);
    };
    h.addManualNote = [self](int bar, const Note& note) {
        if (!self) return;
        // The mode is asked at the time of the click. A page without a mode controller counts as
        // not editing notes.
        const bool noteEdit = self->inputs_.noteEditMode && self->inputs_.noteEditMode->active();
        self->applyOutcome(addManualNote(*self->song(), bar, note, noteEdit));
    };
    // The operation takes its rest lookup as a function. The lambda passes the question on to
    // restPieceAt and copies start and length into the type the operation expects; no rest at the
    // beat stays an empty result.
    h.removeManualNoteAt = edit([](const Song& song, int bar, double beat) {
        return removeManualNoteAt(song, bar, beat,
                                  [](const QList<Note>& notes, double length, double at, double unit) {
                                      std::optional<RestPiece> piece;
                                      if (const auto p = restPieceAt(notes, length, at, unit))
                                          piece = RestPiece{p->start, p->length};
                                      return piece;
                                  });
    });
    h.toggleTieAt = edit([](const Song& song, int bar, double beat) { return toggleTieAt(song, bar, beat); });
    h.beatAnchors = [self](int bar, const QList<BeatAnchor>& anchors) {
        if (self) self->handleBeatAnchors(bar, anchors);
    };
    h.staffHover = [self](int bar, bool hovered) {
        if (!self) return;
        // The step-cursor glyph hides over bars; its visibility is the note-entry layer's.
        if (hovered) {
            // A set rather than a single bar, so the order of enter and leave does not matter:
            // entering bar 5 before leaving bar 4 gives {4, 5} and then {5}, and the hover of bar
            // 5 is not lost.
            self->state_.hoveredBars.insert(bar);
        } else {
            self->state_.hoveredBars.remove(bar);
        }
        // The glyph depends on the set, so it is updated after the change.
        self->noteKeys_->updateGlyph();
    };
    h.noteHover = [self](int bar, std::optional<int> note) {
        if (self) self->noteTaps_->noteHover(bar, note);
    };
    h.noteTap = [self](int bar, int note) {
        if (self) self->noteTaps_->noteTap(bar, note);
    };
    h.noteDoubleTap = [self](int bar, int note) {
        if (self) self->noteTaps_->noteDoubleTap(bar, note);
    };
    h.autoNoteDoubleTap = [self](int bar, double beat, int step) {
        if (self) self->noteTaps_->autoNoteDoubleTap(bar, beat, step);
    };
    h.pitchHover = [self](std::optional<int> pitch) {
        // Sounds only while Command is held, with the engine of the active tab.
        if (!self || !pitch || !self->inputs_.audioEngine) return;
        // Qt reports the Command key as ControlModifier on macOS. The query asks for the keys held
        // right now, not those of the last event handled.
        if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)
            self->inputs_.audioEngine->previewNote(*pitch);
    };
    h.chordTab =
        edit([](const Song& song, int bar, int slot, bool back) { return chordTab(song, bar, slot, back); });
    h.preExtensionCycle =
        edit([](const Song& song, int bar, int slot) { return cycleChordPreExtension(song, bar, slot); });
    // The drag state is passed along with the edit, as in the cross-bar resize below, so both work
    // on the drag that chordResizing opens and closes.
    h.preExtensionChange = [self](int bar, int slot, double value) {
        if (self)
            self->applyOutcome(changeChordPreExtension(*self->song(), self->resizeDrag_, bar, slot, value));
    };
    // Repeated reports are harmless to the drag: a second start while one is active does not begin
    // it again, and an end without an active drag applies nothing.
    h.chordResizing = [self](bool running) {
        if (!self) return;
        if (running) {
            if (!self->resizeDrag_.active) beginChordResize(*self->document_, self->resizeDrag_);
        } else if (self->resizeDrag_.active) {
            self->applyOutcome(endChordResize(*self->song(), self->resizeDrag_));
        }
    };
    h.chordSplit = [self](int bar, int slot, double beat) {
        if (!self) return;
        // The outcome is kept in a variable because it is needed twice: to apply it, and to see
        // whether the song changed. A split that changes nothing leaves cut mode on for another
        // try.
        const EditOutcome o = splitChord(*self->song(), bar, slot, beat);
        self->applyOutcome(o);
        // One cut, then the scissors are put away.
        if (o.changesSong() && self->inputs_.cutMode) self->inputs_.cutMode->deactivate();
    };
    h.chordResizeCrossBar = [self](int bar, int slot, double length) {
        if (self)
            self->applyOutcome(resizeChordCrossBar(*self->song(), self->resizeDrag_, bar, slot, length));
    };
    h.chordAction = [self](int bar, int slot, ChordAction action) {
        // Chord actions and pasting into a slot both work on the clipboard itself, so without one
        // they do nothing at all, whatever the action.
        if (!self || !self->inputs_.clipboard) return;
        self->applyOutcome(handleChordAction(*self->song(), self->document_->selection(), bar, slot, action,
                                             *self->inputs_.clipboard, self->chordMenuDelegates()));
    };
    h.pasteIntoSlot = [self](int bar, double start, double length) {
        if (!self || !self->inputs_.clipboard) return;
        self->applyOutcome(pasteIntoEmptySlot(*self->song(), self->document_->selection(), bar, start, length,
                                              *self->inputs_.clipboard, self->chordMenuDelegates()));
    };
    h.registerChord = [self](int bar, int slot, QObject* view) {
        // Bar and slot together form the key under which the chord's view is registered, and the
        // same pair has to be given to take it out again.
        if (self) self->registerChordField({bar, slot}, view);
    };
    h.unregisterChord = [self](int bar, int slot, QObject* view) {
        if (self) self->unregisterChordField({bar, slot}, view);
    };
    // The other parts add to the same struct, after the handlers above are set. A part that
    // assigned one of those members would replace the handler made here.
    selection_->addHandlers(h);
    intents_->addHandlers(h);
    keys_->addHandlers(h);
    return h;
}

} // namespace cv

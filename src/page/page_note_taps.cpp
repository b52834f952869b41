/*
 * Turns clicks and hovers on notes into selections, placed notes and note names flashed on the
 * sheet. Taps check the note against the current song and pass through selectNote, which changes
 * the selection by an applied outcome and clears the step cursor in the entry state shared with
 * the note keys. Placing a note resolves its pitch from the staff step before the outcome is
 * applied. Every flash goes through flashNoteName, which ignores notes that are not valid.
 */
#include "page/page_note_taps.h"

#include "audio/audio_engine.h"
#include "model/bar_rules.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "page/page_context.h"
#include "page/page_note_keys.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/note_ops.h"
#include "sheet/interaction/note_names.h"
#include "sheet/interaction/selection_rules.h"

#include <cmath>

namespace cv {

bool PageNoteTaps::noteEditMode() const {
    const NoteEditModeController* c = page_.inputs().noteEditMode;
    return c && c->active();
}

// The bar is checked before it is indexed, and notes of a hidden bar count as invalid.
bool PageNoteTaps::validNote(int bar, int note) const {
    const Song& s = *page_.song();
    return validBar(s.bars, bar) && !s.bars[bar]->hidden && note >= 0 && note < s.bars[bar]->notes.size();
}

void PageNoteTaps::selectNote(int bar, int note) {
    const NoteRef ref{bar, note};
    // Tapping the selected note again changes nothing: its name does not flash anew and the step
    // cursor stays as it is.
    if (page_.document().selection().note == ref) return;
    SelectionEffects effects;
    EditOutcome o;
    o.selection = [ref, &effects](Selection& s, const Song&) { effects = setSelectedNote(s, ref, true); };
    page_.applyOutcome(o);
    // A selected note parks the step cursor's glyph.
    entry_.stepCursor.reset();
    if (noteEditMode()) entry_.kompassParked = true;
    entry_.lastSelectedNote = ref;
    page_.markNeedsBuild();
    page_.focusSheet();
    flashNoteName(bar, note);
}

void PageNoteTaps::noteTap(int bar, int note) {
    if (!noteEditMode() || !validNote(bar, note)) return;
    selectNote(bar, note);
}

void PageNoteTaps::noteDoubleTap(int bar, int note) {
    if (!validNote(bar, note) || noteEditMode() || !page_.inputs().noteEditMode) return;
    // The mode goes on before the selection, because selectNote parks the glyph only while the
    // mode is active.
    page_.inputs().noteEditMode->activate();
    selectNote(bar, note);
    emit page_.noticeRequested(EditRefusal{.messageId = QStringLiteral("kompassStatusHint"),
                                           .style = EditRefusal::Style::statusMessage});
    page_.focusSheet();
}

std::optional<int> PageNoteTaps::pendingAccidental(int bar, int step, double beat) const {
    return pendingAccidentalAt(entry_.cursorAccidental, bar, step, beat);
}

int PageNoteTaps::resolvePlacedPitch(int bar, int step, double beat) const {
    return cv::resolvePlacedPitch(*page_.song(), bar, step, beat,
                                  page_.settingsNow().accidentalDisplayMode ==
                                      AccidentalDisplayMode::keyBased,
                                  entry_.cursorAccidental);
}

void PageNoteTaps::autoNoteDoubleTap(int bar, double beat, int step) {
    if (!validBar(page_.song()->bars, bar)) return;
    if (!noteEditMode() && page_.inputs().noteEditMode) page_.inputs().noteEditMode->activate();
    Note n;
    n.startBeat = beat;
    n.lengthBeats = page_.settingsNow().activeNoteValue;
    // Pitch and forced accidental are taken for the same bar, step and beat, so a pending
    // accidental there counts for both.
    n.pitchMidi = resolvePlacedPitch(bar, step, beat);
    n.forcedAcc = pendingAccidental(bar, step, beat);
    page_.applyOutcome(addManualNote(*page_.song(), bar, n, noteEditMode()));
    emit page_.noticeRequested(EditRefusal{.messageId = QStringLiteral("kompassStatusHint"),
                                           .style = EditRefusal::Style::statusMessage});
    page_.focusSheet();
}

// Leaving a note clears only the hover; the name flashed last stays in the state.
void PageNoteTaps::noteHover(int bar, std::optional<int> note) {
    hover_.hoveredNote = note ? std::optional(NoteRef{bar, *note}) : std::nullopt;
    if (note) flashNoteName(bar, *note);
}

void PageNoteTaps::flashNoteName(int bar, int note) {
    if (!validNote(bar, note)) return;
    const Note& n = page_.song()->bars[bar]->notes[note];
    const QString name = noteDisplayName(*page_.song(), bar, n, page_.settingsNow().accidentalDisplayMode);
    if (name.isEmpty()) return;
    // The number tells two flashes of the same note apart: bar, beat and name are equal, but the
    // first carries 1 and the second 2.
    ++hover_.noteNameFlashGeneration;
    hover_.noteNameFlash = NoteNameFlashAt{bar, n.startBeat, name, hover_.noteNameFlashGeneration};
    page_.markNeedsBuild();
}

void PageNoteTaps::onOutcome(const EditOutcome& outcome) {
    if (const AuditionPitch* a = outcome.effect<AuditionPitch>()) {
        // Without an engine the note stays silent, but its name still flashes below.
        if (AudioEngine* engine = page_.inputs().audioEngine) engine->previewNote(a->pitch);
    }
    if (const FlashNoteName* f = outcome.effect<FlashNoteName>()) flashNoteName(f->note.bar, f->note.note);
}

void PageNoteTaps::renumberBars(const BarIndexMap& map) {
    hover_.hoveredBars = renumberedBars(hover_.hoveredBars, map);
    hover_.hoveredNote = renumberedRef(hover_.hoveredNote, map);
    hover_.noteNameFlash = renumberedRef(hover_.noteNameFlash, map);
}

} // namespace cv

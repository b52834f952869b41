/*
 * Handles taps, double taps and hovering on notes and on empty staff places. Taps on existing
 * notes end in select, while a double tap on an empty place builds a new note and hands it to the
 * page as an edit outcome. Note edit mode decides which gestures count, and the step cursor in the
 * page state can supply an accidental for the note being placed. Outcomes come back through
 * onOutcome, which plays the pitch or flashes the note's name.
 */
#include "sheet/view/page_note_taps.h"

#include "audio/audio_engine.h"
#include "model/bar_rules.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/note_ops.h"
#include "sheet/interaction/note_names.h"
#include "sheet/interaction/selection_rules.h"
#include "sheet/view/page_sheet.h"

#include <cmath>

namespace cv {

namespace {

constexpr int kMaxNoteStep = 12;

} // namespace

bool PageNoteTaps::noteEditMode() const {
    const NoteEditModeController* c = page_.inputs().noteEditMode;
    return c && c->active();
}

// Indices are checked against the song as it is now. Notes of a hidden bar count as invalid, and
// the bar must pass validBar before it is indexed.
bool PageNoteTaps::validNote(int bar, int note) const {
    const Song& s = *page_.song();
    return validBar(s.bars, bar) && !s.bars[bar]->hidden && note >= 0 && note < s.bars[bar]->notes.size();
}

void PageNoteTaps::select(int bar, int note) {
    const NoteRef ref{bar, note};
    // Selecting the same note again stops here, so the step cursor is not reset and the name does
    // not flash a second time.
    if (page_.document().selection().note == ref) return;
    SelectionEffects effects;
    EditOutcome o;
    o.selection = [ref, &effects](Selection& s, const Song&) { effects = setSelectedNote(s, ref, true); };
    page_.applyOutcome(o);
    // A selected note parks the step cursor's glyph.
    PageState& st = page_.state();
    st.stepCursor.reset();
    if (noteEditMode()) st.kompassParked = true;
    st.lastSelectedNote = ref;
    page_.markNeedsBuild();
    page_.focusSheet();
    flashNoteName(bar, note);
}

void PageNoteTaps::noteTap(int bar, int note) {
    if (!noteEditMode() || !validNote(bar, note)) return;
    select(bar, note);
}

// A double tap is the way into note edit mode, so it does nothing when the mode is already on or
// has no controller. The mode is activated before select because select parks the step cursor only
// while the mode is active.
void PageNoteTaps::noteDoubleTap(int bar, int note) {
    if (!validNote(bar, note) || noteEditMode() || !page_.inputs().noteEditMode) return;
    page_.inputs().noteEditMode->activate();
    select(bar, note);
    emit page_.noticeRequested(EditRefusal{.messageId = QStringLiteral("kompassStatusHint"),
                                           .style = EditRefusal::Style::statusMessage});
    page_.focusSheet();
}

// The accidental applies only to the exact place where the step cursor stands: same bar, same
// step, and a beat within 1e-4, which absorbs floating-point error.
std::optional<int> PageNoteTaps::pendingAccidental(int bar, int step, double beat) const {
    const PageState& st = page_.state();
    if (!st.stepCursor || !st.cursorAccidental) return std::nullopt;
    if (st.stepCursor->bar != bar || st.stepCursor->step != step ||
        std::abs(st.stepCursor->beat - beat) > 1e-4)
        return std::nullopt;
    return st.cursorAccidental;
}

// A pending accidental wins and is added to the natural pitch of the staff step. Otherwise the
// chord sounding at the beat and, in key-based display, the key signature decide the pitch.
int PageNoteTaps::resolvePlacedPitch(int bar, int step, double beat) const {
    const Song& s = *page_.song();
    const int clef = s.clef == Clef::bass ? kBassClefStepOffset : 0;
    // Steps outside -10 to 12 are pulled to the nearer end, so 15 becomes 12. This happens before
    // the cursor comparison, which therefore sees the limited step.
    step = std::clamp(step, -10, kMaxNoteStep);
    if (const std::optional<int> acc = pendingAccidental(bar, step, beat))
        return midiFromStaffStep(step, clef) + *acc;
    const ChordBar* chord = nullptr;
    if (validBar(s.bars, bar)) {
        for (const ChordBar& c : s.bars[bar]->chordBars) {
            // Both ends are shifted down by the tolerance so that neighbouring chords do not
            // overlap. With a chord from beat 0 of length 2 and another from beat 2, beat 1.99995
            // already belongs to the second.
            if (c.startBeat - 1e-4 <= beat && beat < c.startBeat + c.lengthBeats - 1e-4) {
                // A no-chord entry still ends the search but leaves the pointer null, so the pitch
                // is resolved without chord tones.
                if (!c.isNoChord()) chord = &c;
                break;
            }
        }
    }
    const bool keyBased = page_.settingsNow().accidentalDisplayMode == AccidentalDisplayMode::keyBased;
    return pitchForStaffStepInChord(step, chord ? ChordTones::tones(chord->chord) : std::nullopt, clef,
                                    keyBased ? s.keySigFlats : 0, keyBased ? s.keySigSharps : 0,
                                    chord ? ChordTones::preferFlat(chord->chord) : true)
        .pitch;
}

void PageNoteTaps::autoNoteDoubleTap(int bar, double beat, int step) {
    if (!validBar(page_.song()->bars, bar)) return;
    if (!noteEditMode() && page_.inputs().noteEditMode) page_.inputs().noteEditMode->activate();
    Note n;
    n.startBeat = beat;
    n.lengthBeats = page_.settingsNow().activeNoteValue;
    n.pitchMidi = resolvePlacedPitch(bar, step, beat);
    // The step is limited here as in resolvePlacedPitch, so that the forced accidental and the
    // pitch come from the same cursor match.
    n.forcedAcc = pendingAccidental(bar, std::clamp(step, -10, kMaxNoteStep), beat);
    page_.applyOutcome(addManualNote(*page_.song(), bar, n, noteEditMode()));
    emit page_.noticeRequested(EditRefusal{.messageId = QStringLiteral("kompassStatusHint"),
                                           .style = EditRefusal::Style::statusMessage});
    page_.focusSheet();
}

void PageNoteTaps::noteHover(int bar, std::optional<int> note) {
    page_.state().hoveredNote = note ? std::optional(NoteRef{bar, *note}) : std::nullopt;
    if (note) flashNoteName(bar, *note);
}

void PageNoteTaps::flashNoteName(int bar, int note) {
    if (!validNote(bar, note)) return;
    const Note& n = page_.song()->bars[bar]->notes[note];
    const QString name = noteDisplayName(*page_.song(), bar, n, page_.settingsNow().accidentalDisplayMode);
    if (name.isEmpty()) return;
    PageState& st = page_.state();
    // The counter rises with each flash, so flashing the same note twice in a row still gives two
    // different values.
    ++st.noteNameFlashGeneration;
    st.noteNameFlash = NoteNameFlashAt{bar, n.startBeat, name, st.noteNameFlashGeneration};
    page_.markNeedsBuild();
}

void PageNoteTaps::onOutcome(const EditOutcome& outcome) {
    if (const AuditionPitch* a = outcome.effect<AuditionPitch>()) {
        if (AudioEngine* engine = page_.inputs().audioEngine) engine->previewNote(a->pitch);
    }
    if (const FlashNoteName* f = outcome.effect<FlashNoteName>()) flashNoteName(f->note.bar, f->note.note);
}

} // namespace cv

/*
 * Turns keys from the MIDI input into notes of the page's song, in two ways. In step time a key is
 * written at once at the step cursor, which then moves on. In a recording a key press is only held
 * with its beat, and the note is placed at its release or, for keys still down, when the take
 * ends. setInputs claims the controller's callbacks for this page, and engine positions noted
 * during playback supply the order and end beat that the placing needs.
 */
#include "page/page_midi_entry.h"

#include "audio/audio_engine.h"
#include "buses/status_overlay_controller.h"
#include "buses/tool_mode_controllers.h"
#include "i18n/cv_strings.h"
#include "model/bar_rules.h"
#include "model/pitch.h"
#include "model/song_geometry.h"
#include "page/page_context.h"
#include "page/page_intents.h"
#include "page/page_note_keys.h"
#include "page/page_note_taps.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/commit_ops.h"
#include "sheet/edit/note_ops.h"
#include "sheet/interaction/midi_note_entry.h"
#include "sheet/interaction/playback_follow.h"

#include <QVariant>
#include <algorithm>
#include <chrono>

namespace cv {

namespace {

// The page whose callbacks the MIDI input holds.
constexpr const char* kOwner = "cvMidiEntryPage";

} // namespace

PageMidiEntry::PageMidiEntry(PageContext& page, PageIntents& intents, PageNoteKeys& noteKeys)
    : QObject(&page), page_(page), noteKeys_(noteKeys), intents_(intents) {}

PageMidiEntry::~PageMidiEntry() {
    // Drops the connections and gives the callbacks back, if this page still holds them.
    setInputs(nullptr, nullptr);
}

void PageMidiEntry::setInputs(MidiInputController* midi, AudioEngine* engine) {
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    // Example: page B has claimed the same controller after page A. When A lets go, the owner
    // property names B, so A leaves B's callbacks in place.
    if (midi_ && midi_ != midi && midi_->property(kOwner).value<QObject*>() == this) {
        // The callbacks belong to whichever page is active; this one steps back unless another
        // page took them over already.
        midi_->setProperty(kOwner, QVariant::fromValue<QObject*>(nullptr));
        midi_->onStepNote = nullptr;
        midi_->onRecordNoteOn = nullptr;
        midi_->onRecordNoteOff = nullptr;
    }
    midi_ = midi;
    engine_ = engine;
    // The current mode is only remembered, so a mode that is already on when the page is connected
    // causes no switch and no message.
    mode_ = midi ? std::optional(midi->mode()) : std::nullopt;
    if (midi) {
        // The callbacks are plain functions, which Qt does not disconnect when this object is
        // destroyed, so each one tests the pointer first.
        QPointer<PageMidiEntry> self(this);
        midi->setProperty(kOwner, QVariant::fromValue<QObject*>(this));
        midi->onStepNote = [self](int key) {
            if (self) self->handleStepNote(key);
        };
        midi->onRecordNoteOn = [self](double position, int key) {
            if (self) self->handleRecordNoteOn(position, key);
        };
        midi->onRecordNoteOff = [self](double position, int key) {
            if (self) self->handleRecordNoteOff(position, key);
        };
        connections_ << connect(midi, &MidiInputController::changed, this, &PageMidiEntry::onMidiModeChanged);
    }
    if (engine)
        connections_ << connect(engine, &AudioEngine::positionChanged, this,
                                &PageMidiEntry::noteEnginePosition);
}

// The mode ------------------------------------------------------------------------------------------

void PageMidiEntry::onMidiModeChanged() {
    if (!midi_) return;
    const MidiInputMode mode = midi_->mode();
    // The signal can come without a change of mode; only a real change goes on. The new mode is
    // stored before anything is called, so a nested signal stops here.
    if (mode_ == mode) return;
    const std::optional<MidiInputMode> old = std::exchange(mode_, mode);
    // Leaving step time also ends the note editing that handleStepNote switched on.
    if (old == MidiInputMode::stepTime && mode != MidiInputMode::stepTime && noteKeys_.noteEditMode())
        noteKeys_.exitKompass();
    AppSettingsController& settings = page_.settingsScope().controllerOf();
    // Both entry modes need mode B with its notation shown. Nothing here switches back when the
    // mode ends.
    if ((mode == MidiInputMode::stepTime || mode == MidiInputMode::record) &&
        page_.settingsNow().globalModus != SongModus::modeB) {
        settings.setShowNotationInModeB(true);
        settings.setGlobalModus(SongModus::modeB);
    }
    if (StatusOverlayController* pill = intents_.statusOverlay()) {
        const AppSettingsScope& scope = page_.settingsScope();
        if (mode == MidiInputMode::record) {
            pill->show(CvStrings::live(scope, [](const CvStrings& t) { return t.midiRecordArmedStatus(); }),
                       true, std::chrono::seconds(5));
        } else {
            pill->show(
                CvStrings::live(scope, [mode](const CvStrings& t) { return t.midiInputModeHint(mode); }),
                false, std::chrono::seconds(10));
        }
    }
}

// Step time -----------------------------------------------------------------------------------------

void PageMidiEntry::handleStepNote(int pitch) {
    const SongPtr song = page_.song();
    const SongModus modus = page_.settingsNow().globalModus;
    std::optional<StepCursor> cursor = noteKeys_.entry().stepCursor;
    // A cursor already set wins over one derived from the selection. If neither gives a place, the
    // key is dropped before note editing is switched on.
    if (!cursor) cursor = stepTimeStartCursor(*song, page_.document().selection(), modus);
    if (!cursor) return;
    // A cursor in a bar that mode B does not show moves to the start of the next shown one; with
    // none left, the key is dropped.
    if (!barShownInModeB(*song, cursor->bar, modus)) {
        const std::optional<int> bar = nextModeBBar(*song, cursor->bar, modus);
        if (!bar) return;
        cursor = StepCursor{*bar, 0, 0};
    }
    PageNoteKeys& keys = noteKeys_;
    if (NoteEditModeController* mode = page_.inputs().noteEditMode) mode->activate();

    const AppSettings& settings = page_.settingsNow();
    const TupletBuildupController& triplet = page_.tupletBuildup();
    // A triplet being built counts only in the cursor's own bar. This path places the note and
    // handles the cursor itself, so the plain placing below must not run as well.
    if (settings.activeTupletRatio == 3 || (triplet.isActive() && triplet.barIdx() == cursor->bar)) {
        keys.cursorTupletEnter(*cursor, pitch);
        if (keys.noteEditMode()) {
            noteKeys_.entry().kompassParked = true;
            page_.markNeedsBuild();
        }
        return;
    }
    const double barLength = barLengthInBeatsAt(*song, cursor->bar);
    Note note;
    // Keeps the start inside the bar: in a bar of 4 beats, beat 4 becomes 3.9999. For a bar of
    // length 0 the inner max keeps the upper limit at 0, so the clamp stays valid.
    note.startBeat = std::clamp(cursor->beat, 0.0, std::max(0.0, barLength - 1e-4));
    note.lengthBeats = settings.activeNoteValue;
    note.pitchMidi = pitch;
    page_.applyOutcome(placeNoteInBar(*song, cursor->bar, note));
    // Reckoned from the song as it was before the note went in, and from the clamped start, not
    // the cursor's own beat.
    const StepCursor next =
        advanceCursor(*song, cursor->bar, staffStepFromMidi(pitch, clefStepOffsetOf(*song)), note.lengthBeats,
                      note.startBeat);
    keys.setSelectedNote(std::nullopt);
    keys.setCursor(next);
    // Asked again, since the mode was switched on only above.
    if (keys.noteEditMode()) noteKeys_.entry().kompassParked = true;
    page_.focusSheet();
}

// Recording -----------------------------------------------------------------------------------------

void PageMidiEntry::noteEnginePosition() {
    if (!engine_ || !engine_->isPlaying()) return;
    // Remembered while playing: at stop the engine resets its position and order before it says so.
    if (engine_->playbackOrder()) takeOrder_ = engine_->playbackOrder();
    takeLatency_ = engine_->outputLeadBeats();
    // A negative position is not kept, so it cannot become the end of held notes.
    if (engine_->position() >= 0) lastPlayingPosition_ = engine_->position();
}

double PageMidiEntry::layoutBeat(double position) const {
    // The take plays the bars in its playback order (hidden bars left out): a position is a beat of
    // that order, mapped here onto the written song.
    return playbackBeatToLayoutBeat(*page_.song(), takeOrder_, position);
}

void PageMidiEntry::startTake() {
    // Replaces the whole record, so held keys, the last end and the undo flag of an earlier take
    // do not carry over.
    take_ = LiveTake{.recordArmed = true};
}

void PageMidiEntry::endTake() {
    // A second call does nothing, as the first one disarmed the take.
    if (!take_.recordArmed) return;
    flushRecording();
    take_.recordArmed = false;
}

void PageMidiEntry::handleRecordNoteOn(double position, int pitch) {
    LiveTake& st = take_;
    if (!st.recordArmed) return;
    // Brings the playback order up to date before layoutBeat uses it.
    noteEnginePosition();
    const double beat = layoutBeat(position);
    const auto held = std::find_if(st.heldPitches.begin(), st.heldPitches.end(),
                                   [pitch](const auto& h) { return h.first == pitch; });
    if (held != st.heldPitches.end()) {
        // A second press without a release restarts the note: pressed at beats 1 and 2 and
        // released at 3, it runs from 2 to 3 before rounding.
        held->second = beat;
    } else {
        st.heldPitches.append({pitch, beat});
    }
}

void PageMidiEntry::handleRecordNoteOff(double position, int pitch) {
    LiveTake& st = take_;
    if (!st.recordArmed) return;
    noteEnginePosition();
    const auto held = std::find_if(st.heldPitches.begin(), st.heldPitches.end(),
                                   [pitch](const auto& h) { return h.first == pitch; });
    // A release without a known press, such as a key already down when the take was armed, places
    // nothing.
    if (held == st.heldPitches.end()) return;
    // Copied first, because erasing invalidates the iterator.
    const double start = held->second;
    st.heldPitches.erase(held);
    placeRecordedNoteLive(pitch, start, layoutBeat(position));
}

void PageMidiEntry::flushRecording() {
    LiveTake& st = take_;
    double end = 0;
    // The last position noted while playing is preferred, as the engine may have been reset by
    // now. A key held from beat 4 when playback stops at 6.5 ends at 6.5 before rounding. Without
    // an engine the end is 0.
    if (engine_) end = layoutBeat(lastPlayingPosition_.value_or(engine_->lastPosition()));
    const QList<std::pair<int, double>> held = std::exchange(st.heldPitches, {});
    for (const auto& [pitch, start] : held)
        placeRecordedNoteLive(pitch, start, end);
    // Cleared only after the end was mapped, which needs the order of this take.
    takeOrder_.reset();
    lastPlayingPosition_.reset();
}

void PageMidiEntry::placeRecordedNoteLive(int pitch, double start, double end) {
    // Read anew for each note, so the notes of a flush build on one another instead of overwriting
    // the one before.
    const SongPtr song = page_.song();
    const AppSettings& settings = page_.settingsNow();
    LiveTake& st = take_;
    const std::optional<RecordedPlacement> placed = placeRecordedKey(
        *song, RecordedKey{pitch, start, end}, engine_ ? takeLatency_ : 0.0,
        recordQuantum(settings.subdivisionsPerBeat), st.lastRecordedEnd, settings.globalModus);
    // Returns before the undo entry is pushed, so a take that places nothing leaves none.
    if (!placed) return;
    // The take's first note pushes its one undo entry.
    if (!st.takeUndoPushed) {
        page_.document().pushUndo();
        st.takeUndoPushed = true;
    }
    page_.applyOutcome(commitMultiBarChange(*song, placed->bars, placed->firstBar, false));
    // Moves forward only: after ends at 4 and then 3.5 it stays 4, and the next key is placed
    // against that.
    if (!st.lastRecordedEnd || placed->end > *st.lastRecordedEnd) st.lastRecordedEnd = placed->end;
}

} // namespace cv

/*
 * Turns keyboard, pointer and tool-bus input into note edits by asking planning functions for an
 * answer and installing it on the page. Two things can be the target of a key: the note in the
 * document's selection, which takes precedence, or the step cursor in the shared entry_.
 * Placements, resizes, bows and dots go through applyOutcome, while moves and the cuts after them
 * install a new song with setSong and handle their undo step here. A moved note may overlap its
 * neighbours until it is committed or its selection ends; moved_ remembers it until then. wire()
 * has to run again when the page's inputs change, because the mode controller, the bus and the
 * viewport come from there.
 */
#include "page/page_note_keys.h"

#include "audio/audio_engine.h"
#include "buses/status_overlay_controller.h"
#include "buses/tool_mode_controllers.h"
#include "i18n/cv_strings.h"
#include "model/bar_rules.h"
#include "model/pitch.h"
#include "model/song_geometry.h"
#include "page/kompass_glyph.h"
#include "page/page_context.h"
#include "page/page_free_texts.h"
#include "page/page_intents.h"
#include "page/page_marks.h"
#include "page/page_note_taps.h"
#include "page/page_selection.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/note_ops.h"
#include "sheet/edit/note_place_rules.h"
#include "sheet/interaction/note_move_rules.h"
#include "sheet/interaction/selection_rules.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>

#include <QPointer>

namespace cv {

namespace {

// A note of the installed song, found again by its value after the bar's list changed.
std::optional<int> indexOfNote(const Song& song, int bar, const Note& note) {
    // The bar index may be out of range for the song now installed, so it is checked before the
    // list is read.
    if (!validBar(song.bars, bar)) return std::nullopt;
    const QList<Note>& notes = song.bars[bar]->notes;
    const auto at = std::find(notes.begin(), notes.end(), note);
    // The first equal note wins when a bar holds several notes with the same value. The result is
    // a position in the bar's list, or none if the note was changed or removed.
    return at == notes.end() ? std::nullopt : std::optional(int(at - notes.begin()));
}

} // namespace

PageNoteKeys::PageNoteKeys(PageContext& page, PageIntents& intents, PageNoteTaps& noteTaps,
                           PageSelection& selection, NoteEntryState& entry)
    : QObject(&page), page_(page), noteTaps_(noteTaps), selection_(selection), intents_(intents),
      entry_(entry) {
    // These two connections are not kept in connections_, so wire() leaves them in place when it
    // drops the links to the previous inputs.
    connect(&page.document(), &EditDocument::selectionChanged, this, &PageNoteKeys::onSelectionChanged);
    // The glyph depends on the mode and on kompassParked as well as on the pointer. Code that
    // changes those two marks the page for a build, and the built signal brings the glyph up to
    // date.
    connect(&page, &PageContext::built, this, &PageNoteKeys::updateGlyph);
}

PageNoteKeys::~PageNoteKeys() {
    if (viewport_) viewport_->removeEventFilter(this);
}

void PageNoteKeys::wire() {
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    const PageSheetInputs& in = page_.inputs();
    if (in.noteEditMode) {
        connections_ << connect(in.noteEditMode, &RequestBus::changed, this,
                                &PageNoteKeys::onNoteEditModeChanged);
        // Takes over the state the controller already has. Otherwise a tab whose mode is on would
        // look freshly switched on at its next change signal and would have its selection altered.
        modeWasOn_ = in.noteEditMode->active();
    }
    if (in.songToolsBus)
        connections_ << connect(in.songToolsBus, &RequestBus::changed, this, &PageNoteKeys::onToolsBus);
    // Stays null when the focus widget is not a graphics view; the filter then comes off the old
    // viewport and no new one is installed.
    QWidget* viewport = nullptr;
    if (auto* view = qobject_cast<QGraphicsView*>(in.focusWidget.data())) viewport = view->viewport();
    // An unchanged viewport keeps its filter, so repeated calls neither remove nor reinstall it.
    if (viewport != viewport_) {
        if (viewport_) viewport_->removeEventFilter(this);
        viewport_ = viewport;
        if (viewport_) viewport_->installEventFilter(this);
    }
}

// The compass glyph -----------------------------------------------------------------------------------

bool PageNoteKeys::zeigtKompassGlyph() const {
    return noteEditMode() && !entry_.kompassParked;
}

void PageNoteKeys::kompassCursorSetzen(std::optional<QPointF> scenePos) {
    if (entry_.kompassPosition == scenePos) return;
    entry_.kompassPosition = scenePos;
    updateGlyph();
}

void PageNoteKeys::updateGlyph() {
    // Four conditions must hold: mode on, compass not parked, pointer over the page, and no bar
    // hovered. A pointer at (120, 80) over a hovered bar thus gives no glyph, although its
    // position stays stored for when the hover ends.
    const bool shown =
        zeigtKompassGlyph() && entry_.kompassPosition && noteTaps_.hover().hoveredBars.isEmpty();
    // The item is created the first time it is needed. After that it stays in the scene and is
    // handed an empty position instead of being deleted.
    if (!shown && !glyph_) return;
    if (!glyph_) {
        glyph_ = new KompassGlyphItem;
        page_.scene()->addItem(glyph_);
    }
    glyph_->place(shown ? entry_.kompassPosition : std::nullopt);
}

bool PageNoteKeys::eventFilter(QObject* watched, QEvent* event) {
    // Events are observed and passed on with false, so the view still handles pointer moves. The
    // one event consumed is the right press that leaves the parked compass.
    if (watched != viewport_) return false;
    auto* view = qobject_cast<QGraphicsView*>(viewport_->parentWidget());
    switch (event->type()) {
    case QEvent::MouseMove:
        // The event position is in viewport coordinates; mapping it to the scene keeps the stored
        // point correct when the view is scrolled or zoomed.
        if (view)
            kompassCursorSetzen(view->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
        kompassCursorSetzen(std::nullopt);
        break;
    case QEvent::MouseButtonPress:
        // Once a note was selected or placed, the secondary button leaves the compass.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && noteEditMode() &&
            entry_.kompassParked) {
            exitKompass();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

bool PageNoteKeys::noteEditMode() const {
    // A tab without a mode controller counts as having the mode off, so callers need no null check
    // of their own.
    const NoteEditModeController* c = page_.inputs().noteEditMode;
    return c && c->active();
}

bool PageNoteKeys::keyBased() const {
    return page_.settingsNow().accidentalDisplayMode == AccidentalDisplayMode::keyBased;
}

void PageNoteKeys::audition(int pitch) {
    // Without an engine the edit goes ahead silently.
    if (AudioEngine* engine = page_.inputs().audioEngine) engine->previewNote(pitch);
}

// Mode ---------------------------------------------------------------------------------------------

void PageNoteKeys::toggleNoteEditMode() {
    // Switching off is possible in any song mode, since the mode B test applies only while note
    // edit mode is off. After the toggle the state is read again, and the branch follows what the
    // controller reports.
    const PageSheetInputs& in = page_.inputs();
    if (!in.noteEditMode) return;
    // The compass writes into the staff: it opens only while the sheet shows mode B.
    if (!noteEditMode() && page_.settingsNow().globalModus != SongModus::modeB) return;
    in.noteEditMode->toggle();
    if (noteEditMode()) {
        if (in.cutMode) in.cutMode->deactivate();
        if (in.voltaMode) in.voltaMode->cancel();
        if (in.sectionMode) in.sectionMode->complete();
        if (in.textTool) in.textTool->cancel();
        if (in.markerPlace) in.markerPlace->deactivate();
        // A valid hovered note is the first choice for the start, then the anchor from
        // kompassStartAnker. If neither exists, as in a song of rests, the mode opens with nothing
        // selected.
        const std::optional<NoteRef> hovered = noteTaps_.hover().hoveredNote;
        if (noteRefValid(*page_.song(), hovered)) {
            setSelectedNote(hovered);
        } else if (const std::optional<NoteRef> start = kompassStartAnker()) {
            setSelectedNote(start);
        }
        showKompassHint();
    } else {
        clearNoteState();
    }
    page_.focusSheet();
}

void PageNoteKeys::onNoteEditModeChanged() {
    const bool on = noteEditMode();
    // Remembers the new state and yields the old one in one step, so the selection rule runs only
    // on the change from off to on. A change signal that arrives while the mode is already on just
    // requests a build.
    const bool was = std::exchange(modeWasOn_, on);
    if (on) {
        if (!was) selection_.apply(noteEditModeSwitchedOn(page_.document().selection()));
        page_.markNeedsBuild();
        return;
    }
    if (StatusOverlayController* pill = intents_.statusOverlay()) pill->hide();
    clearNoteState();
}

void PageNoteKeys::clearNoteState() {
    Selection& sel = page_.document().selection();
    // This can run twice for one switch-off, from the change handler and from the method that
    // caused it. The second run finds no note and so does not emit selectionChanged again.
    const bool hadNote = sel.note.has_value() || sel.noteMoved;
    if (hadNote) {
        sel.note.reset();
        sel.noteMoved = false;
        emit page_.document().selectionChanged();
    }
    entry_.stepCursor.reset();
    entry_.kompassParked = false;
    page_.markNeedsBuild();
}

void PageNoteKeys::exitNoteEditMode() {
    // Cleans up directly, even when the controller is missing or already off, so a leftover cursor
    // or note is cleared as well. exitKompass instead leaves the clean-up to the controller's
    // change signal.
    NoteEditModeController* c = page_.inputs().noteEditMode;
    if (c && c->active()) c->cancel();
    if (StatusOverlayController* pill = intents_.statusOverlay()) pill->hide();
    clearNoteState();
}

void PageNoteKeys::exitKompass() {
    if (NoteEditModeController* c = page_.inputs().noteEditMode) c->cancel();
    page_.focusSheet();
}

void PageNoteKeys::showKompassHint() {
    if (StatusOverlayController* pill = intents_.statusOverlay())
        pill->show(CvStrings::of(page_.settingsScope()).kompassStatusHint());
}

// Looks in three places: the note selected last if it still exists in this song, the current bar,
// then all bars from the start. Hidden bars and rests are passed over, so a visible bar holding
// rest, rest, note yields index 2.
std::optional<NoteRef> PageNoteKeys::kompassStartAnker() const {
    const Song& song = *page_.song();
    const std::optional<NoteRef>& last = entry_.lastSelectedNote;
    if (noteRefValid(song, last)) return last;
    const auto firstRealNote = [&song](int bar) -> std::optional<NoteRef> {
        if (!validBar(song.bars, bar) || song.bars[bar]->hidden) return std::nullopt;
        const QList<Note>& notes = song.bars[bar]->notes;
        for (int i = 0; i < notes.size(); ++i) {
            if (!notes[i].isRest) return NoteRef{bar, i};
        }
        return std::nullopt;
    };
    if (const std::optional<int> current = page_.document().currentBar()) {
        if (const auto n = firstRealNote(*current)) return n;
    }
    for (int b = 0; b < song.bars.size(); ++b) {
        if (const auto n = firstRealNote(b)) return n;
    }
    return std::nullopt;
}

// Keys -----------------------------------------------------------------------------------------------

void PageNoteKeys::installKeyActions(NoteKeyActions& a) {
    // The stored actions may be called after this object is gone; the guarded pointer turns such a
    // call into a no-op. Assignments replace only the actions named here.
    QPointer<PageNoteKeys> self(this);
    a.moveSelectedNote = [self](int staffStep, bool wholeGroup, double beatShift) {
        if (self) self->noteMove(beatShift != 0 ? 0 : staffStep, wholeGroup, beatShift);
    };
    a.moveCursor = [self](int column, bool fine, int staffStep) {
        if (self) self->cursorMove(column, fine, staffStep);
    };
    a.commitNote = [self] {
        if (self) self->noteCommit();
    };
    a.cursorEnter = [self] {
        if (self) self->cursorEnter();
    };
    a.cursorTupletEnter = [self](int bar, double beat, int staffStep) {
        if (self) self->cursorTupletEnter(StepCursor{bar, beat, staffStep});
    };
    a.toggleBow = [self] {
        if (self) self->bowShortcut();
    };
    a.setSelectedNoteLength = [self](double beats) {
        if (self) self->setSelectedNoteLength(beats);
    };
}

void PageNoteKeys::moveAction(int columnStep, int staffStep, bool wholeGroup, bool fine) {
    // Arrow keys belong to the text being edited while a section or free text is open. enterAction
    // and bowShortcut keep the same rule.
    if (page_.marks().state().editingSection || page_.freeTexts().editing()) return;
    if (page_.document().selection().note) {
        const double grid = cursorGridBeats(fine, page_.settingsNow().subdivisionsPerBeat);
        // A sideways step cancels the vertical one, so one key press moves along one axis. With a
        // grid of 0.25, columnStep -1 and staffStep 1 give a shift of -0.25 beats and no staff
        // change.
        noteMove(columnStep != 0 ? 0 : staffStep, wholeGroup, columnStep * grid);
    } else if (entry_.stepCursor && noteEditMode()) {
        cursorMove(columnStep, fine, staffStep);
    }
}

void PageNoteKeys::enterAction() {
    if (page_.marks().state().editingSection || page_.freeTexts().editing()) return;
    const Song& song = *page_.song();
    const std::optional<NoteRef> sel = page_.document().selection().note;
    // Triplet entry comes before committing, so Enter on a selected note adds a member at that
    // note. An active build-up counts here whatever its bar, whereas cursorEnter compares the bar
    // unless the ratio is 3.
    if (noteEditMode() && (page_.settingsNow().activeTupletRatio == 3 || page_.tupletBuildup().isActive())) {
        std::optional<StepCursor> ref = entry_.stepCursor;
        if (noteRefValid(song, sel)) {
            const Note& n = song.bars[sel->bar]->notes[sel->note];
            // Rests and notes without a pitch have no staff position to derive, so they use step
            // 0. For other notes the clef offset must match the song, or the member would land on
            // a different line.
            const int step =
                n.isRest || !n.pitchMidi ? 0 : staffStepFromMidi(*n.pitchMidi, clefStepOffsetOf(song));
            ref = StepCursor{sel->bar, n.startBeat, step};
        }
        // With neither a valid selected note nor a cursor there is nowhere to put a member, and
        // Enter does nothing.
        if (ref) cursorTupletEnter(*ref);
        return;
    }
    if (sel) {
        noteCommit();
    } else if (entry_.stepCursor && noteEditMode()) {
        cursorEnter();
    }
}

void PageNoteKeys::bowShortcut() {
    if (page_.marks().state().editingSection || page_.freeTexts().editing() || !noteEditMode()) return;
    const Song& song = *page_.song();
    const auto refuse = [this] {
        emit page_.noticeRequested(EditRefusal{.messageId = QStringLiteral("bowNotPossibleHint")});
    };
    const std::optional<BowTarget> t =
        bowTargetOf(song, page_.document().selection().note, entry_.stepCursor);
    if (!t) {
        refuse();
        return;
    }
    // A target without a note index goes to the chord bow at that beat. There, an outcome that
    // leaves the song unchanged is what signals refusal; the note branch below asks
    // bowToggleAllowed beforehand.
    if (!t->note) {
        const EditOutcome o = toggleAutoChordBowAt(song, t->bar, t->beat);
        if (!o.changesSong()) {
            refuse();
            return;
        }
        page_.applyOutcome(o);
        return;
    }
    const QList<Note>& notes = song.bars[t->bar]->notes;
    const Note& n = notes[*t->note];
    // Last means last in the bar's list: index 3 in a bar of four notes. The rule takes this
    // together with the following note and the bar length.
    const bool last = *t->note == notes.size() - 1;
    if (!bowToggleAllowed(last, followNoteForTie(song, t->bar, *t->note), n,
                          barLengthInBeatsAt(song, t->bar))) {
        refuse();
        return;
    }
    page_.applyOutcome(toggleTieAt(song, t->bar, n.startBeat));
}

void PageNoteKeys::setSelectedNoteLength(double beats) {
    const std::optional<NoteRef> sel = page_.document().selection().note;
    if (!sel) return;
    // No resized note means the length was not accepted, and the song and undo history stay
    // untouched by this call.
    if (const std::optional<Note> resized = resizedNote(*page_.song(), *sel, beats))
        page_.applyOutcome(placeNoteInBar(*page_.song(), sel->bar, *resized, true));
}

// The step cursor ------------------------------------------------------------------------------------

void PageNoteKeys::setCursor(std::optional<StepCursor> cursor) {
    entry_.stepCursor = cursor;
    page_.markNeedsBuild();
}

void PageNoteKeys::cursorMove(int columnDelta, bool fine, int staffDelta) {
    const std::optional<StepCursor> cursor = entry_.stepCursor;
    if (!cursor) return;
    const StepCursor next = movedCursor(*page_.song(), *cursor, columnDelta, fine, staffDelta,
                                        page_.settingsNow().subdivisionsPerBeat);
    setCursor(next);
    page_.revealBar(next.bar);
    page_.focusSheet();
    // The pitch is resolved at the new position with the pending accidental, the same inputs
    // cursorEnter gives its plan, so the user hears the cursor's note before placing it.
    audition(resolvePlacedPitch(*page_.song(), next.bar, next.step, next.beat, keyBased(),
                                entry_.cursorAccidental));
}

void PageNoteKeys::cursorEnter() {
    const std::optional<StepCursor> cursor = entry_.stepCursor;
    // Holding the pointer keeps the plan and the placement on one song, even though applyOutcome
    // may install another.
    const SongPtr song = page_.song();
    if (!cursor || !validBar(song->bars, cursor->bar)) return;
    const TupletBuildupController& triplet = page_.tupletBuildup();
    // With the ratio at 1 and a triplet begun in bar 4, Enter in bar 4 adds to that triplet, while
    // Enter in bar 5 continues below as an ordinary entry.
    if (page_.settingsNow().activeTupletRatio == 3 ||
        (triplet.isActive() && triplet.barIdx() == cursor->bar)) {
        cursorTupletEnter(*cursor);
        return;
    }
    const CursorEnterPlan plan = planCursorEnter(*song, *cursor, page_.settingsNow().activeNoteValue,
                                                 keyBased(), entry_.cursorAccidental);
    switch (plan.kind) {
    case CursorEnterPlan::Kind::nothing:
        break;
    case CursorEnterPlan::Kind::place:
        page_.applyOutcome(placeNoteInBar(*song, cursor->bar, plan.note));
        setSelectedNote(std::nullopt);
        // Comes after applyOutcome because onOutcome can clear or move the cursor; the planned
        // position has to be the one that remains.
        setCursor(plan.cursor);
        break;
    case CursorEnterPlan::Kind::select:
        setSelectedNote(NoteRef{cursor->bar, plan.noteIndex});
        // setSelectedNoteLength takes its note from the selection, so the note must be selected
        // first.
        if (plan.resizeTo) setSelectedNoteLength(*plan.resizeTo);
        break;
    case CursorEnterPlan::Kind::replace:
        page_.applyOutcome(placeNoteInBar(*song, cursor->bar, plan.note));
        // Replacing sets no new cursor, unlike placing, which moves on to the planned position.
        setSelectedNote(std::nullopt);
        break;
    }
    page_.focusSheet();
}

void PageNoteKeys::cursorTupletEnter(const StepCursor& cursor, std::optional<int> pitchOverride) {
    const SongPtr song = page_.song();
    TupletBuildupController& ctl = page_.tupletBuildup();
    const AppSettings& settings = page_.settingsNow();
    // A snapshot of the build-up taken before anything is changed; the plan is computed from it,
    // and the controller is then updated to match.
    const TripletUnderConstruction now{ctl.barIdx(), ctl.startBeat(), ctl.filledSlots(), ctl.noteValue()};
    const int pitch = pitchOverride.value_or(
        resolvePlacedPitch(*song, cursor.bar, cursor.step, cursor.beat, keyBased(), entry_.cursorAccidental));
    const TripletEnterPlan plan = planTripletEnter(*song, cursor, settings.activeNoteValue, now, pitch);
    AppSettingsController& controller = page_.settingsScope().controllerOf();
    switch (plan.kind) {
    case TripletEnterPlan::Kind::nothing:
        page_.focusSheet();
        return;
    case TripletEnterPlan::Kind::finished:
        ctl.reset();
        controller.setActiveTupletRatio(1);
        page_.focusSheet();
        return;
    case TripletEnterPlan::Kind::place:
        break;
    }
    // The old build-up must be dropped before the new one starts below, or the reset would wipe
    // out the member just recorded.
    if (plan.resetOtherBar) ctl.reset();
    page_.applyOutcome(placeNoteInBar(*song, cursor.bar, plan.note));
    if (plan.startsTriplet) {
        ctl.start(cursor.bar, plan.baseValue, plan.note.startBeat);
    } else if (plan.slot) {
        ctl.addAt(*plan.slot);
    }
    if (plan.completes) {
        // Ends triplet entry in both places that steer it. With the build-up empty and the ratio
        // back at 1, the next Enter at the cursor fails both triplet tests in cursorEnter and
        // becomes an ordinary entry.
        ctl.reset();
        controller.setActiveTupletRatio(1);
    }
    setSelectedNote(std::nullopt);
    setCursor(plan.next);
    page_.focusSheet();
}

void PageNoteKeys::cycleCursorAccidental() {
    const std::optional<StepCursor> cursor = entry_.stepCursor;
    if (!cursor) return;
    const AccidentalCycle c =
        cycledCursorAccidental(*page_.song(), *cursor, keyBased(), entry_.cursorAccidental);
    // Only the pending accidental changes, not the song. It takes effect when a pitch is next
    // resolved at the cursor.
    entry_.cursorAccidental = c.pending;
    page_.markNeedsBuild();
    audition(c.auditionPitch);
}

// The selected note ----------------------------------------------------------------------------------

void PageNoteKeys::setSelectedNote(std::optional<NoteRef> ref) {
    if (ref) {
        noteTaps_.selectNote(ref->bar, ref->note);
        return;
    }
    Selection& sel = page_.document().selection();
    // Nothing to clear means no signal. Otherwise the signal reaches onSelectionChanged, which
    // settles the overlaps of a note moved before.
    if (!sel.note && !sel.noteMoved) return;
    sel.note.reset();
    sel.noteMoved = false;
    emit page_.document().selectionChanged();
}

void PageNoteKeys::noteMove(int staffDelta, bool wholeGroup, double beatDelta) {
    Selection& sel = page_.document().selection();
    if (!sel.note) return;
    const SongPtr song = page_.song();
    const std::optional<NoteMoveResult> r =
        moveSelectedNote(*song, *sel.note, staffDelta, wholeGroup, beatDelta, keyBased());
    // Leaves before pushUndo, so a move that is not possible adds no empty undo step.
    if (!r) return;
    // A run of moves of one selected note is one undo step.
    if (!sel.noteMoved) page_.document().pushUndo();
    Song::Changes c;
    c.bars = r->bars;
    // Emptied before the song is replaced, so a selection signal raised during setSong cannot
    // start cutting in the middle of a run of moves.
    moved_.reset();
    page_.setSong(song->copyWith(c));
    sel.note = r->selected;
    // Keeps the run open. Of three arrow presses the first finds this false and pushes undo, the
    // next two find it true and do not; clearing the selection or committing ends the run.
    sel.noteMoved = true;
    // Recorded after setSong, so that it holds the song actually installed, and before the signal,
    // so that onSelectionChanged recognises the note as still selected and does nothing.
    moved_ = MovedNote{page_.song(), r->selected};
    entry_.lastSelectedNote = r->selected;
    emit page_.document().selectionChanged();
    page_.revealBar(r->selected.bar);
    page_.focusSheet();
    if (r->auditionPitch) audition(*r->auditionPitch);
}

void PageNoteKeys::noteCommit() {
    Selection& sel = page_.document().selection();
    if (!sel.note) return;
    // The commit settles the overlaps itself; with moved_ empty, the signal below does not do it a
    // second time. No undo is pushed here, so cuts after a move share the move's step.
    moved_.reset();
    const SongPtr song = page_.song();
    const NoteCommitResult r = commitSelectedNote(*song, *sel.note);
    if (r.bars) {
        Song::Changes c;
        c.bars = *r.bars;
        page_.setSong(song->copyWith(c));
    }
    sel.note.reset();
    sel.noteMoved = false;
    emit page_.document().selectionChanged();
    // Enter exchanges the selected note for a step cursor at the position the commit returns, so
    // entry can go on from there.
    setCursor(r.cursor);
    page_.focusSheet();
}

void PageNoteKeys::onSelectionChanged() {
    if (!moved_ || resolving_) return;
    Selection& sel = page_.document().selection();
    // The moved note is still selected and its run is still open, so its overlaps are left alone
    // for the next move.
    if (sel.note == moved_->ref && sel.noteMoved) return;
    const MovedNote m = *std::exchange(moved_, std::nullopt);
    // Only while the song is still the one the moves left: a later edit has its own undo step.
    if (page_.song() != m.song) return;
    const NoteCommitResult r = commitSelectedNote(*m.song, m.ref);
    if (!r.bars) return;
    // The note selected now may sit in the same bar: it is found again after the cut.
    std::optional<Note> kept;
    // The note is copied by value because cutting can shift indices: if index 1 is removed, the
    // selected note at index 3 is found again at 2. A selection in another bar needs no such
    // search.
    if (sel.note && sel.note->bar == m.ref.bar && noteRefValid(*m.song, sel.note))
        kept = m.song->bars[sel.note->bar]->notes[sel.note->note];
    // Together with the emptied moved_, this makes signals raised by setSong or by the emit below
    // return at once instead of starting another cut.
    resolving_ = true;
    Song::Changes c;
    c.bars = *r.bars;
    page_.setSong(m.song->copyWith(c));
    if (kept) {
        const std::optional<int> at = indexOfNote(*page_.song(), m.ref.bar, *kept);
        if (at) {
            sel.note = NoteRef{m.ref.bar, *at};
        } else {
            // The cut changed or removed the selected note itself. Its old index could now point
            // to a different note, so the selection is dropped.
            sel.note.reset();
        }
        emit page_.document().selectionChanged();
    }
    resolving_ = false;
}

// Requests -------------------------------------------------------------------------------------------

void PageNoteKeys::onOutcome(const EditOutcome& outcome) {
    // The effects are handled one after another, and the order counts: an anchor clears the cursor
    // before a cursor move is looked at, so an outcome carrying both would give a new cursor at
    // step 0.
    if (outcome.effect<NotePlacedAsAnchor>()) {
        entry_.stepCursor.reset();
        if (noteEditMode()) entry_.kompassParked = true;
        page_.markNeedsBuild();
    }
    // The effect names a bar and beat but no staff position, so the current step is kept. A cursor
    // at step 5 sent to bar 2, beat 3 becomes bar 2, beat 3, step 5.
    if (const MoveStepCursor* m = outcome.effect<MoveStepCursor>())
        setCursor(StepCursor{m->bar, m->beat, entry_.stepCursor ? entry_.stepCursor->step : 0});
    // Reopens an existing triplet: the note value and ratio are set to match it and the filled
    // slots are restored, so the next Enter takes the triplet path and continues it.
    if (const TupletRefill* r = outcome.effect<TupletRefill>()) {
        AppSettingsController& controller = page_.settingsScope().controllerOf();
        controller.setActiveNote(r->span);
        controller.setActiveTupletRatio(3);
        page_.tupletBuildup().resumeFromExisting(r->bar, {r->filledSlots.begin(), r->filledSlots.end()},
                                                 r->start, r->span);
    }
    if (outcome.effect<TupletReset>()) page_.tupletBuildup().reset();
    if (outcome.effect<CycleCursorAccidental>()) cycleCursorAccidental();
}

void PageNoteKeys::onToolsBus() {
    SongToolsBus* bus = page_.inputs().songToolsBus;
    // The request is looked at first and taken only if it is one of the three handled here; any
    // other stays pending on the bus.
    const std::optional<SongToolAction> pending = bus->pending();
    const Song& song = *page_.song();
    if (pending == SongToolAction::noteEdit) {
        bus->take();
        toggleNoteEditMode();
    } else if (pending == SongToolAction::dotNote) {
        // Taken before the edit runs, so a further bus signal during the edit does not find the
        // same request again.
        bus->take();
        DotTarget t{.selected = page_.document().selection().note, .hovered = noteTaps_.hover().hoveredNote};
        // The dot needs just the cursor's bar and beat; its staff step plays no part. Without a
        // cursor, the selected and hovered notes are the remaining candidates.
        if (entry_.stepCursor) t.cursor = std::pair(entry_.stepCursor->bar, entry_.stepCursor->beat);
        page_.applyOutcome(dotNote(song, t));
    } else if (pending == SongToolAction::cycleAccidental) {
        bus->take();
        page_.applyOutcome(
            cycleForcedAccidental(song, AccidentalTarget{.selected = page_.document().selection().note,
                                                         .hovered = noteTaps_.hover().hoveredNote,
                                                         .noteEditActive = noteEditMode(),
                                                         .hasStepCursor = entry_.stepCursor.has_value()}));
    }
}

} // namespace cv

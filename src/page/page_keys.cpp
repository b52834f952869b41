/*
 * Turns the key presses of one sheet page into edits, selection changes and tool switches. Keys
 * arrive by two routes: shortcuts built from a table call perform with an intent, while an event
 * filter on the focus widget sorts out who owns a key and passes plain characters and delete keys
 * to handleKeyDown. Delete, escape, enter and the arrows then gather the page's state into a small
 * context, let a decision function pick one step, and carry out that step alone. Song changes
 * travel as edit outcomes through the page, and the note operations come from callbacks that may
 * be empty. attach has to name a focus widget before shortcuts exist.
 */
#include "page/page_keys.h"

#include "audio/midi_input.h"
#include "buses/noten_ablage.h"
#include "buses/tool_mode_controllers.h"
#include "buses/view_flags.h"
#include "model/pitch.h"
#include "page/page_bar_select.h"
#include "page/page_context.h"
#include "page/page_free_texts.h"
#include "page/page_intents.h"
#include "page/page_marks.h"
#include "page/page_note_keys.h"
#include "page/page_note_taps.h"
#include "page/page_selection.h"
#include "page/page_tools.h"
#include "page/page_type_ahead.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/chord_ops.h"
#include "sheet/edit/marks_ops.h"
#include "sheet/edit/multi_rest_ops.h"
#include "sheet/edit/note_ops.h"
#include "sheet/edit/volta_ops.h"
#include "sheet/engrave/note_values.h"
#include "sheet/interaction/selection_rules.h"
#include "widgets/help_slideshow.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QShortcut>

namespace cv {

namespace {

// Slack for comparing beat lengths, so a computed value a hair above a limit still counts as equal
// to it.
constexpr double kEps = 1e-9;

// Repacks the found rest as the RestPiece that the note edits expect from their lookup callback;
// no rest at that position stays an empty optional.
std::optional<RestPiece> restPieceLookup(const QList<Note>& notes, double length, double at, double unit) {
    if (const auto p = restPieceAt(notes, length, at, unit)) return RestPiece{p->start, p->length};
    return std::nullopt;
}

// Gives null both for a null widget and for one that is not a graphics view, so callers need only
// test the scene.
QGraphicsScene* sceneOf(QWidget* w) {
    auto* view = qobject_cast<QGraphicsView*>(w);
    return view ? view->scene() : nullptr;
}

} // namespace

// The page is the QObject parent and so deletes this object. No filter or shortcut is installed
// here; that waits for attach.
PageKeys::PageKeys(PageContext& page, PageIntents& intents, PageTools& tools, PageSelection& selection,
                   PageNoteKeys& noteKeys, PageNoteTaps& noteTaps, PageMarks& marks, PageBarSelect& barSelect)
    : QObject(&page), page_(page), selection_(selection), noteKeys_(noteKeys), noteTaps_(noteTaps),
      marks_(marks), barSelect_(barSelect), intents_(intents), tools_(tools),
      typeAhead_(new PageTypeAhead(page, *this)) {}

// The shortcuts are children of the focus widget, not of this object, so without this they would
// stay on the widget and go on matching its keys.
PageKeys::~PageKeys() {
    clearShortcuts();
    if (focus_) focus_->removeEventFilter(this);
}

// Moves the filter and the shortcuts from the old widget to the new one. Null is allowed and
// detaches: rebuild then stops before it makes a shortcut.
void PageKeys::attach(QWidget* focus) {
    if (focus == focus_.data()) return;
    clearShortcuts();
    if (focus_) focus_->removeEventFilter(this);
    focus_ = focus;
    if (focus_) focus_->installEventFilter(this);
    // An empty table forces the rebuild. With the old table kept, an unchanged scheme would make
    // rebuild return early and leave the new widget without shortcuts.
    table_.clear();
    rebuild();
}

void PageKeys::clearShortcuts() {
    // A shortcut that went down with its widget has left a null pointer here, and deleting null
    // does nothing.
    for (const QPointer<QShortcut>& s : std::as_const(shortcuts_))
        delete s.data();
    shortcuts_.clear();
}

// Also serves as the callback for a change of the note input scheme, so it can run at times when
// nothing about the table has changed.
void PageKeys::rebuild() {
    const NoteInputScheme scheme = page_.settingsScope()
                                       .of(this, {AppSettingsField::noteInputScheme}, [this] { rebuild(); })
                                       .noteInputScheme;
    // The scheme is read before this test, so the callback is handed over even while no widget is
    // attached.
    if (!focus_) return;
    // Skips the work only when a table exists and was built for this same scheme.
    if (!table_.isEmpty() && scheme == scheme_) return;
    scheme_ = scheme;
    clearShortcuts();
    table_ = sheetShortcuts(scheme);
    // Shortcuts match keys the way the window system names them: Shift with a digit is found on
    // any layout, a keypad key before its main-block twin.
    for (const SheetShortcut& entry : std::as_const(table_)) {
        auto* s = new QShortcut(QKeySequence(entry.key), focus_);
        // The shortcut matches only while the focus widget itself has the keyboard focus, so other
        // widgets of the window keep their keys.
        s->setContext(Qt::WidgetShortcut);
        s->setAutoRepeat(firesOnAutoRepeat(entry.intent));
        // The lambda takes copies because the entry lives in the table, which the next rebuild
        // replaces.
        const SheetIntent intent = entry.intent;
        const bool whileEditing = entry.whileEditing;
        connect(s, &QShortcut::activated, this, [this, intent, whileEditing] {
            // Tested at each activation, not when the shortcut is built, since editing starts and
            // ends without a rebuild.
            if (editing() && !whileEditing) return;
            perform(intent);
        });
        shortcuts_ << s;
    }
}

// Covers a section label and a free text only. An open chord field counts in editing but not here,
// so the delete, enter and arrow decisions are not told of it.
bool PageKeys::editingInPlace() const {
    return marks_.state().editingSection.has_value() || page_.freeTexts().editing();
}

bool PageKeys::editing() const {
    return editingInPlace() || !intents_.chordTyping().openChordFields.isEmpty();
}

// Also false when the page was given no controller for the mode, so callers need no null test of
// their own, and a true result means the pointer may be used.
bool PageKeys::noteEditMode() const {
    const NoteEditModeController* m = page_.inputs().noteEditMode;
    return m && m->active();
}

// A sent event does not pass through Qt's shortcut matching, so both stages are played by hand:
// first the override offer, then the table, then the key press. A repeated key whose intent does
// not repeat falls through to the key press.
void PageKeys::deliver(const HeldKey& held) {
    if (!focus_) return;
    // A guarded copy: handling the override may destroy the widget or move the focus, and the
    // press has to go to the widget that got the override or to none.
    QPointer<QWidget> focus = focus_;
    QKeyEvent override(QEvent::ShortcutOverride, held.key, held.modifiers, held.text, held.autoRepeat);
    // Starts out unclaimed, so an accepted event afterwards means that a receiver claimed the key.
    override.ignore();
    QCoreApplication::sendEvent(focus, &override);
    if (!override.isAccepted()) {
        const auto intent = sheetIntentFor(table_, override.keyCombination(), editing());
        if (intent && (!held.autoRepeat || firesOnAutoRepeat(*intent))) {
            perform(*intent);
            return;
        }
    }
    if (!focus) return;
    QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text, held.autoRepeat);
    QCoreApplication::sendEvent(focus, &press);
}

bool PageKeys::eventFilter(QObject* watched, QEvent* event) {
    // Events of a widget that is no longer the focus widget are left alone.
    if (watched != focus_.data()) return false;
    // Keys typed while a chord field is on its way are the field's.
    if (typeAhead_->intercept(event)) return true;
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The window system offers a typed character to the shortcuts under the key's other names
        // too ("#" is also Shift+3 on many layouts): a character the page's handler takes is kept
        // from the table, so its key press reaches the handler first.
        if (!editing() && !key->isAutoRepeat() && handlerTakes(key)) {
            // An accepted override tells Qt to skip the shortcuts and deliver the key as a normal
            // press, which comes back through this filter.
            key->accept();
            return true;
        }
        // Looked up as if nothing were being edited, so the keys that are barred while editing are
        // found too and can be handed to the editor below.
        const auto bound = sheetIntentFor(table_, key->keyCombination(), false);
        // Outside editing a key of the table is left unclaimed here, which lets its shortcut fire.
        if (!bound || !editing()) return false;
        // While editing, undo and redo stay the sheet's; every other key of the table goes to the
        // editor that has the focus.
        if (std::holds_alternative<UndoIntent>(*bound) || std::holds_alternative<RedoIntent>(*bound)) {
            key->accept(); // the key press comes here, before the editor
            return true;
        }
        // Not claimed for the editor, so its shortcut can still match. perform sends this intent
        // to runEscapeChain, which has steps for ending a section or free text edit.
        if (std::holds_alternative<ExitCutModeIntent>(*bound)) return false;
        // Claiming the key keeps the sheet's shortcut from firing; the press that follows then
        // reaches the focused editor through the scene.
        key->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Catches the undo and redo presses claimed in the override stage. It must come before the
    // scene is served, or the editor would see them first.
    if (editing()) {
        const auto bound = sheetIntentFor(table_, key->keyCombination(), true);
        if (bound &&
            (std::holds_alternative<UndoIntent>(*bound) || std::holds_alternative<RedoIntent>(*bound))) {
            perform(*bound);
            key->accept();
            return true;
        }
    }
    QGraphicsScene* scene = sceneOf(focus_);
    const bool itemFocused = scene && scene->focusItem();
    if (itemFocused) {
        // The focused item (a selected chord block, an open field) answers first.
        key->accept();
        // Sent straight to the scene and marked accepted beforehand, so the key counts as declined
        // only if the scene or its item ignores it.
        QCoreApplication::sendEvent(scene, key);
        if (key->isAccepted()) return true;
    }
    // Repeats of a held key never reach the handler, so holding a delete key down removes one
    // thing, not a whole series.
    if (!key->isAutoRepeat() && handleKeyDown(key)) {
        key->accept();
        return true;
    }
    if (!itemFocused) return false; // the view scrolls, or the window gets it
    key->ignore();                  // on to the enclosing widgets, without the scene a second time
    return true;
}

// handlerTakes asks the same decision function with the same arguments ahead of the press. A step
// added here needs its answer there, or a shortcut may take the character first.
bool PageKeys::handleKeyDown(QKeyEvent* event) {
    const PageKeyDecision d = pageKeyStep(event->text(), event->key(), editingInPlace(), noteEditMode());
    switch (d.step) {
    case PageKeyStep::helpSlides:
        if (focus_) showHelpSlideshow(focus_, kompassHelpSlides());
        return true;
    case PageKeyStep::barMark:
        barSelect_.startBarMarkMove(d.direction, d.extend);
        return true;
    case PageKeyStep::cycleAccidental:
        // False when there was nothing to change, and the key then travels on to the view or the
        // window.
        return cycleAccidental();
    case PageKeyStep::deleteChain:
        return runDeleteChain();
    case PageKeyStep::ignoreDelete:
    case PageKeyStep::passOn:
        return false;
    }
    return false;
}

// Serves shortcuts, held keys and the undo and redo presses caught by the filter. Unknown intents
// fall off the end without effect.
void PageKeys::perform(const SheetIntent& intent) {
    // While a section label is edited, cut mode, multi-rests, song tools, note values, the grid
    // and the tuplet toggle are dropped. The arrows and enter make their own check in their
    // decision functions.
    const bool sectionEdited = marks_.state().editingSection.has_value();
    AppSettingsController& settings = page_.settingsScope().controllerOf();
    const PageSheetInputs& in = page_.inputs();
    if (std::holds_alternative<UndoIntent>(intent)) {
        page_.document().undo();
    } else if (std::holds_alternative<RedoIntent>(intent)) {
        page_.document().redo();
    } else if (std::holds_alternative<ClipCopyIntent>(intent) ||
               std::holds_alternative<ClipCutIntent>(intent) ||
               std::holds_alternative<ClipPasteIntent>(intent)) {
        clipboardCommand(intent);
    } else if (std::holds_alternative<ToggleCutModeIntent>(intent)) {
        if (!sectionEdited) tools_.toggleCutMode();
    } else if (std::holds_alternative<MultiRestIntent>(intent)) {
        if (!sectionEdited)
            page_.applyOutcome(toggleMultiRestOnSelection(*page_.song(), page_.document().selection(),
                                                          page_.document().currentBar()));
    } else if (const auto* tool = std::get_if<SongToolIntent>(&intent)) {
        if (!sectionEdited && in.songToolsBus) in.songToolsBus->request(tool->action);
    } else if (std::holds_alternative<DotNoteIntent>(intent)) {
        dotLastNote();
    } else if (const auto* value = std::get_if<SetNoteValueIntent>(&intent)) {
        if (!sectionEdited) setNoteValue(value->beats);
    } else if (const auto* grid = std::get_if<SetGridIntent>(&intent)) {
        if (!sectionEdited) settings.setSubdivisionsPerBeat(grid->subdivisionsPerBeat);
    } else if (std::holds_alternative<ToggleTupletIntent>(intent)) {
        // Switches between 3 and 1: a ratio of 3 becomes 1, and whatever else is set becomes 3.
        if (!sectionEdited) settings.setActiveTupletRatio(settings.settings().activeTupletRatio == 3 ? 1 : 3);
    } else if (const auto* move = std::get_if<MoveNoteIntent>(&intent)) {
        runArrow(*move);
    } else if (std::holds_alternative<ToggleBowIntent>(intent)) {
        if (notes_.toggleBow) notes_.toggleBow();
    } else if (std::holds_alternative<CommitNoteMoveIntent>(intent)) {
        runEnter();
    } else if (std::holds_alternative<ExitCutModeIntent>(intent)) {
        // Leaving cut mode is only one step of this chain, so the intent may end something else
        // first.
        runEscapeChain();
    }
}

void PageKeys::setNoteValue(double beats) {
    AppSettingsController& settings = page_.settingsScope().controllerOf();
    settings.setActiveNote(beats);
    // The grid follows the value: 0.25 beats gives 4 subdivisions per beat, 0.5 or 1 beat gives 2.
    settings.setSubdivisionsPerBeat(beats <= 0.25 + kEps ? 4.0 : 2.0);
    if (settings.settings().activeTupletRatio != 1) settings.setActiveTupletRatio(1);
    if (page_.document().selection().note && notes_.setSelectedNoteLength)
        notes_.setSelectedNoteLength(beats);
}

// Selected bars take precedence over selected chords. An intent that is neither copy nor cut is
// treated as paste, and pasting from an empty clipboard does nothing.
void PageKeys::clipboardCommand(const SheetIntent& intent) {
    NotenAblage* clipboard = page_.inputs().clipboard;
    if (!clipboard) return;
    const Song& song = *page_.song();
    const Selection& sel = page_.document().selection();
    const bool copy = std::holds_alternative<ClipCopyIntent>(intent);
    const bool cut = std::holds_alternative<ClipCutIntent>(intent);
    if (!sel.bars.isEmpty()) {
        if (copy) page_.applyOutcome(clipCopyBars(song, sel));
        if (cut) page_.applyOutcome(clipCutBars(song, sel));
        if (!copy && !cut && !clipboard->takte().isEmpty())
            page_.applyOutcome(clipPasteBars(song, sel, clipboard->takte()));
        return;
    }
    const QList<ChordRef> refs = sel.orderedChords();
    if (refs.isEmpty()) return;
    // A cut fills the clipboard before the chords are deleted, while the references still point at
    // their content.
    if (copy || cut) copyChordsToClipboard(song, refs, *clipboard);
    if (cut) page_.applyOutcome(deleteChordRefs(*page_.song(), refs));
    if (!copy && !cut && !clipboard->akkorde().isEmpty())
        page_.applyOutcome(pasteOntoChordRefs(song, refs, *clipboard));
}

// One press removes one thing. The result tells the key handler whether the key was used up.
bool PageKeys::runDeleteChain() {
    Selection& sel = page_.document().selection();
    const bool noteEdit = noteEditMode();
    const DeleteContext c{.lastPlacedMarker = marks_.state().lastPlacedMarker.has_value(),
                          .selectedMarker = sel.marker.has_value(),
                          .selectedSection = sel.section.has_value(),
                          .selectedVolta = sel.volta != nullptr,
                          .selectedBarline = sel.barline.has_value(),
                          .repeatRegion = !sel.repeatBars.isEmpty(),
                          .freeTextSelected = sel.freeTextId.has_value(),
                          .noteSelected = sel.note.has_value(),
                          .noteEditMode = noteEdit,
                          .stepCursor = noteKeys_.entry().stepCursor.has_value(),
                          .barsSelected = !sel.bars.isEmpty()};
    DeleteStep step = deleteStep(c);
    // Swallowing can fail when there is no suitable rest at the cursor; the choice is then made
    // again, knowing only whether bars are selected.
    if (step == DeleteStep::swallowRest) {
        const bool swallowed = swallowRestAtCursor();
        if (swallowed) return true;
        step = deleteStepAfterSwallow(swallowed, c.barsSelected);
    }
    const Song& song = *page_.song();
    switch (step) {
    case DeleteStep::ignore:
        return false;
    case DeleteStep::removeLastPlacedMarker: {
        const MarkerRef m = *marks_.state().lastPlacedMarker;
        page_.applyOutcome(removeMarker(song, m.bar, m.kind));
        return true;
    }
    case DeleteStep::removeSelectedMarker: {
        const MarkerRef m = *sel.marker;
        page_.applyOutcome(removeMarker(song, m.bar, m.kind));
        marks_.selectMarker(std::nullopt);
        return true;
    }
    case DeleteStep::deleteSection: {
        const int bar = *sel.section;
        page_.applyOutcome(handleSectionDelete(song, bar));
        marks_.selectSection(std::nullopt);
        return true;
    }
    case DeleteStep::deleteVolta: {
        // Kept in a local so that applying the outcome cannot pull it away. The selection is
        // fetched anew afterwards to clear the volta.
        const VoltaPairPtr pair = sel.volta;
        page_.applyOutcome(handleVoltaDelete(song, pair));
        selection_.apply(setSelectedVolta(page_.document().selection(), nullptr, noteEdit));
        return true;
    }
    case DeleteStep::deleteBarline: {
        const int bar = *sel.barline;
        page_.applyOutcome(handleBarlineDelete(song, bar));
        selection_.apply(setSelectedBarline(page_.document().selection(), std::nullopt, noteEdit));
        return true;
    }
    case DeleteStep::deleteRepeatBars:
        page_.applyOutcome(deleteSelectedRepeatBars(song, sel));
        return true;
    case DeleteStep::deleteFreeText:
        // The key counts as taken even with no operation installed, so it does not wander on to
        // the window.
        if (notes_.deleteSelectedFreeText) notes_.deleteSelectedFreeText();
        return true;
    case DeleteStep::deleteBars: {
        // The bar action takes a clip list for its other actions too; without a clipboard it gets
        // an empty one.
        const QList<BarPtr> clip =
            page_.inputs().clipboard ? page_.inputs().clipboard->takte() : QList<BarPtr>();
        page_.applyOutcome(handleBarAction(song, sel, ChordAction::delete_, clip, {}));
        return true;
    }
    case DeleteStep::removeNote:
        removeSelectedNote();
        return true;
    case DeleteStep::swallowRest:
        return true;
    }
    return false;
}

// Each press undoes one layer of state, the one escapeStep picks from the flags.
void PageKeys::runEscapeChain() {
    Selection& sel = page_.document().selection();
    const PageSheetInputs& in = page_.inputs();
    AppSettingsController& settings = page_.settingsScope().controllerOf();
    const bool noteEdit = noteEditMode();
    const EscapeContext c{
        .editingSection = marks_.state().editingSection.has_value(),
        .editingFreeText = page_.freeTexts().editing(),
        .recordArmed = in.midiInput && in.midiInput->mode() == MidiInputMode::record,
        .sectionPlacing = in.sectionMode && in.sectionMode->state() == SectionModeState::placing,
        .voltaActive = in.voltaMode && in.voltaMode->state() != VoltaModeState::idle,
        .markerPlacing = in.markerPlace && in.markerPlace->state() == MarkerPlaceState::placing,
        .tupletActive = settings.settings().activeTupletRatio != 1,
        .lastPlacedMarker = marks_.state().lastPlacedMarker.has_value(),
        .selectedMarker = sel.marker.has_value(),
        .textTool = in.textTool && in.textTool->active(),
        .selectedSection = sel.section.has_value(),
        .selectedVolta = sel.volta != nullptr,
        .selectedBarline = sel.barline.has_value(),
        .selectedFreeText = sel.freeTextId.has_value(),
        .noteEditMode = noteEdit,
        .noteSelected = sel.note.has_value(),
        .stepCursor = noteKeys_.entry().stepCursor.has_value()};
    switch (escapeStep(c)) {
    case EscapeStep::endSectionEdit:
        marks_.setEditingSection(std::nullopt);
        break;
    case EscapeStep::cancelFreeTextEdit:
        if (notes_.cancelFreeTextEdit) notes_.cancelFreeTextEdit();
        break;
    case EscapeStep::disarmRecord:
        // Used without a null test, as are the section, volta, marker and text tools below. That
        // holds only while escapeStep returns such a step solely when its flag is set, since each
        // flag includes the pointer test.
        in.midiInput->disarmRecord();
        break;
    case EscapeStep::completeSectionTool:
        in.sectionMode->complete();
        break;
    case EscapeStep::cancelVoltaTool:
        in.voltaMode->cancel();
        break;
    case EscapeStep::deactivateMarkerTool:
        in.markerPlace->deactivate();
        break;
    case EscapeStep::resetTuplet:
        settings.setActiveTupletRatio(1);
        break;
    case EscapeStep::clearLastPlacedMarker:
        // Cleared directly in the shared state, so the page has to be told to build again.
        marks_.state().lastPlacedMarker.reset();
        page_.markNeedsBuild();
        break;
    case EscapeStep::clearSelectedMarker:
        marks_.selectMarker(std::nullopt);
        break;
    case EscapeStep::exitTextTool:
        in.textTool->cancel();
        break;
    case EscapeStep::clearSelectedSection:
        marks_.selectSection(std::nullopt);
        break;
    case EscapeStep::clearSelectedVolta:
        selection_.apply(setSelectedVolta(sel, nullptr, noteEdit));
        break;
    case EscapeStep::clearSelectedBarline:
        selection_.apply(setSelectedBarline(sel, std::nullopt, noteEdit));
        break;
    case EscapeStep::clearSelectedFreeText:
        // Changed in place rather than through the selection object, so the signal must be emitted
        // by hand.
        sel.freeTextId.reset();
        emit page_.document().selectionChanged();
        break;
    case EscapeStep::exitCutMode:
        if (in.cutMode) in.cutMode->deactivate();
        break;
    case EscapeStep::exitNoteEditMode:
        exitNoteEditMode();
        break;
    }
}

void PageKeys::exitNoteEditMode() {
    // The mode's own listener drops its note and cursor; with the mode off they go here.
    Selection& sel = page_.document().selection();
    if (noteEditMode()) page_.inputs().noteEditMode->cancel();
    // When the mode's listener has already cleared everything, no second signal goes out.
    if (sel.note || sel.noteMoved || noteKeys_.entry().stepCursor) {
        sel.note.reset();
        sel.noteMoved = false;
        noteKeys_.entry().stepCursor.reset();
        emit page_.document().selectionChanged();
    }
}

// Empty means no selected note or a reference that no longer fits the song. A rest or an unpitched
// note gives 0, which is a valid step, so callers must test for presence and not for zero.
std::optional<int> PageKeys::staffStepOfSelectedNote() const {
    const Selection& sel = page_.document().selection();
    if (!sel.note) return std::nullopt;
    const Song& song = *page_.song();
    if (sel.note->bar < 0 || sel.note->bar >= song.bars.size()) return std::nullopt;
    const Bar& bar = *song.bars[sel.note->bar];
    if (sel.note->note < 0 || sel.note->note >= bar.notes.size()) return std::nullopt;
    const Note& n = bar.notes[sel.note->note];
    if (n.isRest || !n.pitchMidi) return 0;
    return staffStepFromMidi(*n.pitchMidi, song.clef == Clef::bass ? 12 : 0);
}

// Requires a selected note. A reference that no longer fits the song is just cleared, without an
// edit.
void PageKeys::removeSelectedNote() {
    Selection& sel = page_.document().selection();
    const NoteRef ref = *sel.note;
    const std::optional<int> step = staffStepOfSelectedNote();
    std::optional<double> start;
    if (step) {
        // Read before the removal, because afterwards the same index may name another entry of the
        // bar or none.
        start = page_.song()->bars[ref.bar]->notes[ref.note].startBeat;
        page_.applyOutcome(removeManualNoteAt(*page_.song(), ref.bar, *start, restPieceLookup));
    }
    Selection& after = page_.document().selection();
    after.note.reset();
    after.noteMoved = false;
    // The cursor takes the removed note's place: a note in bar 2 at beat 1.5 leaves it at bar 2,
    // beat 1.5, on the same staff step, ready for the next entry.
    if (step && noteEditMode()) noteKeys_.entry().stepCursor = StepCursor{ref.bar, *start, *step};
    emit page_.document().selectionChanged();
}

// Requires a step cursor. An unhandled outcome is not applied, and false lets the delete chain
// choose another step.
bool PageKeys::swallowRestAtCursor() {
    const StepCursor cursor = *noteKeys_.entry().stepCursor;
    const EditOutcome o = swallowRestAt(*page_.song(), cursor.bar, cursor.beat, restPieceLookup);
    if (!o.handled) return false;
    page_.applyOutcome(o);
    return true;
}

// A trial run that must change nothing, since the real key press still follows.
bool PageKeys::handlerTakes(const QKeyEvent* event) const {
    const PageKeyDecision d = pageKeyStep(event->text(), event->key(), editingInPlace(), noteEditMode());
    switch (d.step) {
    case PageKeyStep::helpSlides:
    case PageKeyStep::barMark:
        return true;
    case PageKeyStep::cycleAccidental:
        return accidentalCycle().handled;
    case PageKeyStep::deleteChain:
    case PageKeyStep::ignoreDelete:
    case PageKeyStep::passOn:
        // Delete keys are not claimed ahead of the table; unless a shortcut takes them, they reach
        // the handler as normal presses.
        return false;
    }
    return false;
}

// Only computes the outcome. The same key press can ask for it twice, once to claim the key and
// once to act, so it has to stay free of side effects.
EditOutcome PageKeys::accidentalCycle() const {
    const Selection& sel = page_.document().selection();
    return cycleForcedAccidental(*page_.song(),
                                 AccidentalTarget{.selected = sel.note,
                                                  .hovered = noteTaps_.hover().hoveredNote,
                                                  .noteEditActive = noteEditMode(),
                                                  .hasStepCursor = noteKeys_.entry().stepCursor.has_value()});
}

bool PageKeys::cycleAccidental() {
    const EditOutcome o = accidentalCycle();
    if (!o.handled) return false;
    page_.applyOutcome(o);
    return true;
}

void PageKeys::dotLastNote() {
    const Selection& sel = page_.document().selection();
    // The selected note, the hovered note and the cursor position are all handed over; dotNote
    // decides between them.
    DotTarget target{.selected = sel.note, .hovered = noteTaps_.hover().hoveredNote};
    if (noteKeys_.entry().stepCursor)
        target.cursor = std::pair{noteKeys_.entry().stepCursor->bar, noteKeys_.entry().stepCursor->beat};
    page_.applyOutcome(dotNote(*page_.song(), target));
}

void PageKeys::runEnter() {
    const Selection& sel = page_.document().selection();
    // Stands in for the selection test, so a reference outside the song counts as no note, and the
    // indexing below stays in range.
    const std::optional<int> noteStep = staffStepOfSelectedNote();
    const EnterContext c{.editingInPlace = editingInPlace(),
                         .noteEditMode = noteEditMode(),
                         .tripletActiveOrBuilding =
                             page_.settingsNow().activeTupletRatio == 3 || page_.tupletBuildup().isActive(),
                         .noteSelected = noteStep.has_value(),
                         .stepCursor = noteKeys_.entry().stepCursor.has_value()};
    switch (enterStep(c)) {
    case EnterStep::tupletEnter:
        if (!notes_.cursorTupletEnter) return;
        if (noteStep) {
            const NoteRef ref = *sel.note;
            notes_.cursorTupletEnter(ref.bar, page_.song()->bars[ref.bar]->notes[ref.note].startBeat,
                                     *noteStep);
        } else {
            // Without a selected note the cursor must exist, so enterStep may choose the tuplet
            // step only when one of the two is present.
            notes_.cursorTupletEnter(noteKeys_.entry().stepCursor->bar, noteKeys_.entry().stepCursor->beat,
                                     noteKeys_.entry().stepCursor->step);
        }
        return;
    case EnterStep::noteCommit:
        if (notes_.commitNote) notes_.commitNote();
        return;
    case EnterStep::cursorEnter:
        if (notes_.cursorEnter) notes_.cursorEnter();
        return;
    case EnterStep::nothing:
        return;
    }
}

// One intent carries both readings of an arrow: a selected note uses the staff step, group flag
// and a beat shift worked out from the current grid, while the cursor uses the column, fine and
// staff steps as they are.
void PageKeys::runArrow(const MoveNoteIntent& move) {
    switch (arrowStep(editingInPlace(), page_.document().selection().note.has_value(),
                      noteKeys_.entry().stepCursor.has_value(), noteEditMode())) {
    case ArrowStep::noteMove:
        if (notes_.moveSelectedNote)
            notes_.moveSelectedNote(move.staff, move.wholeGroup,
                                    noteMoveBeatShift(move, page_.settingsNow().subdivisionsPerBeat));
        return;
    case ArrowStep::cursorMove:
        if (notes_.moveCursor) notes_.moveCursor(move.column, move.fine, move.staff);
        return;
    case ArrowStep::nothing:
        return;
    }
}

} // namespace cv

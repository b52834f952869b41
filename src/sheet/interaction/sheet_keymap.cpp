/*
 * Holds the sheet's keyboard decisions as functions without state of their own: a shortcut table
 * built per note-entry layout, a lookup into it, and step functions for keys whose effect depends
 * on the current selection, tool or mode. The caller gathers the context flags, asks for a step
 * and carries it out. In the chains the order of the tests is the priority, so moving a line
 * changes which action wins when several flags are set.
 */
#include "sheet/interaction/sheet_keymap.h"

namespace cv {

namespace {

constexpr Qt::KeyboardModifiers kCommand = Qt::ControlModifier;

SheetShortcut entry(Qt::KeyboardModifiers mods, Qt::Key key, SheetIntent intent, bool whileEditing = false) {
    return SheetShortcut{QKeyCombination(mods, key), std::move(intent), whileEditing};
}

// The visitor converts whichever alternative is held, so this compiles only while every
// alternative of NoteInputIntent is also one of SheetIntent.
SheetIntent fromNoteInput(const NoteInputIntent& intent) {
    return std::visit([](const auto& i) -> SheetIntent { return i; }, intent);
}

} // namespace

QList<SheetShortcut> sheetShortcuts(NoteInputScheme scheme) {
    QList<SheetShortcut> t;
    t << entry(kCommand, Qt::Key_Z, UndoIntent{}, true);
    t << entry(kCommand | Qt::ShiftModifier, Qt::Key_Z, RedoIntent{}, true);
    t << entry(Qt::NoModifier, Qt::Key_Escape, ExitCutModeIntent{}, true);
    t << entry(kCommand, Qt::Key_C, ClipCopyIntent{});
    t << entry(kCommand, Qt::Key_X, ClipCutIntent{});
    t << entry(kCommand, Qt::Key_V, ClipPasteIntent{});

    struct Arrow {
        Qt::Key key;
        int column;
        int staff;
    };
    // Left and Right change only the column, Up and Down only the staff, with Up as +1.
    const Arrow arrows[] = {
        {Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_Up, 0, 1}, {Qt::Key_Down, 0, -1}};
    for (const Arrow& a : arrows) {
        const MoveNoteIntent plain{a.column, a.staff, false, false};
        t << entry(Qt::NoModifier, a.key, plain);
        // Matching compares modifiers exactly, so Command with an arrow needs its own entry to act
        // like the bare arrow.
        t << entry(kCommand, a.key, plain);
        t << entry(Qt::ShiftModifier | Qt::AltModifier, a.key,
                   MoveNoteIntent{a.column, a.staff, true, false});
        // The fine step exists only along the beat; Shift with Up or Down gets no entry here.
        if (a.column != 0)
            t << entry(Qt::ShiftModifier, a.key, MoveNoteIntent{a.column, a.staff, false, true});
    }

    t << entry(Qt::NoModifier, Qt::Key_Return, CommitNoteMoveIntent{});
    // Return and the keypad's Enter are different Qt keys, and the latter carries the keypad
    // modifier, so each action on them is bound twice.
    t << entry(Qt::KeypadModifier, Qt::Key_Enter, CommitNoteMoveIntent{});
    t << entry(Qt::ShiftModifier, Qt::Key_Return, ToggleBowIntent{});
    t << entry(Qt::ShiftModifier | Qt::KeypadModifier, Qt::Key_Enter, ToggleBowIntent{});

    t << entry(Qt::NoModifier, Qt::Key_C, ToggleCutModeIntent{});
    struct Letter {
        Qt::Key key;
        SongToolAction action;
    };
    // I, K, W and T as the help's shortcut list presents them; P combines or splits multi-bar rests.
    const Letter letters[] = {
        {Qt::Key_L, SongToolAction::lyrics},   {Qt::Key_N, SongToolAction::noten},
        {Qt::Key_R, SongToolAction::wdh},      {Qt::Key_A, SongToolAction::section},
        {Qt::Key_V, SongToolAction::volta},    {Qt::Key_D, SongToolAction::daCapo},
        {Qt::Key_E, SongToolAction::segno},    {Qt::Key_O, SongToolAction::coda},
        {Qt::Key_X, SongToolAction::noChord},  {Qt::Key_I, SongToolAction::strich},
        {Qt::Key_K, SongToolAction::noteEdit}, {Qt::Key_W, SongToolAction::timeSig},
        {Qt::Key_T, SongToolAction::text},
    };
    for (const Letter& l : letters)
        t << entry(Qt::NoModifier, l.key, SongToolIntent{l.action});
    t << entry(Qt::NoModifier, Qt::Key_P, MultiRestIntent{});

    // Merged last on purpose of lookup order: sheetIntentFor takes the first match, so if a layout
    // used a key already bound above, the entry above would win.
    for (const NoteInputBinding& b : noteInputShortcuts(scheme))
        t << SheetShortcut{b.key, fromNoteInput(b.intent), false};
    return t;
}

std::optional<SheetIntent> sheetIntentFor(const QList<SheetShortcut>& table, QKeyCombination pressed,
                                          bool editing) {
    for (const SheetShortcut& s : table) {
        if (s.key != pressed) continue;
        // The first entry with the key decides. A hidden one ends the search instead of letting a
        // later entry for the same key through.
        if (editing && !s.whileEditing) return std::nullopt;
        return s.intent;
    }
    return std::nullopt;
}

// Lists the repeating intents; anything else, including a newly added alternative, does not repeat
// until it is named here. Copy, cut and paste repeat as well.
bool firesOnAutoRepeat(const SheetIntent& intent) {
    return std::holds_alternative<UndoIntent>(intent) || std::holds_alternative<RedoIntent>(intent) ||
           std::holds_alternative<MoveNoteIntent>(intent) ||
           std::holds_alternative<SetNoteValueIntent>(intent) ||
           std::holds_alternative<SetGridIntent>(intent) || std::holds_alternative<ClipCopyIntent>(intent) ||
           std::holds_alternative<ClipPasteIntent>(intent) || std::holds_alternative<ClipCutIntent>(intent);
}

// Symbols are compared as typed text, so they work wherever a keyboard layout puts them, while the
// two delete keys are compared by key code. During an in-place edit the symbols fall through to
// passOn. So does "?" outside note edit mode.
PageKeyDecision pageKeyStep(const QString& text, int key, bool editingInPlace, bool noteEditMode) {
    if (!editingInPlace) {
        if (text == u"?" && noteEditMode) return {PageKeyStep::helpSlides};
        if (text == u"<") return {PageKeyStep::barMark, -1, false};
        if (text == u">") return {PageKeyStep::barMark, 1, false};
        if (text == u"\u2264") return {PageKeyStep::barMark, -1, true};
        if (text == u"\u2265") return {PageKeyStep::barMark, 1, true};
        if (text == u"#") return {PageKeyStep::cycleAccidental};
    }
    if (key != Qt::Key_Backspace && key != Qt::Key_Delete) return {PageKeyStep::passOn};
    // Kept apart from passOn so the caller can tell a delete key pressed during an edit from a key
    // that means nothing here.
    if (editingInPlace) return {PageKeyStep::ignoreDelete};
    return {PageKeyStep::deleteChain};
}

// Specific targets come before the bars, so with both a note and bars selected only the note is
// removed, and the bars go when nothing above applies.
DeleteStep deleteStep(const DeleteContext& c) {
    if (c.lastPlacedMarker) return DeleteStep::removeLastPlacedMarker;
    if (c.selectedMarker) return DeleteStep::removeSelectedMarker;
    if (c.selectedSection) return DeleteStep::deleteSection;
    if (c.selectedVolta) return DeleteStep::deleteVolta;
    if (c.selectedBarline) return DeleteStep::deleteBarline;
    if (c.repeatRegion) return DeleteStep::deleteRepeatBars;
    if (c.freeTextSelected) return DeleteStep::deleteFreeText;
    if (c.noteSelected) return DeleteStep::removeNote;
    // Whether there is a rest to swallow is not known here. The caller tries it and passes the
    // outcome to deleteStepAfterSwallow, which resumes the chain at the bars.
    if (c.noteEditMode && c.stepCursor) return DeleteStep::swallowRest;
    return c.barsSelected ? DeleteStep::deleteBars : DeleteStep::ignore;
}

DeleteStep deleteStepAfterSwallow(bool swallowed, bool barsSelected) {
    if (swallowed) return DeleteStep::ignore;
    return barsSelected ? DeleteStep::deleteBars : DeleteStep::ignore;
}

// One press undoes one layer: running edits first, then recording and tools, then selections, and
// last the modes. With a volta tool active and a barline selected, the first Escape cancels the
// tool and the selection stays for the next.
EscapeStep escapeStep(const EscapeContext& c) {
    if (c.editingSection) return EscapeStep::endSectionEdit;
    if (c.editingFreeText) return EscapeStep::cancelFreeTextEdit;
    if (c.recordArmed) return EscapeStep::disarmRecord;
    if (c.sectionPlacing) return EscapeStep::completeSectionTool;
    if (c.voltaActive) return EscapeStep::cancelVoltaTool;
    if (c.markerPlacing) return EscapeStep::deactivateMarkerTool;
    if (c.tupletActive) return EscapeStep::resetTuplet;
    if (c.lastPlacedMarker) return EscapeStep::clearLastPlacedMarker;
    if (c.selectedMarker) return EscapeStep::clearSelectedMarker;
    if (c.textTool) return EscapeStep::exitTextTool;
    if (c.selectedSection) return EscapeStep::clearSelectedSection;
    if (c.selectedVolta) return EscapeStep::clearSelectedVolta;
    if (c.selectedBarline) return EscapeStep::clearSelectedBarline;
    if (c.selectedFreeText) return EscapeStep::clearSelectedFreeText;
    // Cut mode is left only when note editing has no trace. A selected note or a step cursor is
    // enough to give exitNoteEditMode, even with noteEditMode off.
    if (!c.noteEditMode && !c.noteSelected && !c.stepCursor) return EscapeStep::exitCutMode;
    return EscapeStep::exitNoteEditMode;
}

EnterStep enterStep(const EnterContext& c) {
    if (c.editingInPlace) return EnterStep::nothing;
    // Tested before the plain commit, so in note edit mode a selected note goes to the triplet
    // entry while a triplet is active or being built.
    if (c.noteEditMode && c.tripletActiveOrBuilding && (c.noteSelected || c.stepCursor))
        return EnterStep::tupletEnter;
    if (c.noteEditMode && c.tripletActiveOrBuilding) return EnterStep::nothing;
    if (c.noteSelected) return EnterStep::noteCommit;
    if (c.stepCursor && c.noteEditMode) return EnterStep::cursorEnter;
    return EnterStep::nothing;
}

// A selected note takes the arrows in any mode and beats the cursor, which needs note edit mode.
ArrowStep arrowStep(bool editingInPlace, bool noteSelected, bool stepCursor, bool noteEditMode) {
    if (editingInPlace) return ArrowStep::nothing;
    if (noteSelected) return ArrowStep::noteMove;
    if (stepCursor && noteEditMode) return ArrowStep::cursorMove;
    return ArrowStep::nothing;
}

// The result is a signed shift in beats. With 2 subdivisions per beat, Right gives 1 / 2 = 0.5 and
// Left gives -0.5; a fine step gives 0.25 or -0.25 whatever the grid is. Up and Down have column 0
// and so shift by nothing.
double noteMoveBeatShift(const MoveNoteIntent& intent, double subdivisionsPerBeat) {
    if (intent.fine) return intent.column * 0.25;
    // Guards the division below; without a usable grid a normal step stays put, while a fine step
    // has already returned.
    if (subdivisionsPerBeat <= 0) return 0;
    // The divisor is a double, so this is no integer division and 1 / 4 gives 0.25, not 0.
    return intent.column / subdivisionsPerBeat;
}

} // namespace cv

#pragma once
// The sheet's keyboard as tables and steps: which key gives which intent (and which stay bound
// while something is edited in place), which intents fire again on auto-repeat, what the page's own
// key handler takes before the table (help, bar marking, accidental, Delete), and the chains that
// Delete, Escape, Enter and the arrows walk down. The page carries the answers out.

#include "buses/edit_request_buses.h"
#include "sheet/interaction/sheet_intents.h"

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace cv {

struct UndoIntent {
    friend bool operator==(const UndoIntent&, const UndoIntent&) = default;
};
struct RedoIntent {
    friend bool operator==(const RedoIntent&, const RedoIntent&) = default;
};
struct ClipCopyIntent {
    friend bool operator==(const ClipCopyIntent&, const ClipCopyIntent&) = default;
};
struct ClipCutIntent {
    friend bool operator==(const ClipCutIntent&, const ClipCutIntent&) = default;
};
struct ClipPasteIntent {
    friend bool operator==(const ClipPasteIntent&, const ClipPasteIntent&) = default;
};
struct ToggleCutModeIntent {
    friend bool operator==(const ToggleCutModeIntent&, const ToggleCutModeIntent&) = default;
};
struct MultiRestIntent {
    friend bool operator==(const MultiRestIntent&, const MultiRestIntent&) = default;
};
struct SongToolIntent {
    SongToolAction action = SongToolAction::noten;
    friend bool operator==(const SongToolIntent&, const SongToolIntent&) = default;
};
struct MoveNoteIntent {
    int column = 0; // -1, 0 or 1
    int staff = 0;  // -1, 0 or 1
    bool wholeGroup = false;
    bool fine = false;
    friend bool operator==(const MoveNoteIntent&, const MoveNoteIntent&) = default;
};
struct ToggleBowIntent {
    friend bool operator==(const ToggleBowIntent&, const ToggleBowIntent&) = default;
};
struct CommitNoteMoveIntent {
    friend bool operator==(const CommitNoteMoveIntent&, const CommitNoteMoveIntent&) = default;
};
struct ExitCutModeIntent {
    friend bool operator==(const ExitCutModeIntent&, const ExitCutModeIntent&) = default;
};

using SheetIntent = std::variant<UndoIntent, RedoIntent, ClipCopyIntent, ClipCutIntent, ClipPasteIntent,
                                 ToggleCutModeIntent, MultiRestIntent, SongToolIntent, DotNoteIntent,
                                 SetNoteValueIntent, SetGridIntent, ToggleTupletIntent, MoveNoteIntent,
                                 ToggleBowIntent, CommitNoteMoveIntent, ExitCutModeIntent>;

struct SheetShortcut {
    QKeyCombination key;
    SheetIntent intent;
    bool whileEditing = false; // stays bound while a label, a free text or a chord field is edited
    friend bool operator==(const SheetShortcut&, const SheetShortcut&) = default;
};

// The shortcut table of a page with the note-entry keys of `scheme` merged in ("Command" is Qt's
// Control; keypad keys carry Qt::KeypadModifier).
QList<SheetShortcut> sheetShortcuts(NoteInputScheme scheme);

// The intent a key gives, none when the table binds nothing for it at the moment (editing hides
// every entry but undo, redo and Escape).
std::optional<SheetIntent> sheetIntentFor(const QList<SheetShortcut>& table, QKeyCombination pressed,
                                          bool editing);

// Whether a held key fires the intent again: undo, redo, arrows and the value setters repeat; the
// toggles (cut mode, tools, triplet, bow, dot, multi-bar rest) would flip back and forth and do not.
bool firesOnAutoRepeat(const SheetIntent& intent);

// What the page's own key handler does with a key-down before the shortcut table sees it.
enum class PageKeyStep { passOn, helpSlides, barMark, cycleAccidental, deleteChain, ignoreDelete };
struct PageKeyDecision {
    PageKeyStep step = PageKeyStep::passOn;
    int direction = 0;   // barMark: -1 or +1
    bool extend = false; // barMark: "≤" and "≥" extend the marking
};
// `text` is the typed character; `editingInPlace`: a section label or a free text is edited.
// Auto-repeats never reach these steps.
PageKeyDecision pageKeyStep(const QString& text, int key, bool editingInPlace, bool noteEditMode);

// Delete and Backspace: the first of these that applies.
struct DeleteContext {
    bool lastPlacedMarker = false;
    bool selectedMarker = false;
    bool selectedSection = false;
    bool selectedVolta = false;
    bool selectedBarline = false;
    bool repeatRegion = false;
    bool freeTextSelected = false;
    bool noteSelected = false;
    bool noteEditMode = false;
    bool stepCursor = false;
    bool barsSelected = false;
};
enum class DeleteStep {
    ignore,
    removeLastPlacedMarker,
    removeSelectedMarker,
    deleteSection,
    deleteVolta,
    deleteBarline,
    deleteRepeatBars,
    deleteFreeText,
    swallowRest, // then, when it did not act, the bars as below
    deleteBars,
    removeNote,
};
DeleteStep deleteStep(const DeleteContext& c);
// After `swallowRest`: the bars when the rest was not swallowed and bars are selected.
DeleteStep deleteStepAfterSwallow(bool swallowed, bool barsSelected);

// Escape: the first of these that applies.
struct EscapeContext {
    bool editingSection = false;
    bool editingFreeText = false;
    bool recordArmed = false;
    bool sectionPlacing = false;
    bool voltaActive = false;
    bool markerPlacing = false;
    bool tupletActive = false;
    bool lastPlacedMarker = false;
    bool selectedMarker = false;
    bool textTool = false;
    bool selectedSection = false;
    bool selectedVolta = false;
    bool selectedBarline = false;
    bool selectedFreeText = false;
    bool noteEditMode = false;
    bool noteSelected = false;
    bool stepCursor = false;
};
enum class EscapeStep {
    endSectionEdit,
    cancelFreeTextEdit,
    disarmRecord,
    completeSectionTool,
    cancelVoltaTool,
    deactivateMarkerTool,
    resetTuplet,
    clearLastPlacedMarker,
    clearSelectedMarker,
    exitTextTool,
    clearSelectedSection,
    clearSelectedVolta,
    clearSelectedBarline,
    clearSelectedFreeText,
    exitCutMode,
    exitNoteEditMode,
};
EscapeStep escapeStep(const EscapeContext& c);

// Enter: nothing while a label or a free text is edited; in note edit mode with a triplet active or
// being built, the triplet entry at the selected note or the cursor; else the note commit or the
// cursor's Enter.
enum class EnterStep { nothing, tupletEnter, noteCommit, cursorEnter };
struct EnterContext {
    bool editingInPlace = false;
    bool noteEditMode = false;
    bool tripletActiveOrBuilding = false;
    bool noteSelected = false; // and it still exists
    bool stepCursor = false;
};
EnterStep enterStep(const EnterContext& c);

// The arrows: the selected note moves, else the step cursor in note edit mode.
enum class ArrowStep { nothing, noteMove, cursorMove };
ArrowStep arrowStep(bool editingInPlace, bool noteSelected, bool stepCursor, bool noteEditMode);
// How far a selected note moves: a quarter beat for a fine step, else one grid step.
double noteMoveBeatShift(const MoveNoteIntent& intent, double subdivisionsPerBeat);

} // namespace cv

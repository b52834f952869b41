#pragma once
// The keyboard of one sheet page: a key handler on the page's focus widget that sees each key-down
// after a focused item of the scene (a selected chord block, an open field) and before the window,
// and the shortcut table as shortcuts on that widget, each carried out by the action of its intent.
// Held keys repeat undo, redo, the arrows and the value keys; the toggles wait for a fresh press.

#include "sheet/edit/edit_outcome.h"
#include "sheet/interaction/sheet_keymap.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QShortcut;
class QWidget;

namespace cv {

class PageBarSelect;
class PageMarks;
class PageNoteTaps;
class PageNoteKeys;
class PageSelection;
class PageTools;

class PageIntents;

class PageContext;
class PageTypeAhead;
struct HeldKey;

// The note operations behind the keys that note entry brings; a key whose operation is not
// installed does nothing.
struct NoteKeyActions {
    // Arrows with a selected note: staff step, whole tuplet group, beat shift.
    std::function<void(int staffStep, bool wholeGroup, double beatShift)> moveSelectedNote;
    // Arrows at the step cursor in note edit mode: column step, fine step, staff step.
    std::function<void(int column, bool fine, int staffStep)> moveCursor;
    // Enter on a selected note; Enter at the step cursor; Enter while a triplet is entered, at the
    // selected note (bar, start beat, staff step) or the cursor.
    std::function<void()> commitNote;
    std::function<void()> cursorEnter;
    std::function<void(int bar, double beat, int staffStep)> cursorTupletEnter;
    // Shift+Enter: the bow of the selected note.
    std::function<void()> toggleBow;
    // A note-value key with a note selected: the note takes the length.
    std::function<void(double beats)> setSelectedNoteLength;
    // The free texts of the sheet: Delete on a selected one, Escape while one is edited.
    std::function<void()> deleteSelectedFreeText;
    std::function<void()> cancelFreeTextEdit;
};

class PageKeys : public QObject {
    Q_OBJECT
  public:
    PageKeys(PageContext& page, PageIntents& intents, PageTools& tools, PageSelection& selection,
             PageNoteKeys& noteKeys, PageNoteTaps& noteTaps, PageMarks& marks, PageBarSelect& barSelect);
    ~PageKeys() override;

    // The page's focus widget: the handler and the shortcuts move to it.
    void attach(QWidget* focus);
    // Builds the shortcut table again (the note-entry keys follow the settings' layout).
    void rebuild();

    void setNoteActions(NoteKeyActions actions) { notes_ = std::move(actions); }
    NoteKeyActions& noteActions() { return notes_; }

    PageTypeAhead& typeAhead() const { return *typeAhead_; }
    // A key held for a field, offered to the page's focus widget as the window system offers a
    // typed key: the shortcut table unless the key is claimed, else the key press.
    void deliver(const HeldKey& held);

    // Carries out an intent as its key does.
    void perform(const SheetIntent& intent);
    // The page's own key handler; true when it took the key.
    bool handleKeyDown(QKeyEvent* event);

    // A section label, a free text or a chord field is being edited.
    bool editing() const;
    bool editingInPlace() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void clearShortcuts();
    bool runDeleteChain();
    void runEscapeChain();
    void runEnter();
    void runArrow(const MoveNoteIntent& move);
    void setNoteValue(double beats);
    // Whether the page's handler takes this key-down (a character it acts on).
    bool handlerTakes(const QKeyEvent* event) const;
    EditOutcome accidentalCycle() const;
    bool cycleAccidental();
    void dotLastNote();
    void exitNoteEditMode();
    void removeSelectedNote();
    bool swallowRestAtCursor();
    void clipboardCommand(const SheetIntent& intent);
    bool noteEditMode() const;
    std::optional<int> staffStepOfSelectedNote() const;

    PageContext& page_;
    PageSelection& selection_;
    PageNoteKeys& noteKeys_;
    PageNoteTaps& noteTaps_;
    PageMarks& marks_;
    PageBarSelect& barSelect_;
    PageIntents& intents_;
    PageTools& tools_;
    QPointer<QWidget> focus_;
    QList<QPointer<QShortcut>> shortcuts_; // children of the focus widget, which may go first
    QList<SheetShortcut> table_;
    NoteInputScheme scheme_ = NoteInputScheme::corvantis;
    NoteKeyActions notes_;
    PageTypeAhead* typeAhead_; // a child
};

} // namespace cv

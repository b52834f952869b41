#pragma once
// Note entry from the keyboard on the page: note edit mode (the compass) on and off, the step cursor
// moved by the arrows, Enter placing or selecting a note there, triplets member by member, the
// pending accidental, the selected note moved, committed, resized and tied, and the requests of the
// note operations that concern the cursor and the triplet build-up. The decisions are the rules of
// step_cursor_rules.h and note_move_rules.h; this file installs their answers on the page.

#include "page/page_keys.h"
#include "sheet/edit/edit_outcome.h"
#include "sheet/interaction/note_entry_state.h"
#include "sheet/interaction/step_cursor_rules.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <optional>

class QWidget;

namespace cv {

class PageSelection;
class PageNoteTaps;
class PageIntents;

class PageContext;
class KompassGlyphItem;

class PageNoteKeys : public QObject {
    Q_OBJECT
  public:
    PageNoteKeys(PageContext& page, PageIntents& intents, PageNoteTaps& noteTaps, PageSelection& selection,
                 NoteEntryState& entry);
    ~PageNoteKeys() override;

    // Listens to the tab's note edit mode controller, the song-tools bus and the selection; again
    // whenever the page's inputs move.
    void wire();

    bool noteEditMode() const;

    // The note tool: note edit mode on (starting at the hovered or last note) or off.
    void toggleNoteEditMode();
    // Escape's last step, a song replaced, another tool: the mode off with its note and cursor.
    void exitNoteEditMode();
    // The right mouse button, the sheet menu, leaving MIDI step time: the mode off, focus kept.
    void exitKompass();
    void showKompassHint();

    // Fills the note-entry operations the sheet's keyboard calls (the others stay as they are).
    void installKeyActions(NoteKeyActions& a);

    // The actions of the sheet's arrow keys and Enter (column -1/0/+1, staff -1/0/+1).
    void moveAction(int columnStep, int staffStep, bool wholeGroup, bool fine);
    void enterAction();
    // Shift+Enter.
    void bowShortcut();
    // A note value key with a note selected.
    void setSelectedNoteLength(double beats);

    // The step cursor.
    void cursorMove(int columnDelta, bool fine, int staffDelta);
    void cursorEnter();
    // One triplet member at `cursor`; a MIDI key gives its pitch.
    void cursorTupletEnter(const StepCursor& cursor, std::optional<int> pitchOverride = std::nullopt);
    void cycleCursorAccidental();
    // Installs a cursor (none removes it) and repaints.
    void setCursor(std::optional<StepCursor> cursor);

    // The selected note.
    void noteMove(int staffDelta, bool wholeGroup, double beatDelta);
    void noteCommit();
    // Selects a note (none clears the selected note).
    void setSelectedNote(std::optional<NoteRef> ref);

    // What an applied note operation asks of the cursor and the triplet build-up.
    void onOutcome(const EditOutcome& outcome);

    // The compass glyph: shown while note edit mode is on and no note was selected or placed since;
    // it follows the pointer over the page (none: the pointer left) and hides over a staff.
    bool zeigtKompassGlyph() const;
    void kompassCursorSetzen(std::optional<QPointF> scenePos);
    void updateGlyph();
    const KompassGlyphItem* glyph() const { return glyph_; }

    // The step cursor, its pending accidental and glyph, and the note selected last.
    const NoteEntryState& entry() const { return entry_; }
    NoteEntryState& entry() { return entry_; }

  protected:
    // The view's pointer: the glyph's position, and a secondary press leaves the parked compass.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onNoteEditModeChanged();
    void onToolsBus();
    void onSelectionChanged();
    void clearNoteState();
    std::optional<NoteRef> kompassStartAnker() const;
    void audition(int pitch);
    bool keyBased() const;

    PageContext& page_;
    PageNoteTaps& noteTaps_;
    PageSelection& selection_;
    PageIntents& intents_;
    NoteEntryState& entry_; // the page's: the note taps and the selection share it
    QList<QMetaObject::Connection> connections_;
    bool modeWasOn_ = false;
    // The note moved last, in the song its move installed: its overlaps are cut when its selection
    // ends, inside the move's undo step.
    struct MovedNote {
        SongPtr song;
        NoteRef ref;
    };
    std::optional<MovedNote> moved_;
    bool resolving_ = false;
    QPointer<QWidget> viewport_;
    KompassGlyphItem* glyph_ = nullptr; // owned by the page's scene
};

} // namespace cv

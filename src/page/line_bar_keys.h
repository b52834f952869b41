#pragma once
// How a line fills the key of each of its bars from what the page handed the line: the bar's own
// facts (length, time signature, neighbours, barline before it), the page's selections and cursor as
// far as they touch the bar, and the page's answers about chords sounding across its barlines.

#include "model/song_bar_table.h"
#include "page/bar_memo.h"
#include "page/line_bar_slots.h"
#include "page/note_name_flash.h"
#include "page/sheet_scopes.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/edit/selection.h"
#include "sheet/interaction/step_cursor_rules.h"

#include <QHash>
#include <QSizeF>
#include <memory>

#include <QList>
#include <functional>
#include <optional>

namespace cv {

// The line's inputs that its bar keys read. Per-bar lists are indexed by the bar's place in the line.
struct LineBarKeyInputs {
    QList<BarPtr> bars;
    int firstBarIndex = 0;
    QList<int> slotSpans;
    QList<double> barLengths;
    QList<double> beatUnits;
    QList<std::optional<TimeSig>> shownTimeSigs;
    QList<int> visibleBarNumbers;
    bool lineInModeB = false;
    bool printHeaderGiven = false;
    QList<AutoChordNotesMode> chordNotesModes;
    QList<QList<std::optional<QList<int>>>> voicings; // per bar, per chord slot
    std::optional<Barline> barlineBeforeLine;
    std::optional<Note> nextLineFirstNote;

    // The page's selections and note entry.
    QList<int> selectedBars;
    QList<ChordRef> selectedChords;
    std::optional<int> selectedBarline;
    QList<int> selectedRepeatBars;
    std::optional<NoteRef> selectedNote;
    bool noteMoved = false; // the selected note was moved since it was selected
    std::optional<MarkerRef> selectedMarker;
    std::optional<StepCursor> stepCursor;
    std::optional<int> cursorAccidental;
    bool noteEditMode = false;
    bool kompassParked = false;
    std::optional<NoteNameFlashAt> noteNameFlash;
    bool cutMode = false;
    bool hasClipboard = false;
    bool chordNotesMode = false; // the tab shows the bars as if they had no notes of their own
    bool noteTapGiven = false;   // note taps reach the page (note edit mode)
    QPointer<LiveResizeNotifier> liveTail;

    // The page's answers for a bar of the song (by its song index).
    std::function<std::optional<VoicedContinuation>(int bar)> incomingContinuation;
    std::function<double(int bar)> trailingPreExtensionBeats;
    std::function<std::optional<ChordBar>(int bar)> trailingPreExtensionChord;
    std::function<std::optional<ChordBar>(int bar)> chartPreExtensionChord;
};

// The key of the line's bar at place `i`, showing `shownBar` (the bar itself, or its copy without
// notes in chord-notes mode).
BarKey lineBarKey(const LineBarKeyInputs& in, int i, const BarPtr& shownBar);
// The marks of the line's bar at place `i`: the page's selections and note entry as far as they touch
// the bar.
BarMarks lineBarMarks(const LineBarKeyInputs& in, int i);

// The page's bar update as the line hands it on: in chord-notes mode the bar view only saw a copy
// without notes, so the edited bar gets the notes of the line's source bar back first.
BarPtr withSourceNotes(const BarPtr& edited, const BarPtr& source, bool chordNotesMode);

} // namespace cv

namespace cv {

// Whether two inputs hold the same marks (selection, cursor, note name flash), the rest aside.
bool sameLineBarMarks(const LineBarKeyInputs& a, const LineBarKeyInputs& b);

// The bar items of one line: per place the last key and its item (an equal key keeps the item), the
// callbacks made once per place, which read the line's newest inputs when they run, and the copies
// without notes that chord-notes mode shows.
class LineBarItems {
  public:
    explicit LineBarItems(const SheetScopes& scopes);
    ~LineBarItems();

    // New inputs for the line: its bars' keys and the host its bars reach. `crossBarLengthForX`
    // answers, for a song bar and chord slot, the length under a scene x (the line's own geometry).
    void setInputs(LineBarKeyInputs keys, std::weak_ptr<LineHost> host,
                   std::function<std::optional<double>(int bar, int slot, double sceneX)> crossBarLengthForX);
    const LineBarKeyInputs& keys() const { return shared_->keys; }
    // The page's selections and note entry anew, for a line laid out as it was: its bar items take
    // their marks from them and are not assembled again.
    void setMarkInputs(const LineBarKeyInputs& marks);

    // The item of the line's bar at `place`, a child of `parent`, sized `size`.
    BarView* barItem(int place, bool headerGiven, QSizeF size, QGraphicsItem* parent);
    // The key the item at `place` shows now.
    std::optional<BarKey> keyAt(int place) const;

  private:
    // The line as its bars reach it: in chord-notes mode a bar edit gets the notes back that the
    // bar's item did not show.
    struct Shared final : BarLineLink {
        LineBarKeyInputs keys;
        std::function<std::optional<double>(int bar, int slot, double sceneX)> crossBar;
        std::optional<double> crossBarLengthForX(int bar, int chord, double globalX) const override;
        BarPtr editedBar(int bar, BarPtr edited) const override;
    };
    std::shared_ptr<Shared> shared_;
    const SheetScopes& scopes_;
    QHash<int, LineBarCallbacks> callbacks_;
    QHash<int, BarMemo> memos_;
    DisplayBars shown_;
};

} // namespace cv

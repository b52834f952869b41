#pragma once
// A tab's one-slot buses for undo and redo, bar edits and song tools, and the transposition bus.
// The page takes a request and clears it before acting (see OneSlotBus).

#include "buses/request_bus.h"

#include <QString>
#include <optional>

namespace cv {

enum class UndoRedoRequest { undo, redo };

class UndoRedoBus : public OneSlotBus<UndoRedoRequest> {
  public:
    using OneSlotBus::OneSlotBus;

    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }

    void requestUndo() { request(UndoRedoRequest::undo); }
    void requestRedo() { request(UndoRedoRequest::redo); }
    // The page, after every change of its stacks; notifies when either flag changed.
    void setAvailability(bool canUndo, bool canRedo);

  private:
    bool canUndo_ = false;
    bool canRedo_ = false;
};

// The bar marks come first; the menus, toolbar and shortcuts post only the last ten values.
enum class BarMutationIntent {
    doubleBarline,
    finalBarline,
    repeatStart,
    repeatEnd,
    repeatBoth,
    dc,
    dcAlFine,
    dcAlCoda,
    ds,
    dsAlFine,
    dsAlCoda,
    segno,
    coda,
    fine,
    noChord,
    insertBarBefore,
    insertBarAfter,
    deleteSelectedBars,
    toggleBarHidden,
    insertLineAtEnd,
    startTaktZurueck,
    startTaktVor,
    openHarmonyAnalysis,
    openSongHeader,
    openArrangementCheck,
};

class BarMutationBus : public OneSlotBus<BarMutationIntent> {
  public:
    using OneSlotBus::OneSlotBus;
};

enum class SongToolAction {
    lyrics,
    noten,
    wdh,
    section,
    volta,
    daCapo,
    segno,
    coda,
    noChord,
    strich,
    text,
    scissors,
    noteEdit,
    dotNote,
    cycleAccidental,
    timeSig,
};

// The two listeners of the song-tools bus; each takes only its own actions.
enum class SongToolTaker { page, songToolbar };
SongToolTaker takerOf(SongToolAction action);

class SongToolsBus : public OneSlotBus<SongToolAction> {
  public:
    using OneSlotBus::OneSlotBus;

    // Takes the pending action when it belongs to `taker`; otherwise leaves it and gives none.
    std::optional<SongToolAction> takeFor(SongToolTaker taker);
};

struct TransposeTo {
    std::optional<QString> saveAsSuffix; // with a suffix: save a transposed copy, leave the song
    int semitones = 0;
    friend bool operator==(const TransposeTo&, const TransposeTo&) = default;
};

struct OctaveShift {
    bool selectedOnly = false;
    int semitones = 0;
    friend bool operator==(const OctaveShift&, const OctaveShift&) = default;
};

// Three independent slots; each request replaces only its own and always notifies. The page takes
// at most one per notification, in the order octave shift, transpose-by, transpose-to.
class TransposeBus : public RequestBus {
  public:
    using RequestBus::RequestBus;

    int current() const { return current_; }
    const std::optional<TransposeTo>& pendingTranspose() const { return pendingTranspose_; }
    std::optional<int> pendingTransposeBy() const { return pendingTransposeBy_; }
    std::optional<OctaveShift> pendingOctaveShift() const { return pendingOctaveShift_; }

    // Mirror of the song's transposition; notifies on change.
    void setCurrent(int semitones);

    void requestTranspose(int semitones);
    void requestTransposeSaveAs(int semitones, const QString& saveAsSuffix);
    void requestTransposeBy(int semitones);
    void requestOctaveShift(int semitones, bool selectedOnly);

    // Clear one slot each, without notifying.
    void consume() { pendingTranspose_.reset(); }
    void consumeBy() { pendingTransposeBy_.reset(); }
    void consumeOctaveShift() { pendingOctaveShift_.reset(); }

  private:
    int current_ = 0;
    std::optional<TransposeTo> pendingTranspose_;
    std::optional<int> pendingTransposeBy_;
    std::optional<OctaveShift> pendingOctaveShift_;
};

} // namespace cv

#pragma once
// What a chord block makes of the user's input: whether a typed entry is stored and in which form,
// what each key does in the block's text field and on a selected block, and when two clicks make a
// double click (timed on the clock the page is given, never the wall clock).

#include <QKeyCombination>
#include <QString>
#include <optional>

namespace cv {

// A typed entry, trimmed: empty, accepted (with the form stored) or rejected.
struct ChordEntry {
    enum class Kind { empty, accepted, rejected };
    Kind kind = Kind::empty;
    QString stored; // accepted: "%" exactly, else the chord's canonical form
    friend bool operator==(const ChordEntry&, const ChordEntry&) = default;
};
ChordEntry judgeChordEntry(const QString& typed);

// Keys of the text field while a chord is typed.
enum class ChordFieldKey { none, cancel, tabForward, tabReverse, commit, deleteSlot };
// `fieldEmpty`: the field holds no text (Backspace then deletes the slot).
ChordFieldKey chordFieldKeyFor(QKeyCombination key, bool fieldEmpty);

// Keys of a selected block (key repeats and releases pass on to the page).
enum class SelectedChordKey {
    none,
    deleteSlot,
    startEdit,
    tabForward,
    tabReverse,
    arrowLeft,
    arrowRight,
    arrowUp,
    arrowDown,
    clearSelection,
    cycleAnticipation
};
SelectedChordKey selectedChordKeyFor(QKeyCombination key, bool autoRepeat);

// A block's clicks: the first selects, a second within 300 ms opens the editor, a third counts as a
// new first click.
class DoubleTapTimer {
  public:
    static constexpr long long kWindowMs = 300;
    // True when this click completes a double click.
    bool tap(long long nowMs);
    void reset() { lastTapMs_.reset(); }

  private:
    std::optional<long long> lastTapMs_;
};

} // namespace cv

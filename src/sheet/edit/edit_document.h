#pragma once
// The open document of one tab: its song, the undo and redo stacks (snapshots are the immutable
// song values themselves), the dirty flag, the bar edited last and the selections. Every change
// goes through one commit: push undo, install the (normalised) new song, adjust the selection.

#include "model/song.h"
#include "sheet/edit/edit_outcome.h"
#include "sheet/edit/selection.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace cv {

class EditDocument : public QObject {
    Q_OBJECT
  public:
    static constexpr int kUndoCap = 20;

    explicit EditDocument(SongPtr song, QObject* parent = nullptr);

    const SongPtr& song() const { return song_; }
    const QList<SongPtr>& undoStack() const { return undo_; } // oldest first
    const QList<SongPtr>& redoStack() const { return redo_; } // oldest first
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    bool isDirty() const { return dirty_; }
    std::optional<int> currentBar() const { return currentBar_; }
    void setCurrentBar(std::optional<int> bar) { currentBar_ = bar; }
    Selection& selection() { return selection_; }
    const Selection& selection() const { return selection_; }

    // The first step of every undoable change: the current song goes on the undo stack (the oldest
    // entry drops beyond the cap), redo empties, the document becomes dirty.
    void pushUndo();
    // Installs a song as it is, without undo: the intermediate steps of a gesture that pushed once.
    void setSong(SongPtr song);
    // The commit protocol. A refusal changes nothing. Answers whether a song was installed.
    bool apply(const EditOutcome& outcome);

    // One step back or forward; false when the stack is empty. The first chord block that differs
    // becomes the selected chord and anchor; the dirty flag stays as it is.
    bool undo();
    bool redo();

    void setDirty(bool dirty);
    // Both stacks emptied (a pristine song, or a song replaced by opening a file).
    void clearHistory();

  signals:
    void songChanged();
    void selectionChanged();
    void dirtyChanged(bool dirty);
    void undoAvailabilityChanged(bool canUndo, bool canRedo);

  private:
    void install(SongPtr song);
    void stepTo(QList<SongPtr>& from, QList<SongPtr>& to);

    SongPtr song_;
    // The last song a clean-up would find nothing to do in: the next edit cleans up around the bars
    // that differ from it.
    std::weak_ptr<const Song> cleanSong_;
    QList<SongPtr> undo_;
    QList<SongPtr> redo_;
    bool dirty_ = false;
    std::optional<int> currentBar_;
    Selection selection_;
};

// The first chord block of `target`, in bar and slot order, that `current` does not hold equal at
// the same place; none when every block of `target` has its equal.
std::optional<ChordRef> firstDifferenceInDocOrder(const Song& target, const Song& current);

} // namespace cv

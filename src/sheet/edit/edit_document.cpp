/*
 * Holds the current song with its undo and redo stacks, and carries out edit outcomes on it. Songs
 * are swapped whole by pointer, so a history entry is just the previous pointer. apply saves the
 * old song, installs the new one, then adjusts current bar and selection, which must refer to the
 * installed song.
 */
#include "sheet/edit/edit_document.h"

#include "model/song_geometry.h"
#include "sheet/edit/normalize.h"

namespace cv {

EditDocument::EditDocument(SongPtr song, QObject* parent) : QObject(parent), song_(std::move(song)) {}

void EditDocument::pushUndo() {
    // Makes room first, so the stack holds at most kUndoCap entries after the append; the oldest
    // are lost.
    while (undo_.size() >= kUndoCap)
        undo_.removeFirst();
    undo_.append(song_);
    // A new edit ends the redo path.
    redo_.clear();
    setDirty(true);
    emit undoAvailabilityChanged(canUndo(), canRedo());
}

void EditDocument::install(SongPtr song) {
    // An edit of a few bars keeps the song's line starts and bar table.
    if (song_ && song) shareLineStartsAndBarTable(*song_, *song);
    song_ = std::move(song);
    emit songChanged();
}

void EditDocument::setSong(SongPtr song) {
    if (song) install(std::move(song));
}

bool EditDocument::apply(const EditOutcome& outcome) {
    // A refused outcome changes nothing, not even the selection.
    if (outcome.refusal) return false;
    if (outcome.song) {
        // Must precede install, since it saves whatever song_ holds at that moment.
        if (outcome.pushUndo) pushUndo();
        if (outcome.normalise) {
            // cleanSong_ is a weak reference, so it may yield null here. It is renewed only after
            // install, when song_ is the normalised song.
            NormalizedSong normalized = normalizeEditedSong(outcome.song, cleanSong_.lock());
            install(std::move(normalized.song));
            if (normalized.clean) cleanSong_ = song_;
        } else {
            install(outcome.song);
        }
    }
    // Old indexes are translated first; the explicit bar and the selection callback below then
    // work with new ones.
    if (outcome.barIndexMap) {
        if (currentBar_) currentBar_ = outcome.barIndexMap(*currentBar_);
        selection_.renumber(outcome.barIndexMap);
    }
    if (outcome.currentBar) currentBar_ = outcome.currentBar;
    if (outcome.selection) outcome.selection(selection_, *song_);
    if (outcome.selection || outcome.barIndexMap) emit selectionChanged();
    return outcome.song != nullptr;
}

// `from` must not be empty, which undo and redo check. The difference is taken before install,
// while song_ is still the song being left.
void EditDocument::stepTo(QList<SongPtr>& from, QList<SongPtr>& to) {
    SongPtr target = from.takeLast();
    const std::optional<ChordRef> diff = firstDifferenceInDocOrder(*target, *song_);
    to.append(song_);
    install(std::move(target));
    selection_.clearChordsAndBars();
    selection_.repeatBars.clear();
    if (diff) {
        selection_.chords = {*diff};
        selection_.anchor = diff;
    }
    emit selectionChanged();
    emit undoAvailabilityChanged(canUndo(), canRedo());
}

bool EditDocument::undo() {
    if (undo_.isEmpty()) return false;
    stepTo(undo_, redo_);
    return true;
}

bool EditDocument::redo() {
    if (redo_.isEmpty()) return false;
    stepTo(redo_, undo_); // redo refills the undo stack without the cap: it never exceeds it
    return true;
}

void EditDocument::setDirty(bool dirty) {
    if (dirty_ == dirty) return;
    dirty_ = dirty;
    emit dirtyChanged(dirty_);
}

void EditDocument::clearHistory() {
    const bool had = canUndo() || canRedo();
    undo_.clear();
    redo_.clear();
    if (had) emit undoAvailabilityChanged(false, false);
}

std::optional<ChordRef> firstDifferenceInDocOrder(const Song& target, const Song& current) {
    for (int i = 0; i < target.bars.size(); ++i) {
        const QList<ChordBar>& blocks = target.bars[i]->chordBars;
        // Comparing whole lists first skips unchanged bars quickly.
        if (i < current.bars.size() && current.bars[i]->chordBars == blocks) continue; // shared or equal
        for (int j = 0; j < blocks.size(); ++j) {
            const bool same = i < current.bars.size() && j < current.bars[i]->chordBars.size() &&
                              current.bars[i]->chordBars[j] == blocks[j];
            // The reference names a slot in `target`, so it is valid once that song is installed.
            // Slots or bars found only in `current` give none: going from A, B back to A selects
            // nothing in that bar.
            if (!same) return ChordRef{i, j};
        }
    }
    return std::nullopt;
}

} // namespace cv

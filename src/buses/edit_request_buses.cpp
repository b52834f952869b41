/*
 * Holds the state changes behind the undo, song-tool and transposition buses. Mirrored state, such
 * as the undo flags and the current transposition, notifies only when it differs. Transposition
 * requests store their value and notify even when it repeats, so asking twice for the same thing
 * is heard twice.
 */
#include "buses/edit_request_buses.h"

namespace cv {

void UndoRedoBus::setAvailability(bool canUndo, bool canRedo) {
    if (canUndo == canUndo_ && canRedo == canRedo_) return;
    canUndo_ = canUndo;
    canRedo_ = canRedo;
    emit changed();
}

// Decides which listener may take an action; a new action needs its case here, or it falls through
// to the toolbar.
SongToolTaker takerOf(SongToolAction action) {
    switch (action) {
    case SongToolAction::lyrics:
    case SongToolAction::text:
    case SongToolAction::scissors:
    case SongToolAction::noteEdit:
    case SongToolAction::dotNote:
    case SongToolAction::cycleAccidental:
        return SongToolTaker::page;
    case SongToolAction::noten:
    case SongToolAction::wdh:
    case SongToolAction::section:
    case SongToolAction::volta:
    case SongToolAction::daCapo:
    case SongToolAction::segno:
    case SongToolAction::coda:
    case SongToolAction::noChord:
    case SongToolAction::strich:
    case SongToolAction::timeSig:
        return SongToolTaker::songToolbar;
    }
    return SongToolTaker::songToolbar;
}

std::optional<SongToolAction> SongToolsBus::takeFor(SongToolTaker taker) {
    // An action for the other listener stays in the slot, so the order in which the two are
    // notified does not matter.
    if (!pending_ || takerOf(*pending_) != taker) return std::nullopt;
    return take();
}

void TransposeBus::setCurrent(int semitones) {
    if (semitones == current_) return;
    current_ = semitones;
    emit changed();
}

// Shares its slot with the save-as request, so the later of the two wins.
void TransposeBus::requestTranspose(int semitones) {
    pendingTranspose_ = TransposeTo{std::nullopt, semitones};
    emit changed();
}

void TransposeBus::requestTransposeSaveAs(int semitones, const QString& saveAsSuffix) {
    pendingTranspose_ = TransposeTo{saveAsSuffix, semitones};
    emit changed();
}

// Replaces rather than adds: two requests of 1 before the page takes them leave 1, not 2.
void TransposeBus::requestTransposeBy(int semitones) {
    pendingTransposeBy_ = semitones;
    emit changed();
}

void TransposeBus::requestOctaveShift(int semitones, bool selectedOnly) {
    pendingOctaveShift_ = OctaveShift{selectedOnly, semitones};
    emit changed();
}

} // namespace cv

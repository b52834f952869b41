#pragma once
// What the page does with the taps and hovers of the staff click layers: selecting a note in note
// edit mode, opening note edit mode on a note or placing a note by double click, the name of a hovered
// or placed note flashed at it, and the sound of a placed note through the engine of the active tab.

#include "model/bar.h"
#include "page/note_name_flash.h"
#include "sheet/edit/bar_renumbering.h"
#include "sheet/edit/edit_outcome.h"
#include "sheet/edit/selection.h"

#include <QSet>

#include <optional>

namespace cv {

class PageContext;
struct NoteEntryState;

// What the pointer is over on the staves, and the note name flashed last.
struct NoteHoverState {
    QSet<int> hoveredBars; // bars whose staff the pointer is over
    std::optional<NoteRef> hoveredNote;
    std::optional<NoteNameFlashAt> noteNameFlash;
    int noteNameFlashGeneration = 0;
};

class PageNoteTaps {
  public:
    PageNoteTaps(PageContext& page, NoteEntryState& entry) : page_(page), entry_(entry) {}

    void noteTap(int bar, int note);
    void noteDoubleTap(int bar, int note);
    void autoNoteDoubleTap(int bar, double beat, int step);
    void noteHover(int bar, std::optional<int> note);
    void flashNoteName(int bar, int note);
    // The pitch a note placed on a staff step at a beat gets: the pending accidental of the step
    // cursor there, else the key and the chord sounding there.
    int resolvePlacedPitch(int bar, int step, double beat) const;
    // What an applied operation asks of note entry: sounding the placed pitch, flashing a name.
    void onOutcome(const EditOutcome& outcome);
    // Selects a valid note: the step cursor goes, its glyph parks, the note's name flashes.
    void selectNote(int bar, int note);

    const NoteHoverState& hover() const { return hover_; }
    NoteHoverState& hover() { return hover_; }
    // Bars were inserted or deleted: the hovers and the flashed name follow their bars.
    void renumberBars(const BarIndexMap& map);

  private:
    bool noteEditMode() const;
    bool validNote(int bar, int note) const;
    std::optional<int> pendingAccidental(int bar, int step, double beat) const;

    PageContext& page_;
    NoteEntryState& entry_; // the page's, shared with the note keys
    NoteHoverState hover_;
};

} // namespace cv

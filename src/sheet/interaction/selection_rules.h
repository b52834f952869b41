#pragma once
// The rules of the sheet's selection: the kinds of selection kept apart (selecting one clears the
// others as one table says), the chord selection with its anchor, the keyboard moves between chord
// slots, the bar playback starts from and the loop it plays, and what a press on the sheet selects
// (a volta group or a barline). Each rule changes a Selection and answers what the page must do
// besides; the page wires them to its items, its controllers and the audio engine.

#include "model/model_enums.h"
#include "model/song.h"
#include "sheet/edit/selection.h"

#include <optional>
#include <utility>

namespace cv {

// What the page does after a rule ran.
struct SelectionEffects {
    bool changed = false;              // something of the selection changed
    bool publishChords = false;        // the chord and bar selection changed: publish it
    bool endNoteEditMode = false;      // note edit mode ends (dropping its note and step cursor)
    bool dropStepCursor = false;       // the note went by the chord path: the step cursor goes too
    bool focusSheet = false;           // the sheet's focus node takes the focus
    bool dropLastPlacedMarker = false; // the highlight of the marker placed last goes
    SelectionEffects& operator|=(const SelectionEffects& o);
};

// Which kinds the exclusivity rule keeps.
struct ClearOthers {
    bool skipVolta = false;
    bool skipBarline = false;
    bool skipSection = false;
    bool skipFreeText = false;
    bool skipMarker = false;
    bool skipNote = false;
    bool deactivateNoteEditMode = true;
};

// The exclusivity rule: every kind not skipped is cleared, the repeat region always, the chords and
// bars always. `noteEditMode` tells whether note edit mode is on now.
SelectionEffects clearOtherSelections(Selection& s, ClearOthers keep, bool noteEditMode);

// Single-item kinds. Setting one clears the others; clearing one ("none") clears only that kind
// (clearing the barline empties the repeat region as well).
SelectionEffects setSelectedBarline(Selection& s, std::optional<int> bar, bool noteEditMode);
SelectionEffects setSelectedVolta(Selection& s, const VoltaPairPtr& group, bool noteEditMode);
SelectionEffects setSelectedSection(Selection& s, std::optional<int> bar, bool noteEditMode);
SelectionEffects setSelectedMarker(Selection& s, std::optional<MarkerRef> marker, bool noteEditMode);
SelectionEffects selectFreeText(Selection& s, const QString& id, bool noteEditMode);
// Selecting a note keeps note edit mode on.
SelectionEffects setSelectedNote(Selection& s, std::optional<NoteRef> note, bool noteEditMode);
// Note edit mode switched on: everything but the note goes.
SelectionEffects noteEditModeSwitchedOn(Selection& s);

// The chord path: the note and its moved flag go (with the step cursor), note edit mode ends.
SelectionEffects clearNoteSelectionForChordPath(Selection& s, bool noteEditMode);
// (bar, slot) alone, as the anchor; nothing when it already is exactly that.
SelectionEffects setSingleSelection(Selection& s, ChordRef ref, bool noteEditMode);
// (bar, slot) added (and made the anchor) or removed (the anchor goes to the last remaining chord).
SelectionEffects toggleSelection(Selection& s, ChordRef ref, bool noteEditMode);
// Every slot of every bar from the anchor's bar to `bar`; a plain single selection without anchor.
SelectionEffects extendSelectionByBar(Selection& s, const Song& song, ChordRef ref, bool noteEditMode);
// A chord block asked to be selected.
SelectionEffects handleSelectionRequest(Selection& s, const Song& song, ChordRef ref, SelectionMode mode,
                                        bool noteEditMode);
// Chords, anchor and bars emptied; nothing when all three are empty.
SelectionEffects clearSelection(Selection& s);

// Bars selected by a click with Command and Shift or by the keyboard marking: the chord slots, the
// volta, the barline, the repeat region and the note go, note edit mode ends. The caller sets the bars.
SelectionEffects clearForBarMarking(Selection& s, bool noteEditMode);
// The rubber band took bars (or, with `repeatBarlines`, grabbed repeat barlines): volta and barline
// go, the chords or bars go when it grabbed barlines; note edit mode stays.
SelectionEffects clearForRubberband(Selection& s, bool repeatBarlines);

// Left/Right in a selected slot: the previous or next slot across bars (bars without chords passed
// over, hidden ones not skipped); none at the song's ends.
std::optional<ChordRef> chordArrowTarget(const Song& song, ChordRef from, bool backwards);
// Up/Down: the slot of the line above or below under the middle of this one (measured in beats from
// each line's start), else the first slot of that line; none without such a line or slot.
std::optional<ChordRef> chordVerticalArrowTarget(const Song& song, ChordRef from, bool up);

// Where playback starts and what it loops, from the selection.
struct PlaybackSelection {
    double startBeat = 0;                          // the start of the current bar (of bar 0 without one)
    std::optional<std::pair<double, double>> loop; // from the first to the end of the last selected bar
    friend bool operator==(const PlaybackSelection&, const PlaybackSelection&) = default;
};
PlaybackSelection playbackSelectionOf(const Song& song, const Selection& s, std::optional<int> lastEditedBar);

// The first volta group, in the song's order, with an ending (or its second segment) over `bar`.
VoltaPairPtr voltaContainingBar(const Song& song, int bar);

// What the page's geometry says about a pressed point.
struct SheetPointHit {
    std::optional<int> bar;      // the bar under the point, its band widened 17 above the bar row
    std::optional<int> bar37;    // the same widened 37 above (where a section label is placed)
    bool inBracketStrip = false; // in the volta bracket strip of `bar`'s line
    bool onRightEdge = false;
    bool onLeftEdge = false;
};

// What a press (or a double press in the repeat-barline zone) on the sheet does.
struct SheetTapDown {
    enum class Kind { none, placeSectionLabel, selectVolta, selectBarline };
    Kind kind = Kind::none;
    int bar = 0;           // section label, barline
    VoltaPairPtr volta;    // selectVolta
    bool consumed = false; // the tap that follows does not clear the selection
    bool openRepeatStepper = false;
};
SheetTapDown decideSheetTapDown(const Song& song, const SheetPointHit& hit, bool placingSectionLabel);
SheetTapDown decideSheetDoubleTapDown(const Song& song, const SheetPointHit& hit);

// A single-item selection whose object the installed song no longer holds (after an undo, say)
// goes: a volta group not among the song's, a barline, section label, marker or note of a bar that
// is gone or no longer carries it, a free text that is gone, repeat-region bars out of range.
SelectionEffects dropGoneSingleItems(Selection& s, const Song& song);

} // namespace cv

#pragma once
// Chord slots changed as slots: "N.C." over the selection, the chord part of the clipboard,
// deleting with reselection, splitting with the scissors, the chord menu, and the Tab walk from a
// chord field to the next or previous slot (making one in a free stretch). The slots of a bar stay
// sorted by start; these commits are not normalised.

#include "buses/noten_ablage.h"
#include "sheet/edit/edit_outcome.h"

#include <QList>
#include <functional>

namespace cv {

// Page requests of the chord operations.
struct EndCutMode {};     // the scissors are put away
struct FocusSheetNode {}; // keyboard focus to the tab's focus node now

bool chordListsEqual(const QList<ChordBar>& a, const QList<ChordBar>& b);

// Selects (bar, slot) alone as the anchor; the bars, the repeat region, the barline, the volta
// and the note go, as whenever a chord is selected.
void selectSingleChord(Selection& selection, ChordRef ref);

// The references a chord-menu action on (bar, slot) applies to: the whole chord selection (sorted)
// when the slot belongs to a selection of two or more, else the slot itself.
QList<ChordRef> chordActionTargets(const Selection& selection, int bar, int slot);

// Selected chord slots (or, without any, whole selected bars) switch to "N.C."; a "N.C." slot goes.
EditOutcome applyNoChordToSelection(const Song& song, const Selection& selection);

// The named slots, in the order of `refs`, become the clipboard's chord list.
void copyChordsToClipboard(const Song& song, const QList<ChordRef>& refs, NotenAblage& clipboard);
// Removes the slots and selects the nearest remaining one after them (else before them).
EditOutcome deleteChordRefs(const Song& song, const QList<ChordRef>& refs);
// The i-th reference takes the text of the i-th copied slot.
EditOutcome pasteOntoChordRefs(const Song& song, const QList<ChordRef>& refs, const NotenAblage& clipboard);

// The bar-content operations the chord menu and the slot paste hand over to. An empty function
// makes its action do nothing.
struct ChordMenuDelegates {
    std::function<EditOutcome(const Song&, const Selection&, ChordAction)> barAction;
    std::function<EditOutcome(const Song&, const QList<ChordRef>&)> hideAndMakeTextblocks;
    std::function<EditOutcome(const Song&, const QList<int>&)> clearManualNotes;
    std::function<EditOutcome(const Song&, const QList<int>&, ChordAction)> modeAction;
    // Pastes the clipboard's bars over the selection (the selection already holds the one bar).
    std::function<EditOutcome(const Song&, const Selection&, const QList<BarPtr>&)> pasteBarsOverwrite;
};

// Paste into the empty slot at `start` of `bar`, `length` beats long.
EditOutcome pasteIntoEmptySlot(const Song& song, const Selection& selection, int bar, double start,
                               double length, const NotenAblage& clipboard,
                               const ChordMenuDelegates& delegates = {});

// The chord menu on (bar, slot); a negative slot: the menu of a bar without a slot under it.
EditOutcome handleChordAction(const Song& song, const Selection& selection, int bar, int slot,
                              ChordAction action, NotenAblage& clipboard,
                              const ChordMenuDelegates& delegates);

// The scissors at `beat` of the bar: the slot ends there and a copy goes on from there.
EditOutcome splitChord(const Song& song, int bar, int slot, double beat);

// Tab (or Shift+Tab) in the chord field of (bar, slot), after the field committed its text.
EditOutcome chordTab(const Song& song, int bar, int slot, bool backwards);

} // namespace cv

#pragma once
// The selections of one open document: chord slots together with whole bars, the repeat region,
// and the single-item kinds (barline, volta, section label, free text, note). Plain data; the page
// applies the exclusivity rules and publishes the chord and bar part as a SelectionState.

#include "model/marker_kind.h"
#include "model/volta.h"
#include "sheet/edit/bar_renumbering.h"

#include <QList>
#include <QString>
#include <compare>
#include <functional>
#include <optional>

namespace cv {

class Song;

// A chord block: (bar index, slot index into the bar's chord blocks).
struct ChordRef {
    int bar = 0;
    int slot = 0;
    friend auto operator<=>(const ChordRef&, const ChordRef&) = default;
};

// A melody note or rest: (bar index, index into the bar's notes).
struct NoteRef {
    int bar = 0;
    int note = 0;
    friend bool operator==(const NoteRef&, const NoteRef&) = default;
};

// A marker glyph: the bar that carries it and its kind.
struct MarkerRef {
    int bar = 0;
    MarkerKind kind = MarkerKind::segno;
    friend bool operator==(const MarkerRef&, const MarkerRef&) = default;
};

// What the bar views read: the chord set, the bar set (both in insertion order) and the anchor.
struct SelectionState {
    QList<ChordRef> chords;
    QList<int> bars;
    std::optional<ChordRef> anchor;
    friend bool operator==(const SelectionState&, const SelectionState&) = default;
};

struct Selection {
    QList<ChordRef> chords; // insertion order, each once
    std::optional<ChordRef> anchor;
    QList<int> bars; // insertion order, each once
    QList<int> repeatBars;
    std::optional<int> barline;
    VoltaPairPtr volta; // compared by identity
    std::optional<int> section;
    std::optional<MarkerRef> marker;
    std::optional<QString> freeTextId;
    std::optional<NoteRef> note;
    bool noteMoved = false;

    SelectionState state() const { return {chords, bars, anchor}; }
    bool hasChordsOrBars() const { return !chords.isEmpty() || !bars.isEmpty() || anchor.has_value(); }

    // Empties chords, anchor and bars; true when anything was set.
    bool clearChordsAndBars();
    // Drops chord references of `bar` at or past `slotCount`; an anchor there moves to the new last
    // slot, or goes when the bar has none.
    void trimChordsOfBar(int bar, int slotCount);
    // Drops every chord reference of `bar` and an anchor in it.
    void dropChordsOfBar(int bar);
    // Bars were inserted or deleted: every bar-indexed reference follows its bar (`map` gives the
    // new index, none when the bar is gone, and the reference goes with it).
    void renumber(const BarIndexMap& map);
    // The chord references sorted by bar, then slot.
    QList<ChordRef> orderedChords() const;
};

// Target bars of the selection-based bar operations: the selected bars in their order, then the
// bars of the selected chords, each bar once.
QList<int> barsForMutation(const Selection& selection);

// The bar that editing and playback start from: the selected note's bar, else the anchor's (or the
// first selected chord's), else with no bar selected the bar edited last, else the lowest selected bar.
std::optional<int> currentBarOf(const Selection& selection, std::optional<int> lastEditedBar,
                                const Song& song);

} // namespace cv

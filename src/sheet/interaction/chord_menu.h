#pragma once
// The chord row's context menu as data: its seventeen rows in order (headers, entries, dividers)
// with the action each entry answers, its text, shortcut hint and leading glyph, and which entries
// are enabled for an empty slot, a chord that already has a chord text box, and the clipboard.
// The view turns the rows into popup entries with the catalogue's texts.

#include "model/model_enums.h"

#include <QList>
#include <optional>

namespace cv {

// The catalogue texts of the rows.
enum class ChordMenuText {
    headerChordActions,
    cut,
    copy,
    paste,
    delete_,
    asTextBox,
    headerBarDisplay,
    modeAWithoutNotes,
    modeAWithNotes,
    modeBWithoutNotes,
    modeBWithNotes,
    modeBWithTriad,
    modeBWithSlashes,
    resetToGlobal
};

// The glyph in front of an entry.
enum class ChordMenuGlyph {
    none,
    cutIcon,
    copyIcon,
    pasteIcon,
    deleteIcon,
    chordBox,    // "Em7" in a small box
    chordBar,    // "Am" between two bars
    noteFilled,  // one filled note head
    staff,       // five lines
    triadHollow, // three hollow heads
    slash,       // "/"
    restoreIcon
};

// The shortcut hints (the macOS labels; the view asks the catalogue for this platform's).
enum class ChordMenuShortcut { none, cut, copy, paste, delete_ };

struct ChordMenuRow {
    enum class Kind { header, entry, divider };
    Kind kind = Kind::entry;
    ChordMenuText text = ChordMenuText::cut;
    std::optional<ChordAction> action;
    ChordMenuShortcut shortcut = ChordMenuShortcut::none;
    ChordMenuGlyph glyph = ChordMenuGlyph::none;
    bool enabled = true;
    friend bool operator==(const ChordMenuRow&, const ChordMenuRow&) = default;
};

// Who opened the menu.
struct ChordMenuContext {
    bool emptySlot = false; // opened on an empty slot
    bool canPaste = false;  // the clipboard holds bars or chord blocks
    bool hasCtBox = false;  // the chord already has a chord text box
};

QList<ChordMenuRow> chordMenuRows(const ChordMenuContext& context);

// Row height and indent of the menu.
inline constexpr double kChordMenuRowHeight = 25;
inline constexpr double kChordMenuIndent = 5;

} // namespace cv

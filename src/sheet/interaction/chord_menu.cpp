/*
 * Builds the menu as one fixed list, so each call yields the same rows in the same order and the
 * context changes only which of them are enabled. Small helpers fill in the row kinds, and the
 * list then reads as the menu does from top to bottom. Nothing is acted on here: a chosen entry is
 * known by its `action`, which headers and dividers leave unset.
 */
#include "sheet/interaction/chord_menu.h"

namespace cv {

QList<ChordMenuRow> chordMenuRows(const ChordMenuContext& context) {
    using Kind = ChordMenuRow::Kind;
    const auto header = [](ChordMenuText text) {
        return ChordMenuRow{.kind = Kind::header, .text = text, .enabled = false};
    };
    // A divider keeps the row's default text, `cut`, so `kind` has to be looked at before `text`.
    const ChordMenuRow divider{.kind = Kind::divider, .enabled = false};
    const auto entry = [](ChordMenuText text, ChordAction action, ChordMenuGlyph glyph, bool enabled,
                          ChordMenuShortcut shortcut = ChordMenuShortcut::none) {
        return ChordMenuRow{.kind = Kind::entry,
                            .text = text,
                            .action = action,
                            .shortcut = shortcut,
                            .glyph = glyph,
                            .enabled = enabled};
    };
    // An empty slot has no chord to cut, copy, delete or turn into a text box. Paste depends on
    // the clipboard alone, so with `emptySlot` and `canPaste` both true it is the one enabled
    // entry above the bar display header.
    const bool slotActions = !context.emptySlot;
    return {
        header(ChordMenuText::headerChordActions),
        entry(ChordMenuText::cut, ChordAction::cut, ChordMenuGlyph::cutIcon, slotActions,
              ChordMenuShortcut::cut),
        entry(ChordMenuText::copy, ChordAction::copy, ChordMenuGlyph::copyIcon, slotActions,
              ChordMenuShortcut::copy),
        entry(ChordMenuText::paste, ChordAction::paste, ChordMenuGlyph::pasteIcon, context.canPaste,
              ChordMenuShortcut::paste),
        entry(ChordMenuText::delete_, ChordAction::delete_, ChordMenuGlyph::deleteIcon, slotActions,
              ChordMenuShortcut::delete_),
        divider,
        entry(ChordMenuText::asTextBox, ChordAction::hideAndMakeTextblock, ChordMenuGlyph::chordBox,
              slotActions && !context.hasCtBox),
        divider,
        header(ChordMenuText::headerBarDisplay),
        entry(ChordMenuText::modeAWithoutNotes, ChordAction::setModeAWithoutNotes, ChordMenuGlyph::chordBar,
              true),
        entry(ChordMenuText::modeAWithNotes, ChordAction::setModeAWithNotes, ChordMenuGlyph::noteFilled,
              true),
        entry(ChordMenuText::modeBWithoutNotes, ChordAction::setModeBWithoutNotes, ChordMenuGlyph::staff,
              true),
        entry(ChordMenuText::modeBWithNotes, ChordAction::setModeBWithNotes, ChordMenuGlyph::noteFilled,
              true),
        entry(ChordMenuText::modeBWithTriad, ChordAction::setModeBWithTriad, ChordMenuGlyph::triadHollow,
              true),
        entry(ChordMenuText::modeBWithSlashes, ChordAction::setModeBWithSlashes, ChordMenuGlyph::slash, true),
        divider,
        entry(ChordMenuText::resetToGlobal, ChordAction::resetModeToGlobal, ChordMenuGlyph::restoreIcon,
              true),
    };
}

} // namespace cv

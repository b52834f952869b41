// The chord row's context menu: its rows in order and when each entry is enabled.
#include "sheet/interaction/chord_menu.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Collects the actions of the enabled entries in menu order. Headers and dividers are passed over
// whatever their enabled flag says.
QList<std::optional<ChordAction>> enabledActions(const QList<ChordMenuRow>& rows) {
    QList<std::optional<ChordAction>> out;
    for (const ChordMenuRow& r : rows) {
        if (r.kind == ChordMenuRow::Kind::entry && r.enabled) out << r.action;
    }
    return out;
}

} // namespace

TEST(ChordMenu, SeventeenRowsInTheirOrder) {
    const QList<ChordMenuRow> rows = chordMenuRows({});
    // A fatal check, because rows are read by index up to 13 further down and a shorter list would
    // be read past its end.
    ASSERT_EQ(rows.size(), 17);
    using K = ChordMenuRow::Kind;
    const QList<K> kinds{K::header, K::entry,   K::entry,  K::entry,   K::entry, K::divider,
                         K::entry,  K::divider, K::header, K::entry,   K::entry, K::entry,
                         K::entry,  K::entry,   K::entry,  K::divider, K::entry};
    QList<K> got;
    QList<std::optional<ChordAction>> actions;
    for (const ChordMenuRow& r : rows) {
        got << r.kind;
        // Disabled entries are collected as well. Paste is disabled in this default context but
        // still has its place among the 12 actions, so the menu keeps its shape and only greys
        // rows out.
        if (r.kind == K::entry) actions << r.action;
    }
    EXPECT_EQ(got, kinds);
    EXPECT_EQ(actions, (QList<std::optional<ChordAction>>{
                           ChordAction::cut, ChordAction::copy, ChordAction::paste, ChordAction::delete_,
                           ChordAction::hideAndMakeTextblock, ChordAction::setModeAWithoutNotes,
                           ChordAction::setModeAWithNotes, ChordAction::setModeBWithoutNotes,
                           ChordAction::setModeBWithNotes, ChordAction::setModeBWithTriad,
                           ChordAction::setModeBWithSlashes, ChordAction::resetModeToGlobal}));
    EXPECT_EQ(rows[1].shortcut, ChordMenuShortcut::cut);
    EXPECT_EQ(rows[4].shortcut, ChordMenuShortcut::delete_);
    // Row 6 is the single entry between two dividers, hideAndMakeTextblock. Row 13 is the fifth of
    // the six mode entries that start at row 9, setModeBWithTriad.
    EXPECT_EQ(rows[6].glyph, ChordMenuGlyph::chordBox);
    EXPECT_EQ(rows[13].glyph, ChordMenuGlyph::triadHollow);
}

TEST(ChordMenu, EntriesAreEnabledByWhoOpenedTheMenu) {
    // These seven stay enabled in all four cases, even on an empty slot.
    const QList<std::optional<ChordAction>> display{
        ChordAction::setModeAWithoutNotes, ChordAction::setModeAWithNotes, ChordAction::setModeBWithoutNotes,
        ChordAction::setModeBWithNotes,    ChordAction::setModeBWithTriad, ChordAction::setModeBWithSlashes,
        ChordAction::resetModeToGlobal};
    struct Case {
        const char* name;
        ChordMenuContext context;
        QList<std::optional<ChordAction>> slotEntries;
    };
    // Cut, copy and delete need a chord in the slot, paste needs only a filled clipboard, and
    // hideAndMakeTextblock needs a chord that has no text box yet.
    const Case cases[] = {
        {"empty slot, empty clipboard", {.emptySlot = true}, {}},
        {"empty slot, clipboard", {.emptySlot = true, .canPaste = true}, {ChordAction::paste}},
        {"chord, empty clipboard",
         {},
         {ChordAction::cut, ChordAction::copy, ChordAction::delete_, ChordAction::hideAndMakeTextblock}},
        {"chord with a text box, clipboard",
         {.canPaste = true, .hasCtBox = true},
         {ChordAction::cut, ChordAction::copy, ChordAction::paste, ChordAction::delete_}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison includes order. Appending the display actions works because the slot
        // entries come first in the menu.
        EXPECT_EQ(enabledActions(chordMenuRows(c.context)), c.slotEntries + display);
    }
}

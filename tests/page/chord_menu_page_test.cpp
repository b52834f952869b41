// The chord row's context menu: its seventeen rows in the interface language with this platform's
// shortcut labels and the enable rules of an empty slot, a chord with a text box and the clipboard;
// every row does what it says through the page's handlers; and the real popup opens on a right click
// and hands the chosen row back.

#include "page/sheet_view_stage.h"

#include "buses/noten_ablage.h"
#include "i18n/cv_strings.h"
#include "page/chord_menu_popup.h"
#include "widgets/popup_overlay.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Bar 0 holds C on beats 0 to 2 and G7 from beat 2, bar 1 holds F alone, and bars 2 and 3 stay
// empty. The tests below rely on this: slot 1 of bar 0 is G7, and bar 2 offers an empty slot.
SongPtr menuSong() {
    QList<QList<ChordBar>> bars(4);
    bars[0] = {slot("C", 0, 2), slot("G7", 2, 2)};
    bars[1] = {slot("F", 0, 4)};
    return songOfBars(bars);
}

// Keeps only rows that carry an action, so headers and dividers drop out and positions shift:
// paste is entry 3 of the menu but flag 2 here. Seventeen rows give twelve flags.
QList<bool> enabledRows(const std::vector<CvMenuEntry<ChordAction>>& entries) {
    QList<bool> out;
    for (const auto& e : entries) {
        if (e.value) out << e.enabled;
    }
    return out;
}

} // namespace

// Builds the entries straight from a set of flags and a language, with no page or view, so the
// rules are checked apart from the popup.
TEST(ChordMenu, SeventeenRowsInTheInterfaceLanguageWithTheEnableRules) {
    const CvStrings en(AppLanguage::en);
    const auto block = chordMenuEntries({}, en);
    ASSERT_EQ(block.size(), 17u);
    EXPECT_TRUE(block[0].isSectionHeader);
    EXPECT_EQ(block[0].label, "Chord bar actions:");
    EXPECT_EQ(block[1].label, "Cut");
    // The expected label comes from the same helper that picks the platform's form, so the check
    // holds on each platform.
    EXPECT_EQ(block[1].shortcut, en.kbd("⌘X", "X"));
    EXPECT_TRUE(bool(block[1].leading));
    EXPECT_EQ(block[4].value, ChordAction::delete_);
    EXPECT_TRUE(block[5].isDivider);
    EXPECT_EQ(block[8].label, "Bar display:");
    EXPECT_EQ(block[16].value, ChordAction::resetModeToGlobal);
    EXPECT_TRUE(block[16].label.contains(u'\n'));
    for (const auto& e : block) {
        if (e.value) {
            EXPECT_TRUE(bool(e.leading)) << e.label.toStdString();
        }
    }
    // cut, copy, paste, delete, text box, then the seven display rows.
    EXPECT_EQ(enabledRows(block),
              (QList<bool>{true, true, false, true, true, true, true, true, true, true, true, true}));
    // With a chord on the clipboard, an empty slot can take a paste but has nothing to cut, copy,
    // delete or turn into a text box. The display rows stay on, since they act on the bar.
    EXPECT_EQ(enabledRows(chordMenuEntries({.emptySlot = true, .canPaste = true}, en)),
              (QList<bool>{false, false, true, false, false, true, true, true, true, true, true, true}));
    // An existing text box switches off only the fifth flag, the one that would make another.
    EXPECT_EQ(enabledRows(chordMenuEntries({.canPaste = true, .hasCtBox = true}, en)),
              (QList<bool>{true, true, true, true, false, true, true, true, true, true, true, true}));
    const auto de = chordMenuEntries({}, CvStrings(AppLanguage::de));
    EXPECT_EQ(de[1].label, CvStrings(AppLanguage::de).chordCut());
}

TEST(ChordMenu, EveryRowDoesWhatItSays) {
    struct Expect {
        BarModus modus;
        BarShowNotation notation;
        BarSlashes slashes;
    };
    struct Case {
        ChordAction action;
        int slot; // -1: the menu of the bar's empty slot
        std::function<void(PageFixture&)> check;
    };
    // Builds a check for the three display fields of bar 0. The inner lambda copies e, because it
    // runs long after this call's parameter is gone.
    const auto display = [](Expect e) {
        return [e](PageFixture& fx) {
            const Bar& bar = *fx.page->song()->bars[0];
            EXPECT_EQ(bar.modus, e.modus);
            EXPECT_EQ(bar.showNotation, e.notation);
            EXPECT_EQ(bar.slashes, e.slashes);
        };
    };
    using N = BarShowNotation;
    using S = BarSlashes;
    const Case cases[] = {
        {ChordAction::cut, 0,
         [](PageFixture& fx) {
             // A failed ASSERT leaves only this lambda, so the loop still goes on to the next
             // action.
             ASSERT_EQ(fx.clipboard.akkorde().size(), 1);
             EXPECT_EQ(fx.clipboard.akkorde()[0].chord, "C");
             EXPECT_EQ(fx.page->song()->bars[0]->chordBars.size(), 1);
         }},
        {ChordAction::copy, 0,
         [](PageFixture& fx) {
             ASSERT_EQ(fx.clipboard.akkorde().size(), 1);
             EXPECT_EQ(fx.page->song()->bars[0]->chordBars.size(), 2);
             // Copying must not count as an edit: both chords remain and there is no undo step.
             EXPECT_FALSE(fx.page->document().canUndo());
         }},
        {ChordAction::paste, 1,
         [](PageFixture& fx) { EXPECT_EQ(fx.page->song()->bars[0]->chordBars[1].chord, "Am"); }},
        {ChordAction::delete_, 1,
         [](PageFixture& fx) { EXPECT_EQ(fx.page->song()->bars[0]->chordBars.size(), 1); }},
        {ChordAction::hideAndMakeTextblock, 0,
         [](PageFixture& fx) {
             const Song& s = *fx.page->song();
             // The chord stays in its bar and is only flagged as hidden in print; the new text
             // carries its name.
             EXPECT_TRUE(s.bars[0]->chordBars[0].hideInPrintMode);
             ASSERT_EQ(s.freeTexts.size(), 1);
             EXPECT_EQ(s.freeTexts[0]->text, "C");
             EXPECT_TRUE(s.freeTexts[0]->isChordTextblock);
             EXPECT_EQ(s.freeTexts[0]->linkedBarIdx, 0);
             // Placed where a text linked to the chord's beat stands by default.
             const auto at = fx.page->geometry().linkedTextDefault(0, 0);
             ASSERT_TRUE(at.has_value());
             EXPECT_EQ(s.freeTexts[0]->position, (Offset{at->x(), at->y()}));
             // Rules out a default of zero height, which the comparison above would accept if the
             // text had simply not been placed.
             EXPECT_GT(at->y(), 0.0);
         }},
        {ChordAction::setModeAWithoutNotes, 0, display({BarModus::modeA, N::off, S::off})},
        {ChordAction::setModeAWithNotes, 1, display({BarModus::modeA, N::on, S::off})},
        {ChordAction::setModeBWithoutNotes, 0, display({BarModus::modeB, N::off, S::off})},
        {ChordAction::setModeBWithNotes, 0, display({BarModus::modeB, N::on, S::off})},
        {ChordAction::setModeBWithTriad, 0,
         [](PageFixture& fx) {
             // Triad mode lives in a field that Expect does not hold, so this case checks it
             // directly.
             EXPECT_EQ(fx.page->song()->bars[0]->modus, BarModus::modeB);
             EXPECT_EQ(fx.page->song()->bars[0]->autoChordNotesMode, AutoChordNotesMode::triad);
         }},
        {ChordAction::setModeBWithSlashes, -1, display({BarModus::modeB, N::off, S::on})},
        {ChordAction::resetModeToGlobal, -1,
         display({BarModus::inheritFromGlobal, N::inheritFromGlobal, S::inheritFromGlobal})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.action).toStdString());
        // A fresh page for each action keeps the undo history and song of one case out of the
        // next.
        PageFixture fx;
        SongPtr song = menuSong();
        // The reset needs something to take back: bar 0 starts with mode B and slashes on, so
        // finding both inherited afterwards shows that the action worked.
        if (c.action == ChordAction::resetModeToGlobal) {
            QList<BarPtr> bars = song->bars;
            bars[0] = bars[0]->copyWith({.modus = BarModus::modeB, .slashes = BarSlashes::on});
            song = song->copyWith({.bars = bars});
        }
        fx.page->setSong(song);
        fx.frame(3);
        fx.clipboard.akkordeMerken({slot("Am", 0, 2)});
        // Cut and copy are handed an empty list first, so the one chord their checks expect has to
        // come from the action itself.
        if (c.action == ChordAction::cut || c.action == ChordAction::copy) fx.clipboard.akkordeMerken({});
        fx.page->barHost().chordAction(0, c.slot, c.action);
        fx.frame(2);
        c.check(fx);
    }
}

TEST(ChordMenu, PasteFromAnEmptySlotsMenuPastesIntoTheSlot) {
    PageFixture fx;
    fx.page->setSong(menuSong());
    fx.frame(3);
    fx.clipboard.akkordeMerken({slot("Bb7", 0, 4)});
    // Bar 2, start beat 1, length 2. The copied chord runs from beat 0 for 4 beats, but the slot's
    // range wins: Bb7 lands at beat 1 with 2 beats.
    fx.page->barHost().pasteIntoSlot(2, 1, 2);
    EXPECT_EQ(fx.page->song()->bars[2]->chordBars.size(), 1);
    EXPECT_EQ(fx.page->song()->bars[2]->chordBars[0].chord, "Bb7");
    EXPECT_DOUBLE_EQ(fx.page->song()->bars[2]->chordBars[0].startBeat, 1.0);
    EXPECT_DOUBLE_EQ(fx.page->song()->bars[2]->chordBars[0].lengthBeats, 2.0);
}

TEST(ChordMenu, ARightClickOpensThePopupAndTheChosenRowActs) {
    SheetViewStage st(menuSong());
    ChordBlockItem* f = st.block(1, 0);
    ASSERT_NE(f, nullptr);
    QTest::mousePress(st.view.viewport(), Qt::RightButton, {}, st.at(f, QPointF(40, 20)));
    QTest::mouseRelease(st.view.viewport(), Qt::RightButton, {}, st.at(f, QPointF(40, 20)));
    st.frame();
    // A closed popup goes at the next turn of the event loop: only a shown one counts.
    const auto shownPanel = [&]() -> popup::Panel* {
        for (auto* p : st.view.window()->findChildren<popup::Panel*>()) {
            if (p->isVisible()) return p;
        }
        return nullptr;
    };
    auto* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    // This refers into the open panel, so it is read before a row is tapped and the popup closes.
    const auto& entries = panel->level()->config().entries;
    ASSERT_EQ(entries.size(), 17u);
    EXPECT_EQ(entries[14].label, CvStrings(AppLanguage::de).modeBarSetBWithSlashes());
    EXPECT_FALSE(entries[3].enabled); // nothing to paste
    // The index counts headers and dividers too: 14 is the slashes row checked above.
    panel->level()->rowTapped(14, false);
    st.frame();
    EXPECT_EQ(st.song().bars[1]->modus, BarModus::modeB);
    EXPECT_EQ(st.song().bars[1]->slashes, BarSlashes::on);
    EXPECT_EQ(shownPanel(), nullptr);

    // An empty slot's menu: Cut is off, and a display row reaches its bar.
    EmptySlotItem* gap = st.emptySlot(2, 0);
    ASSERT_NE(gap, nullptr);
    QTest::mousePress(st.view.viewport(), Qt::RightButton, {}, st.at(gap, QPointF(30, 17)));
    QTest::mouseRelease(st.view.viewport(), Qt::RightButton, {}, st.at(gap, QPointF(30, 17)));
    st.frame();
    // The first panel has closed, so the new one must be looked up again.
    panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->level()->config().entries[1].enabled);
    panel->level()->rowTapped(11, false);
    st.frame();
    // Row 11 is mode B without notes: notation becomes explicitly off, and no chord is put into
    // the slot.
    EXPECT_EQ(st.song().bars[2]->modus, BarModus::modeB);
    EXPECT_EQ(st.song().bars[2]->showNotation, BarShowNotation::off);
    EXPECT_TRUE(st.song().bars[2]->chordBars.isEmpty());
}

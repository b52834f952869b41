// The bar menu's rows through the page: every label and enabled state for one bar and several, with
// the clipboard empty and full, and every row's operation as one undo step on the selected bars.

#include "page/page_fixture.h"

#include "i18n/cv_strings.h"
#include "page/page_sheet_menus.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Each bar carries its index as lyrics, so a test can read from the lyrics which bars moved, went
// or came in. Bar 3 holds a chord, bar 4 a note and its own 3/4, and the others have nothing but
// lyrics, which still counts as blank for hiding and for multi-bar rests.
SongPtr menusSong() {
    SongFields f;
    f.barsPerLine = 4;
    for (int i = 0; i < 8; ++i) {
        Bar b;
        b.lyrics = QString::number(i);
        if (i == 3) b.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = "F"}};
        if (i == 4) {
            b.timeSigNumerator = 3;
            b.timeSigDenominator = 4;
            b.notes = {Note{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 60}};
        }
        f.bars.append(Bar::make(std::move(b)));
    }
    return Song::make(std::move(f));
}

struct MenuRow {
    QString label;
    bool enabled;
};

// Drops the dividers, so the tests compare only rows with a label. The "Line:" header is not a
// divider and stays in.
QList<MenuRow> rowsOf(const std::vector<CvMenuEntry<BarOpRequest>>& entries) {
    QList<MenuRow> out;
    for (const auto& e : entries)
        if (!e.isDivider) out << MenuRow{e.label, e.enabled};
    return out;
}

} // namespace

TEST(PageSheetMenus, TheBarMenuLabelsAndEnabledStatesForOneAndSeveralBars) {
    const CvStrings en(AppLanguage::en);
    const SongPtr song = menusSong();
    struct Case {
        // Left empty, the menu is about the clicked bar alone.
        QList<int> selected;
        int clicked;
        int clipboard;
        QStringList labels;
        bool pasteEnabled;
    };
    // Bar 4 has its own time signature, so the second case gains the row that removes it. Three
    // selected bars bring in the multi-bar rest and put the number in the hide, copy and delete
    // labels. That case has no removal row, although bar 4 is among the selected bars: the click
    // was on bar 3.
    const Case cases[] = {
        {{},
         1,
         0,
         {"Insert empty before", "Insert empty after", "Hide bar", "Repeat previous bar (%)",
          en.barOpTimeSigAction(), "Copy bar", "Delete bar", en.barOpPasteOverwriteAction(0),
          "Clear own notes", "Line:", "Insert before", "Insert after"},
         false},
        {{},
         4,
         2,
         {"Insert empty before", "Insert empty after", "Hide bar", "Repeat previous bar (%)",
          en.barOpTimeSigAction(), en.barOpTimeSigRemoveAction(), "Copy bar", "Delete bar",
          en.barOpPasteOverwriteAction(2), "Clear own notes", "Line:", "Insert before", "Insert after"},
         true},
        {{3, 4, 5},
         3,
         1,
         {"Insert empty before", "Insert empty after", "Hide 3 bars", en.barOpMultiRestAction(3),
          "Repeat previous bar (%)", en.barOpTimeSigAction(), "Copy 3 bars", "Delete 3 bars",
          en.barOpPasteOverwriteAction(1), "Clear own notes", "Line:", "Insert before", "Insert after"},
         true},
    };
    for (const Case& c : cases) {
        Selection sel;
        sel.bars = c.selected;
        // The song and selection become a context, the context becomes rows, and the rows become
        // labelled entries. None of these steps needs a page, so the test calls them directly.
        const auto entries = barMenuEntries(barMenuRows(barMenuContext(*song, sel, c.clicked, c.clipboard)),
                                            en, NoteStyle::bravura);
        const QList<MenuRow> rows = rowsOf(entries);
        QStringList labels;
        for (const MenuRow& r : rows)
            labels << r.label;
        EXPECT_EQ(labels, c.labels) << c.clicked;
        for (const MenuRow& r : rows) {
            // The header can't be chosen in any case, and pasting needs something in the
            // clipboard. Every other row has to be enabled.
            const bool header = r.label == "Line:";
            const bool paste = r.label == en.barOpPasteOverwriteAction(c.clipboard);
            EXPECT_EQ(r.enabled, !header && (!paste || c.pasteEnabled)) << r.label.toStdString();
        }
    }
    // The number in this label counts the bars in the clipboard, not the selected ones.
    EXPECT_EQ(en.barOpPasteOverwriteAction(1), "Overwrite bar with copy");
    EXPECT_EQ(en.barOpPasteOverwriteAction(2), "Overwrite 2 bars with copy");
}

TEST(PageSheetMenus, EveryRowDoesItsOperationAsOneUndoStep) {
    // One operation and the check on the song it leaves. By default bars 3 to 5 are selected out
    // of order, so an operation that took the list as it stands would insert, delete or paste at
    // the wrong place.
    struct Case {
        BarOp op;
        bool hide = true;
        bool removeTimeSig = false;
        std::function<bool(const Song&)> done;
        bool pushesUndo = true;
        QList<int> selected = {5, 3, 4};
        int clicked = 4;
    };
    // An inserted bar has no lyrics and shows up as an empty string between the numbers.
    const auto lyricsOf = [](const Song& s) {
        QStringList out;
        for (const BarPtr& b : s.bars)
            out << b->lyrics;
        return out;
    };
    // The inserts go before the lowest selected bar, 3, and after the highest, 5. Pasting writes
    // the one clipboard bar, with lyrics "0", over bar 3. The multi-bar rest of bars 1 and 2
    // leaves its count of 2 on bar 1. Copying changes no song, so it must add no undo step.
    const Case cases[] = {
        {BarOp::insertBefore, true, false,
         [&](const Song& s) {
             return lyricsOf(s) == QStringList{"0", "1", "2", "", "", "3", "4", "5", "6", "7"};
         }},
        {BarOp::insertAfter, true, false,
         [&](const Song& s) {
             return lyricsOf(s) == QStringList{"0", "1", "2", "3", "4", "5", "", "", "6", "7"};
         }},
        {BarOp::toggleHidden, true, false,
         // Only blank bars hide: bar 3 holds a chord, bar 4 notes.
         [](const Song& s) {
             return s.bars[5]->hidden && !s.bars[3]->hidden && !s.bars[4]->hidden && !s.bars[6]->hidden;
         }},
        // Blank bars only combine; a bar repeats the one before it.
        {BarOp::multiRest,
         true,
         false,
         [](const Song& s) { return s.bars[1]->multiRestCount == 2; },
         true,
         {2, 1},
         1},
        {BarOp::repeatPrev, true, false, [](const Song& s) { return s.bars[4]->repeatPrevBar; }, true, {}, 4},
        {BarOp::timeSig, true, true, [](const Song& s) { return !s.bars[4]->hasOwnTimeSig(); }},
        {BarOp::delete_, true, false,
         [&](const Song& s) {
             return lyricsOf(s) == QStringList{"0", "1", "2", "6", "7"};
         }},
        {BarOp::pasteOverwrite, true, false, [](const Song& s) { return s.bars[3]->lyrics == "0"; }},
        {BarOp::clearNotes, true, false, [](const Song& s) { return s.bars[4]->notes.isEmpty(); }},
        {BarOp::insertLineBefore, true, false, [](const Song& s) { return s.bars.size() > 8; }},
        {BarOp::insertLineAfter, true, false, [](const Song& s) { return s.bars.size() > 8; }},
        {BarOp::copy, true, false, [](const Song& s) { return s.bars.size() == 8; }, false},
    };
    for (const Case& c : cases) {
        // Each operation gets an untouched page and song, so none sees what another left behind.
        PageFixture fx;
        fx.page->setSong(menusSong());
        fx.frame(2);
        // Bar 0 goes into the clipboard for the paste case; its lyrics "0" make it easy to
        // recognise.
        fx.clipboard.takteMerken({menusSong()->bars[0]});
        fx.page->document().selection().bars = c.selected;
        // The undo steps are counted from here, so the result doesn't depend on whether installing
        // the song added any.
        const qsizetype depth = fx.page->document().undoStack().size();
        // The 2 at the end matches the two empty bars the insert cases expect, although three bars
        // are selected.
        fx.page->menus().applyBarChoice(
            BarOpRequest{
                .op = c.op, .clickedBar = c.clicked, .hide = c.hide, .removeTimeSig = c.removeTimeSig},
            2);
        fx.frame(2);
        EXPECT_TRUE(c.done(*fx.page->song())) << static_cast<int>(c.op);
        // One step however many bars were touched: a single undo has to take the whole operation
        // back.
        EXPECT_EQ(fx.page->document().undoStack().size(), depth + (c.pushesUndo ? 1 : 0))
            << static_cast<int>(c.op);
    }
    // Copy fills the clipboard with the selected bars in order.
    PageFixture fx;
    fx.page->setSong(menusSong());
    // Selected as 5, 3 and expected as 3, 5: the clipboard follows the song's order, not the order
    // of selection.
    fx.page->document().selection().bars = {5, 3};
    fx.page->menus().applyBarChoice(BarOpRequest{.op = BarOp::copy, .clickedBar = 3}, 1);
    fx.frame(2);
    ASSERT_EQ(fx.clipboard.takte().size(), 2);
    EXPECT_EQ(fx.clipboard.takte()[0]->lyrics, "3");
    EXPECT_EQ(fx.clipboard.takte()[1]->lyrics, "5");
}

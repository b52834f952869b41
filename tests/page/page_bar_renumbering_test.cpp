// The page's own bar references follow inserted and deleted bars through the real bus road: a
// cursor, hover, mark or editor on a bar still names that bar afterwards, and one on a deleted bar
// is gone.
#include "page/page_fixture.h"

#include "model/free_text.h"
#include "page/page_bar_select.h"
#include "page/page_free_texts.h"
#include "page/page_intents.h"
#include "page/page_marks.h"
#include "page/page_note_keys.h"
#include "page/page_note_taps.h"
#include "page/page_playback.h"
#include "page/page_tools.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Sixteen bars with a free text on bar 9 and another on bar 5.
SongPtr songWithTexts() {
    SongPtr start = PageParts::startSong();
    QList<FreeTextPtr> texts{
        FreeTextAnnotation::make(
            {.id = QStringLiteral("late"), .text = QStringLiteral("x"), .linkedBarIdx = 9}),
        FreeTextAnnotation::make(
            {.id = QStringLiteral("gone"), .text = QStringLiteral("y"), .linkedBarIdx = 5}),
    };
    return start->copyWith({.freeTexts = texts});
}

// Every bar-indexed field of the page names bar `bar` (notes, chords and markers slot 1).
void pointEverythingAt(PageParts& page, int bar) {
    ChordTypingState& typing = page.intents().chordTyping();
    typing.smileyBars = {bar};
    typing.openChordFields = {{bar, 1}};
    BarSelectState& select = page.barSelect().state();
    select.barDragAnchorBar = bar;
    select.barDragCurrentBar = bar;
    select.rubberbandBaseBars = QList<int>{bar};
    select.rubberbandBaseRepeatBars = QList<int>{bar};
    select.lastClickedBar = bar;
    select.barMarkAnchor = bar;
    select.barMarkHead = bar;
    NoteHoverState& hover = page.noteTaps().hover();
    hover.hoveredBars = {bar};
    hover.hoveredNote = NoteRef{bar, 1};
    hover.noteNameFlash = NoteNameFlashAt{bar, 1.0, QStringLiteral("C4"), 1};
    NoteEntryState& entry = page.noteKeys().entry();
    entry.lastSelectedNote = NoteRef{bar, 1};
    entry.stepCursor = StepCursor{bar, 1.0, -2};
    MarksState& marks = page.marks().state();
    marks.lastPlacedMarker = MarkerRef{bar, MarkerKind::coda};
    marks.hoveredMarker = MarkerRef{bar, MarkerKind::coda};
    marks.editingSection = bar;
    marks.hoveredSection = bar;
    page.tools().state().voltaToolStartBar = bar;
    page.tools().state().voltaToolEndBar = bar;
    page.playback().state().follow.bar = bar;
}

// Each field with the bar it names (-1: none), so a failure names the field that stayed behind.
QMap<QString, int> barsNamed(PageParts& page) {
    const ChordTypingState& typing = page.intents().chordTyping();
    const NoteHoverState& hover = page.noteTaps().hover();
    const NoteEntryState& entry = page.noteKeys().entry();
    const BarSelectState& select = page.barSelect().state();
    const MarksState& marks = page.marks().state();
    const auto one = [](const auto& v) { return v ? v->bar : -1; };
    const auto only = [](const auto& list) { return list.size() == 1 ? *list.begin() : -1; };
    return {
        {"smileyBars", only(typing.smileyBars)},
        {"openChordFields", typing.openChordFields.size() == 1 ? typing.openChordFields[0].bar : -1},
        {"barDragAnchorBar", select.barDragAnchorBar.value_or(-1)},
        {"barDragCurrentBar", select.barDragCurrentBar.value_or(-1)},
        {"rubberbandBaseBars", only(select.rubberbandBaseBars.value_or(QList<int>{}))},
        {"rubberbandBaseRepeatBars", only(select.rubberbandBaseRepeatBars.value_or(QList<int>{}))},
        {"lastClickedBar", select.lastClickedBar.value_or(-1)},
        {"barMarkAnchor", select.barMarkAnchor.value_or(-1)},
        {"barMarkHead", select.barMarkHead.value_or(-1)},
        {"hoveredBars", only(hover.hoveredBars)},
        {"lastSelectedNote", one(entry.lastSelectedNote)},
        {"hoveredNote", one(hover.hoveredNote)},
        {"noteNameFlash", one(hover.noteNameFlash)},
        {"stepCursor", one(entry.stepCursor)},
        {"lastPlacedMarker", one(marks.lastPlacedMarker)},
        {"hoveredMarker", one(marks.hoveredMarker)},
        {"editingSection", marks.editingSection.value_or(-1)},
        {"hoveredSection", marks.hoveredSection.value_or(-1)},
        {"voltaToolStartBar", page.tools().state().voltaToolStartBar.value_or(-1)},
        {"voltaToolEndBar", page.tools().state().voltaToolEndBar.value_or(-1)},
        {"followBar", page.playback().state().follow.bar},
    };
}

// Every field of barsNamed naming `bar`.
QMap<QString, int> allAt(PageParts& page, int bar) {
    QMap<QString, int> out = barsNamed(page);
    for (auto it = out.begin(); it != out.end(); ++it)
        it.value() = bar;
    return out;
}

// The bar view that shows the step cursor, by its song index; -1 when none does.
int barShowingTheCursor(PageParts& page) {
    for (int i = 0; i < page.song()->bars.size(); ++i) {
        if (const auto* view = qobject_cast<BarView*>(page.barView(i)); view && view->marks().cursorBeat)
            return i;
    }
    return -1;
}

} // namespace

TEST(PageBarRenumbering, InsertedBarsMoveEveryReferenceOfThePageWithItsBar) {
    PageFixture fx;
    fx.page->setSong(songWithTexts());
    fx.frame(3);
    FreeTextsState& texts = fx.page->freeTexts().state();
    pointEverythingAt(*fx.page, 9);
    texts.editingFreeTextId = QStringLiteral("late");
    fx.page->document().selection().bars = {4};
    fx.page->markNeedsBuild();
    fx.frame(3);
    ASSERT_EQ(barShowingTheCursor(*fx.page), 9);

    fx.buses.barMutation.request(BarMutationIntent::insertBarBefore); // one bar before bar 4
    fx.frame(3);
    EXPECT_EQ(barsNamed(*fx.page), allAt(*fx.page, 10));
    EXPECT_EQ(fx.page->noteKeys().entry().stepCursor, (StepCursor{10, 1.0, -2}));
    EXPECT_EQ(texts.editingFreeTextId, QStringLiteral("late"));
    // What the sheet shows follows too: the cursor stands on the bar it stood on.
    EXPECT_EQ(barShowingTheCursor(*fx.page), 10);

    // A reference before the insertion stays.
    pointEverythingAt(*fx.page, 2);
    fx.buses.barMutation.request(BarMutationIntent::insertBarAfter); // after bar 5 (the moved selection)
    fx.frame(3);
    EXPECT_EQ(fx.page->document().selection().bars, QList<int>{5});
    EXPECT_EQ(barsNamed(*fx.page), allAt(*fx.page, 2));
}

TEST(PageBarRenumbering, DeletedBarsTakeTheirReferencesAlongAndLaterOnesMoveDown) {
    struct Row {
        const char* name;
        int bar;
        int expected; // -1: gone
    };
    const QList<Row> rows{{"before the range", 3, 3}, {"inside the range", 5, -1}, {"after the range", 9, 6}};
    for (const Row& r : rows) {
        PageFixture fx;
        fx.page->setSong(songWithTexts());
        fx.frame(3);
        FreeTextsState& texts = fx.page->freeTexts().state();
        pointEverythingAt(*fx.page, r.bar);
        texts.editingFreeTextId = QStringLiteral("late");
        texts.hoveredFreeTextId = QStringLiteral("gone");
        texts.draggedFreeTextId = QStringLiteral("gone");
        fx.page->document().selection().bars = {4, 6}; // deletes 4..6
        fx.buses.barMutation.request(BarMutationIntent::deleteSelectedBars);
        fx.frame(3);
        ASSERT_EQ(fx.page->song()->bars.size(), PageParts::kStartBars - 3) << r.name;
        EXPECT_EQ(barsNamed(*fx.page), allAt(*fx.page, r.expected)) << r.name;
        // The text on a deleted bar moved to the bar after the gap and is still there; none is dropped.
        EXPECT_EQ(texts.editingFreeTextId, QStringLiteral("late")) << r.name;
        EXPECT_EQ(texts.hoveredFreeTextId, QStringLiteral("gone")) << r.name;
        EXPECT_EQ(barShowingTheCursor(*fx.page), r.expected) << r.name;
    }
}

TEST(PageBarRenumbering, TextsThatADeletionRemovesAreNoLongerEditedHoveredOrDragged) {
    PageFixture fx;
    // A chord text block linked into the range goes with its bar.
    const QList<FreeTextPtr> blocks{FreeTextAnnotation::make({.id = QStringLiteral("block"),
                                                              .text = QStringLiteral("Am"),
                                                              .linkedBarIdx = 5,
                                                              .isChordTextblock = true})};
    SongPtr song = PageParts::startSong()->copyWith({.freeTexts = blocks});
    fx.page->setSong(song);
    fx.frame(2);
    FreeTextsState& texts = fx.page->freeTexts().state();
    texts.editingFreeTextId = QStringLiteral("block");
    texts.hoveredFreeTextId = QStringLiteral("block");
    texts.draggedFreeTextId = QStringLiteral("block");
    fx.page->document().selection().bars = {5};
    fx.buses.barMutation.request(BarMutationIntent::deleteSelectedBars);
    fx.frame(2);
    ASSERT_TRUE(fx.page->song()->freeTexts.isEmpty());
    EXPECT_EQ(texts.editingFreeTextId, std::nullopt);
    EXPECT_EQ(texts.hoveredFreeTextId, std::nullopt);
    EXPECT_EQ(texts.draggedFreeTextId, std::nullopt);
}

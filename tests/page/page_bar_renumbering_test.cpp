// The page's own bar references follow inserted and deleted bars through the real bus road: a
// cursor, hover, mark or editor on a bar still names that bar afterwards, and one on a deleted bar
// is gone.
#include "page/page_fixture.h"

#include "model/free_text.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Sixteen bars with a free text on bar 9 and another on bar 5.
SongPtr songWithTexts() {
    SongPtr start = PageSheet::startSong();
    QList<FreeTextPtr> texts{
        FreeTextAnnotation::make(
            {.id = QStringLiteral("late"), .text = QStringLiteral("x"), .linkedBarIdx = 9}),
        FreeTextAnnotation::make(
            {.id = QStringLiteral("gone"), .text = QStringLiteral("y"), .linkedBarIdx = 5}),
    };
    return start->copyWith({.freeTexts = texts});
}

// Every bar-indexed field of the page names bar `bar` (notes, chords and markers slot 1).
void pointEverythingAt(PageState& s, int bar) {
    s.smileyBars = {bar};
    s.openChordFields = {{bar, 1}};
    s.barDragAnchorBar = bar;
    s.barDragCurrentBar = bar;
    s.rubberbandBaseBars = QList<int>{bar};
    s.rubberbandBaseRepeatBars = QList<int>{bar};
    s.lastClickedBar = bar;
    s.barMarkAnchor = bar;
    s.barMarkHead = bar;
    s.hoveredBars = {bar};
    s.lastSelectedNote = NoteRef{bar, 1};
    s.hoveredNote = NoteRef{bar, 1};
    s.noteNameFlash = NoteNameFlashAt{bar, 1.0, QStringLiteral("C4"), 1};
    s.stepCursor = StepCursor{bar, 1.0, -2};
    s.lastPlacedMarker = MarkerRef{bar, MarkerKind::coda};
    s.hoveredMarker = MarkerRef{bar, MarkerKind::coda};
    s.editingSection = bar;
    s.hoveredSection = bar;
    s.voltaToolStartBar = bar;
    s.voltaToolEndBar = bar;
    s.followBar = bar;
}

// Each field with the bar it names (-1: none), so a failure names the field that stayed behind.
QMap<QString, int> barsNamed(const PageState& s) {
    const auto one = [](const auto& v) { return v ? v->bar : -1; };
    const auto only = [](const auto& list) { return list.size() == 1 ? *list.begin() : -1; };
    return {
        {"smileyBars", only(s.smileyBars)},
        {"openChordFields", s.openChordFields.size() == 1 ? s.openChordFields[0].bar : -1},
        {"barDragAnchorBar", s.barDragAnchorBar.value_or(-1)},
        {"barDragCurrentBar", s.barDragCurrentBar.value_or(-1)},
        {"rubberbandBaseBars", only(s.rubberbandBaseBars.value_or(QList<int>{}))},
        {"rubberbandBaseRepeatBars", only(s.rubberbandBaseRepeatBars.value_or(QList<int>{}))},
        {"lastClickedBar", s.lastClickedBar.value_or(-1)},
        {"barMarkAnchor", s.barMarkAnchor.value_or(-1)},
        {"barMarkHead", s.barMarkHead.value_or(-1)},
        {"hoveredBars", only(s.hoveredBars)},
        {"lastSelectedNote", one(s.lastSelectedNote)},
        {"hoveredNote", one(s.hoveredNote)},
        {"noteNameFlash", one(s.noteNameFlash)},
        {"stepCursor", one(s.stepCursor)},
        {"lastPlacedMarker", one(s.lastPlacedMarker)},
        {"hoveredMarker", one(s.hoveredMarker)},
        {"editingSection", s.editingSection.value_or(-1)},
        {"hoveredSection", s.hoveredSection.value_or(-1)},
        {"voltaToolStartBar", s.voltaToolStartBar.value_or(-1)},
        {"voltaToolEndBar", s.voltaToolEndBar.value_or(-1)},
        {"followBar", s.followBar},
    };
}

QMap<QString, int> allAt(int bar) {
    QMap<QString, int> out = barsNamed(PageState{});
    for (auto it = out.begin(); it != out.end(); ++it)
        it.value() = bar;
    return out;
}

// The bar view that shows the step cursor, by its song index; -1 when none does.
int barShowingTheCursor(PageSheet& page) {
    for (int i = 0; i < page.song()->bars.size(); ++i) {
        if (const auto* view = qobject_cast<BarView*>(page.barView(i)); view && view->key().cursorBeat)
            return i;
    }
    return -1;
}

} // namespace

TEST(PageBarRenumbering, InsertedBarsMoveEveryReferenceOfThePageWithItsBar) {
    PageFixture fx;
    fx.page->setSong(songWithTexts());
    fx.frame(3);
    PageState& s = fx.page->state();
    pointEverythingAt(s, 9);
    s.editingFreeTextId = QStringLiteral("late");
    fx.page->document().selection().bars = {4};
    fx.page->markNeedsBuild();
    fx.frame(3);
    ASSERT_EQ(barShowingTheCursor(*fx.page), 9);

    fx.buses.barMutation.request(BarMutationIntent::insertBarBefore); // one bar before bar 4
    fx.frame(3);
    EXPECT_EQ(barsNamed(s), allAt(10));
    EXPECT_EQ(s.stepCursor, (StepCursor{10, 1.0, -2}));
    EXPECT_EQ(s.editingFreeTextId, QStringLiteral("late"));
    // What the sheet shows follows too: the cursor stands on the bar it stood on.
    EXPECT_EQ(barShowingTheCursor(*fx.page), 10);

    // A reference before the insertion stays.
    pointEverythingAt(s, 2);
    fx.buses.barMutation.request(BarMutationIntent::insertBarAfter); // after bar 5 (the moved selection)
    fx.frame(3);
    EXPECT_EQ(fx.page->document().selection().bars, QList<int>{5});
    EXPECT_EQ(barsNamed(s), allAt(2));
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
        PageState& s = fx.page->state();
        pointEverythingAt(s, r.bar);
        s.editingFreeTextId = QStringLiteral("late");
        s.hoveredFreeTextId = QStringLiteral("gone");
        s.draggedFreeTextId = QStringLiteral("gone");
        fx.page->document().selection().bars = {4, 6}; // deletes 4..6
        fx.buses.barMutation.request(BarMutationIntent::deleteSelectedBars);
        fx.frame(3);
        ASSERT_EQ(fx.page->song()->bars.size(), PageSheet::kStartBars - 3) << r.name;
        EXPECT_EQ(barsNamed(s), allAt(r.expected)) << r.name;
        // The text on a deleted bar moved to the bar after the gap and is still there; none is dropped.
        EXPECT_EQ(s.editingFreeTextId, QStringLiteral("late")) << r.name;
        EXPECT_EQ(s.hoveredFreeTextId, QStringLiteral("gone")) << r.name;
        EXPECT_EQ(barShowingTheCursor(*fx.page), r.expected) << r.name;
    }
}

TEST(PageBarRenumbering, TextsThatADeletionRemovesAreNoLongerEditedHoveredOrDragged) {
    PageFixture fx;
    // A chord text block linked into the range goes with its bar.
    const QList<FreeTextPtr> texts{FreeTextAnnotation::make({.id = QStringLiteral("block"),
                                                             .text = QStringLiteral("Am"),
                                                             .linkedBarIdx = 5,
                                                             .isChordTextblock = true})};
    SongPtr song = PageSheet::startSong()->copyWith({.freeTexts = texts});
    fx.page->setSong(song);
    fx.frame(2);
    PageState& s = fx.page->state();
    s.editingFreeTextId = QStringLiteral("block");
    s.hoveredFreeTextId = QStringLiteral("block");
    s.draggedFreeTextId = QStringLiteral("block");
    fx.page->document().selection().bars = {5};
    fx.buses.barMutation.request(BarMutationIntent::deleteSelectedBars);
    fx.frame(2);
    ASSERT_TRUE(fx.page->song()->freeTexts.isEmpty());
    EXPECT_EQ(s.editingFreeTextId, std::nullopt);
    EXPECT_EQ(s.hoveredFreeTextId, std::nullopt);
    EXPECT_EQ(s.draggedFreeTextId, std::nullopt);
}

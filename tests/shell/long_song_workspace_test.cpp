// A very long song in a tab's window: the scrolled height ends at the page's last line, moves by the
// keyboard reach bars whose lines have no items yet, and the window answers a scroll step and a key
// within a frame whatever the song's length.
#include "shell/cv_workspace.h"
#include "shell_fixture.h"

#include "model/song_geometry.h"
#include "page/page_note_keys.h"
#include "page/page_parts.h"
#include "shell/workspace_geometry.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

SongPtr longSong(int bars, bool lyrics = false) {
    SongFields fields;
    fields.bars.reserve(bars);
    for (int i = 0; i < bars; ++i) {
        Bar bar;
        if (i % 2 == 0) bar.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("Dm7")}};
        if (lyrics) bar.lyrics = QStringLiteral("la");
        fields.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(fields));
}

AppSettings modeB() {
    AppSettings s = quietStart();
    s.globalModus = SongModus::modeB;
    return s;
}

struct Window {
    ShellFixture f;
    CvWorkspace* workspace = nullptr;
    HostedPage* page = nullptr;

    explicit Window(SongPtr song, const AppSettings& settings = quietStart()) : f(settings, {}) {
        workspace = f.shell->workspaceOf(f.shell->activeTab());
        f.shell->resize(1000, 700);
        f.shell->show();
        f.settle();
        page = &workspace->page();
        page->setSong(std::move(song));
        f.settle();
        view().setFocus();
    }
    QGraphicsView& view() const { return *workspace->view(); }
    QScrollBar& vertical() const { return *view().verticalScrollBar(); }
    // The part of the page the view shows.
    QRectF shown() const { return view().mapToScene(view().viewport()->rect()).boundingRect(); }
    bool inView(int bar) const { return shown().contains(page->geometry().barRectForIdx(bar)); }
    // How many frames end before `done` holds (each with the work it posts); limit + 1: never.
    int framesUntil(const std::function<bool()>& done, int limit = 8) {
        for (int n = 0; n <= limit; ++n) {
            if (done()) return n;
            f.frames.flush();
            runPosted();
        }
        return limit + 1;
    }
    // Lines whose bars are in the scene (every line of these songs holds four bars).
    int madeLines() const {
        int made = 0;
        for (int bar = 0; bar < int(page->song()->bars.size()); bar += 4)
            made += page->barView(bar) != nullptr;
        return made;
    }
};

} // namespace

// The scroll bar reaches the last line and the page's bottom margin, no further: with plain lines
// and with taller lines of lyrics, and again after an edit made every line taller.
TEST(LongSongWorkspace, TheScrolledHeightEndsAtTheLastLine) {
    const int lines = 280;
    for (const bool lyrics : {false, true}) {
        SCOPED_TRACE(lyrics ? "lyrics" : "plain");
        Window w(longSong(4 * lines, lyrics));
        const auto expectEnd = [&w, lines] {
            w.vertical().setValue(w.vertical().maximum());
            w.f.settle();
            const double z = w.view().transform().m22();
            const double bottom = w.shown().bottom();
            EXPECT_NEAR(bottom, w.page->heightPx() + ScaledSheetLayout::kInsetY / z, 2 / z);
            const PageGeometry g = w.page->geometry();
            EXPECT_LT(g.lineTopY(lines - 1), bottom);
            EXPECT_GT(w.page->heightPx(), g.lineBarRowTop(lines - 1) + g.lineBarHeight(lines - 1));
        };
        expectEnd();
        if (!lyrics) {
            // Every bar gets lyrics: the lines grow, and the scroll range with them.
            const double before = w.page->heightPx();
            SongFields f = w.page->song()->fields();
            for (BarPtr& bar : f.bars)
                bar = bar->copyWith({.lyrics = QStringLiteral("lo")});
            w.page->setSong(Song::make(std::move(f)));
            w.f.settle();
            ASSERT_GT(w.page->heightPx(), before);
            expectEnd();
        }
    }
}

// A window over 100,000 bars answers a scroll step and a key within a frame: the scroll builds the
// lines it brings into view by the end of the frame, a bar-marking key moves the selection at once,
// and the lines with items stay as many as a window needs.
TEST(LongSongWorkspace, AWindowOfAHundredThousandBarsAnswersWithinAFrame) {
    const int bars = 100'000;
    Window w(longSong(bars));
    ASSERT_EQ(lineCount(*w.page->song()), bars / 4);
    EXPECT_NE(w.page->barView(0), nullptr);

    // A drag of the scroll bar to the middle, then a page step: each shows built bars after one frame.
    for (const auto& move : std::vector<std::function<void()>>{
             [&w] { w.vertical().setValue(w.vertical().maximum() / 2); },
             [&w] { w.vertical().triggerAction(QAbstractSlider::SliderPageStepAdd); }}) {
        const int before = w.page->lineLayoutCount();
        move();
        const QRectF shown = w.shown();
        const std::optional<int> bar = w.page->geometry().barIdxAt(QPointF(200, shown.center().y()), 17);
        ASSERT_TRUE(bar);
        EXPECT_LE(w.framesUntil([&] { return w.page->barView(*bar) != nullptr; }), 1);
        EXPECT_LE(w.page->lineLayoutCount() - before, 30) << "the lines that came into view, not the song";
        EXPECT_LE(w.madeLines(), 40);
    }

    // A bar-marking key in view: the selection moves in the key's own event, the bar is built.
    const int target = *w.page->geometry().barIdxAt(QPointF(200, w.shown().center().y()), 17);
    w.page->document().selection().bars = {target};
    w.page->document().setCurrentBar(target);
    QTest::keyClick(&w.view(), '>');
    EXPECT_EQ(w.page->document().selection().bars, QList<int>{target + 1});
    EXPECT_LE(w.framesUntil([&] { return w.page->barView(target + 1) != nullptr; }), 1);
}

// Moves by the keyboard to a bar whose line has no items bring it into view and build it: the bar
// marking and the step cursor, each from a bar far from what the window shows.
TEST(LongSongWorkspace, KeyboardMovesReachBarsWhoseLinesHaveNoItems) {
    const int bars = 4 * 2000;
    Window w(longSong(bars), modeB());
    const int marked = bars - 6;
    ASSERT_FALSE(w.inView(marked + 1));
    ASSERT_EQ(w.page->barView(marked + 1), nullptr);
    w.page->document().selection().bars = {marked};
    w.page->document().setCurrentBar(marked);
    QTest::keyClick(&w.view(), '>');
    EXPECT_EQ(w.page->document().selection().bars, QList<int>{marked + 1});
    EXPECT_TRUE(w.inView(marked + 1)) << "scrolled to the bar by its place on the page";
    EXPECT_LE(w.framesUntil([&] { return w.page->barView(marked + 1) != nullptr; }), 1);

    // The step cursor, set at the song's start while the window shows its end.
    w.page->document().selection().bars.clear();
    // The note keys as the page's parts have them: the cursor is set where no click can reach.
    auto* parts = dynamic_cast<PageParts*>(w.page);
    ASSERT_TRUE(parts);
    PageNoteKeys& keys = parts->noteKeys();
    keys.toggleNoteEditMode();
    w.f.settle();
    ASSERT_TRUE(keys.noteEditMode());
    keys.setCursor(StepCursor{2, 0, 0});
    w.f.settle();
    ASSERT_FALSE(w.inView(2));
    QTest::keyClick(&w.view(), Qt::Key_Right);
    ASSERT_EQ(keys.entry().stepCursor->bar, 2);
    EXPECT_GT(keys.entry().stepCursor->beat, 0);
    EXPECT_TRUE(w.inView(2));
    EXPECT_LE(w.framesUntil([&] { return w.page->barView(2) != nullptr; }), 1);
}

// A line that holds the keyboard focus (a selected chord block) stays made while the view moves far
// away, so the focus and what the user types are not lost; once the focus goes, the line goes too.
TEST(LongSongWorkspace, ALineHoldingTheFocusStaysWhileTheViewIsFarAway) {
    const int bars = 4 * 2000;
    Window w(longSong(bars));
    w.f.shell->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.f.shell->window()));
    w.view().setFocus();
    w.page->document().selection().chords = {ChordRef{0, 0}};
    emit w.page->document().selectionChanged();
    QGraphicsScene& scene = *w.page->scene();
    ASSERT_LE(w.framesUntil([&] { return scene.focusItem() != nullptr; }), 4);
    const auto* first = qobject_cast<const QGraphicsObject*>(w.page->barView(0));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isAncestorOf(scene.focusItem()));

    w.view().centerOn(QPointF(650, w.page->heightPx() - 300));
    w.f.settle();
    EXPECT_EQ(w.page->barView(0), first) << "the line with the focus stays";
    EXPECT_EQ(w.page->barView(12), nullptr) << "its neighbours go";
    EXPECT_NE(w.page->barView(bars - 1), nullptr);

    w.page->document().selection().chords.clear();
    emit w.page->document().selectionChanged();
    EXPECT_LE(w.framesUntil([&] { return w.page->barView(0) == nullptr; }), 4);
}

/*
 * Checks how one line of a song is laid out and how the scene item that shows it behaves. Song
 * data and page geometry go through buildLineData into SystemViewInputs; the Rows tests pass these
 * to the pure function layoutSystemRows, while the SystemViewItem tests hand them to a SystemView
 * with setInputs. The two layers share the same numbers, so a changed row height or column width
 * shows up in both. Item tests then read child items, click them through a real QGraphicsView, or
 * flush the frame scheduler to receive the deferred layout report.
 */
#include "page/system_view.h"

#include "buses/frame_scheduler.h"
#include "model/song_builders.h"
#include "page/page_geometry.h"
#include "page/view_test_support.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTest>

namespace cv {
namespace {

using test::barsWith;
using test::plainBars;
using test::songOf;

// The screen column comes to 1176 and the print column to 1228. The 88 taken off here on the left
// returns as the line's x position in the chord length test.
constexpr double kScreenColumn = 1300 - 88 - 36;
constexpr double kPrintColumn = 1300 - 36 - 36;

// Builds the inputs as plainly as a test can use them: data from a geometry without volta pairs,
// no bar maker, no frame scheduler and no marker host. A test sets what it needs on the result
// before calling setInputs.
SystemViewInputs inputsOf(const SongPtr& song, int line, bool print = false,
                          const AppSettings& settings = {}) {
    const PageGeometry g(PageGeometryInputs{.song = song, .settings = settings, .print = print});
    SystemViewInputs in;
    in.data = buildLineData(*song, line, settings, print, g, {});
    in.settings = settings;
    in.width = print ? kPrintColumn : kScreenColumn;
    // Only screen lines get line break controls. They carry the permissions from the line data but
    // no callbacks, so a test that clicks them must supply its own.
    if (!print)
        in.lineBreakControls =
            LineBreakControls{.canPullUp = in.data.canPullUp, .canPushDown = in.data.canPushDown};
    return in;
}

// The table below fills this by position, so a new or moved field means changing each row there.
// The index in changes counts bars from 0, and the doubles are the expected row heights.
struct RowsCase {
    const char* name;
    QList<std::pair<int, Bar::Changes>>
        changes; // on four bars, the one line (its print pad is the density's)
    bool print;
    double jumpRow;
    double lyrics;
    double spacer;
    double bottom;
};

class Rows : public ::testing::TestWithParam<RowsCase> {};

// The rows add up to what the page geometry reserves for the line, so drawing and hit tests agree.
TEST_P(Rows, AgreeWithThePageGeometry) {
    const RowsCase& c = GetParam();
    const SongPtr song = songOf(barsWith(4, c.changes), {.voltaPairs = {VoltaPair::make(1, 1, 2, 2)}});
    const PageGeometry g(PageGeometryInputs{.song = song, .print = c.print, .voltaPairs = song->voltaPairs});
    SystemViewInputs in = inputsOf(song, 0, c.print);
    // inputsOf worked from a geometry without the volta pairs. The data is built again from g, so
    // the rows and the geometry they are compared with know the same voltas.
    in.data = buildLineData(*song, 0, {}, c.print, g, {});
    const SystemRows r = layoutSystemRows(in);
    EXPECT_EQ(r.jumpRow, c.jumpRow);
    EXPECT_NEAR(r.lyrics, c.lyrics, 1e-9);
    EXPECT_NEAR(r.breakSpacer, c.spacer, 1e-9);
    EXPECT_EQ(r.bottomInset, c.bottom);
    EXPECT_EQ(r.aboveRow, g.lineAboveRowHeight(0));
    EXPECT_NEAR(r.height, g.lineSystemHeight(0) + g.lineAboveRowHeight(0), 1e-9);
    // The geometry gives positions on the page and the rows give them within the line, so the
    // line's top is subtracted first.
    EXPECT_NEAR(r.barRowTop, g.lineBarRowTop(0) - g.lineTopY(0), 1e-9);
}

// On screen the 17 spacer appears only when nothing else fills the room below the bars: a lyrics
// row of 24.9 or a jump row of 21 brings it to 0. Lyrics on the head of a multi-bar rest make no
// row, so that case keeps the 17. Print has no spacer at all. The case names become part of the
// test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, Rows,
    ::testing::Values(RowsCase{"plain", {}, false, 0, 0, 17, 20},
                      RowsCase{"lyrics", {{2, {.lyrics = QStringLiteral("la")}}}, false, 0, 24.9, 0, 20},
                      RowsCase{"jumpRowTakesTheButtonsRoom",
                               {{3, {.jumpInstruction = JumpInstruction::ds}}},
                               false,
                               21,
                               0,
                               0,
                               20},
                      RowsCase{"lyricsOfARestHead",
                               {{0, {.lyrics = QStringLiteral("la"), .multiRestCount = 2}}},
                               false,
                               0,
                               0,
                               17,
                               20},
                      RowsCase{"print", {{2, {.lyrics = QStringLiteral("la")}}}, true, 0, 24.9, 0, 35},
                      RowsCase{"printModeB", {{2, {.modus = BarModus::modeB}}}, true, 0, 0, 0, 35}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rows, BottomInsetInPrintWithoutAPad) {
    SystemViewInputs in = inputsOf(songOf(plainBars(4)), 0, true);
    // With no pad in the data the inset falls back to the row density in the settings: 35 by
    // default, 4 when compact.
    in.data.printBottomPad.reset();
    EXPECT_EQ(layoutSystemRows(in).bottomInset, 35);
    in.settings.printRowDensity = PrintRowDensity::compact;
    EXPECT_EQ(layoutSystemRows(in).bottomInset, 4);
    EXPECT_EQ(layoutSystemRows(in).numberStrip, 0);
}

TEST(Rows, PrintHeaderTakesItsWidthFromTheBars) {
    const SystemRows r = layoutSystemRows(inputsOf(songOf(plainBars(4)), 0, true));
    EXPECT_EQ(r.headerWidth, 145);
    // The header's 145 is taken off before the column is shared out: (1228 - 145) / 4 = 270.75 for
    // each slot.
    EXPECT_NEAR(r.averageSlotWidth, (kPrintColumn - 145) / 4, 1e-9);
    // The last entry of barLefts is the right end of the last bar. It is 1083 rather than 1228, so
    // these positions count from the end of the header, not from the line's left edge.
    EXPECT_NEAR(r.barLefts.last(), kPrintColumn - 145, 1e-6);
    const SystemRows screen = layoutSystemRows(inputsOf(songOf(plainBars(4)), 0, false));
    EXPECT_EQ(screen.headerWidth, 0);
    EXPECT_NEAR(screen.barLefts.last(), kScreenColumn, 1e-6);
}

TEST(Rows, NoSlotsNoWidth) {
    SystemViewInputs in = inputsOf(songOf(plainBars(4)), 0);
    // With no width to share, four bars must still give four widths of exactly 0, neither negative
    // nor missing.
    in.width = 0;
    const SystemRows r = layoutSystemRows(in);
    EXPECT_EQ(r.averageSlotWidth, 0);
    EXPECT_EQ(r.barWidths, (QList<double>{0, 0, 0, 0}));
}

// The kind is how a jump text is addressed in a MarkerRef and in a host's taps, so each
// instruction has to map to its own da capo or dal segno kind.
TEST(JumpTexts, TextsAndKinds) {
    EXPECT_EQ(jumpText(JumpInstruction::dcAlFine), QStringLiteral("D.C. al Fine"));
    EXPECT_EQ(jumpText(JumpInstruction::toCoda), QStringLiteral("To Coda"));
    EXPECT_EQ(jumpMarkerKind(JumpInstruction::dsAlCoda), MarkerKind::dalSegnoCoda);
    EXPECT_EQ(jumpMarkerKind(JumpInstruction::ds), MarkerKind::dalSegno);
}

// Finds the first visible proxy child, or null if there is none. Hidden proxies are passed over so
// that a text on its way out is not mistaken for the current one.
QGraphicsProxyWidget* jumpProxyOf(SystemView* line) {
    for (QGraphicsItem* c : line->childItems()) {
        if (auto* p = dynamic_cast<QGraphicsProxyWidget*>(c); p && p->isVisible()) return p;
    }
    return nullptr;
}

// A host of the jump texts that hears their taps.
struct TapHost : QObject, MarkerHost {
    // May stay empty; a tap is then ignored.
    std::function<void(int bar, MarkerKind kind)> onTap;
    void markerTap(int bar, MarkerKind kind) override {
        if (onTap) onTap(bar, kind);
    }
    void showMarkerContextMenu(int, MarkerKind, QPoint) override {}
    void markerDragStart(int, MarkerKind) override {}
    void markerDragUpdate(int, MarkerKind, QPointF) override {}
    void markerDragEnd(int, MarkerKind) override {}
};

class SystemViewItem : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::registerTestFonts(); }

    // Bar items are plain boxes of the asked size, one per local bar, kept like a real maker keeps them.
    std::function<QGraphicsItem*(int, bool, QSizeF)> boxes() {
        // Returns the same box when a bar is asked for again, only resized. The maker works on the
        // fixture's own hash, so makers from separate boxes() calls hand out the same items.
        return [this](int i, bool, QSizeF size) {
            ++asked;
            QGraphicsRectItem*& box = made[i];
            if (!box) box = new QGraphicsRectItem;
            box->setRect(QRectF(QPointF(0, 0), size));
            return box;
        };
    }

    QGraphicsScene scene;
    // Holds the layout report back until a test calls flush.
    FrameScheduler frames;
    ManualTimerSource timers;
    // Keyed by bar index, not slot index. The line becomes the parent of these items, so the
    // pointers here do not own them.
    QHash<int, QGraphicsRectItem*> made;
    // Counts requests, including repeated ones for a box that already exists.
    int asked = 0;
};

TEST_F(SystemViewItem, PlacesTheBarsOfItsSlotsAndReportsAfterTheFrame) {
    auto* line = new SystemView;
    scene.addItem(line);
    SystemViewInputs in = inputsOf(songOf(barsWith(6, {{1, {.multiRestCount = 3}}})), 0);
    in.barItem = boxes();
    in.frames = &frames;
    QList<LineLayout> reports;
    in.onLayout = [&](const LineLayout& l) { reports << l; };
    line->setInputs(in);

    // Bar 1 heads a rest of three bars and covers 2 and 3, so six bars fill four slots: bars 0, 1,
    // 4 and 5.
    EXPECT_EQ(asked, 4); // the covered bars of the rest get no item
    ASSERT_EQ(line->barItems().size(), 4);
    // Bar 4 stands in the third slot, at x = 2 * 1176 / 4 = 588, below the 17 of room above the
    // bars.
    EXPECT_EQ(made[4]->pos(), QPointF(2 * kScreenColumn / 4, 17));
    EXPECT_EQ(made[4]->rect().size(), QSizeF(kScreenColumn / 4, 82));
    EXPECT_EQ(made[4]->parentItem(), line);

    // setInputs only queues the report; the callback must not run from inside it.
    EXPECT_TRUE(reports.isEmpty());
    frames.flush();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].barWidth, kScreenColumn / 4);
    // Six bars give seven edges, since the right end of the last bar is included and covered bars
    // keep an entry.
    EXPECT_EQ(reports[0].barLefts.size(), 7);
    EXPECT_EQ(reports[0].outerHeaderW, 0);

    // A shorter line hides the items it no longer asks for.
    SystemViewInputs shorter = inputsOf(songOf(plainBars(2)), 0);
    shorter.barItem = boxes();
    line->setInputs(shorter);
    EXPECT_TRUE(made[0]->isVisible());
    EXPECT_FALSE(made[4]->isVisible());
    EXPECT_FALSE(made[5]->isVisible());
}

TEST_F(SystemViewItem, JumpTextAtTheTopRightOfItsBar) {
    auto* line = new SystemView;
    scene.addItem(line);
    SystemViewInputs in = inputsOf(
        songOf(barsWith(
            4,
            {{1, {.jumpInstruction = JumpInstruction::dcAlCoda, .jumpInstructionOffset = Offset{-10, 3}}}})),
        0);
    in.timers = &timers;
    in.selectedMarker = MarkerRef{1, MarkerKind::daCapoCoda};
    TapHost host;
    host.onTap = [&](int bar, MarkerKind kind) {
        EXPECT_EQ(bar, 1);
        EXPECT_EQ(kind, MarkerKind::daCapoCoda);
    };
    in.markerHost = HostRef<MarkerHost>(&host);
    line->setInputs(in);
    QGraphicsProxyWidget* proxy = jumpProxyOf(line);
    ASSERT_NE(proxy, nullptr);
    auto* glyph = qobject_cast<MarkerHitGlyph*>(proxy->widget());
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->barIdx(), 1);
    EXPECT_EQ(glyph->kind(), MarkerKind::daCapoCoda);
    // The offset of -10 moves the right edge of bar 1 from 588 to 578. The text ends 4 before
    // that, at about 574, with 1 of tolerance for its measured width; the offset's 3 is added
    // below the bar.
    const double barRight = 2 * kScreenColumn / 4 - 10;
    EXPECT_NEAR(proxy->pos().x() + proxy->size().width(), barRight - 4, 1);
    EXPECT_NEAR(proxy->pos().y(), 17 + 82 + 3, 1e-9);
}

TEST_F(SystemViewItem, TappedJumpTextSurvivesTheRebuildItCauses) {
    auto* line = new SystemView;
    scene.addItem(line);
    const SongPtr song = songOf(barsWith(4, {{2, {.jumpInstruction = JumpInstruction::toCoda}}}));
    SystemViewInputs in = inputsOf(song, 0);
    in.timers = &timers;
    int firstHandler = 0;
    int secondHandler = 0;
    TapHost first;
    TapHost second;
    second.onTap = [&](int, MarkerKind) { ++secondHandler; };
    first.onTap = [&](int bar, MarkerKind kind) {
        ++firstHandler;
        // The page selects the marker and builds the line again, inside the tap.
        SystemViewInputs again = in;
        again.selectedMarker = MarkerRef{bar, kind};
        again.markerHost = HostRef<MarkerHost>(&second);
        // This runs while the clicked text is still handling its mouse event, so the line must not
        // destroy that text here.
        line->setInputs(again);
    };
    in.markerHost = HostRef<MarkerHost>(&first);
    line->setInputs(in);
    QGraphicsView view(&scene);
    view.resize(1300, 300);
    view.show();
    QGraphicsProxyWidget* proxy = jumpProxyOf(line);
    ASSERT_NE(proxy, nullptr);
    const QPoint at = view.mapFromScene(proxy->mapToScene(proxy->boundingRect().center()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(firstHandler, 1);
    EXPECT_EQ(jumpProxyOf(line), proxy); // the same text, kept
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(secondHandler, 1); // the handler of the newest inputs
    EXPECT_EQ(firstHandler, 1);

    // Another jump in the bar makes a new text; the old one goes after the event.
    SystemViewInputs other =
        inputsOf(songOf(barsWith(4, {{2, {.jumpInstruction = JumpInstruction::dc}}})), 0);
    other.timers = &timers;
    line->setInputs(other);
    QGraphicsProxyWidget* replaced = jumpProxyOf(line);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, proxy);
    EXPECT_EQ(qobject_cast<MarkerHitGlyph*>(replaced->widget())->kind(), MarkerKind::daCapo);
}

TEST_F(SystemViewItem, LineBreakButtonsCallOnlyWhenEnabled) {
    auto* line = new SystemView;
    scene.addItem(line);
    int pulled = 0;
    int pushed = 0;
    SystemViewInputs in = inputsOf(songOf(plainBars(8)), 1);
    in.lineBreakControls = LineBreakControls{
        .canPullUp = false, .canPushDown = true, .pullUp = [&] { ++pulled; }, .pushDown = [&] { ++pushed; }};
    line->setInputs(in);
    QGraphicsView view(&scene);
    view.resize(1300, 300);
    view.show();
    QList<QGraphicsObject*> buttons;
    for (QGraphicsItem* c : line->childItems()) {
        // A proxy widget is a QGraphicsObject too, so jump texts have to be excluded by type. No
        // bar maker is set, which leaves just the two buttons.
        if (auto* o = c->toGraphicsObject(); o && !dynamic_cast<QGraphicsProxyWidget*>(c)) buttons << o;
    }
    ASSERT_EQ(buttons.size(), 2);
    for (QGraphicsObject* b : buttons) {
        EXPECT_NEAR(b->pos().y(), 17 + 82 + 2, 1e-9);
        const QPoint at = view.mapFromScene(b->mapToScene(b->boundingRect().center()));
        // Both buttons are clicked, the disabled one included; its counter has to stay at 0.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(pulled, 0);
    EXPECT_EQ(pushed, 1);
    // The minus button stands 4 from the right edge.
    const QGraphicsObject* right = buttons[0]->pos().x() > buttons[1]->pos().x() ? buttons[0] : buttons[1];
    EXPECT_NEAR(right->pos().x() + right->boundingRect().width(), kScreenColumn - 4, 1e-9);
    EXPECT_NEAR(right->opacity(), 1.0, 1e-9);

    SystemViewInputs print = inputsOf(songOf(plainBars(8)), 1, true);
    line->setInputs(print);
    // Print hides the buttons instead of deleting them, so the pointers collected above can still
    // be read.
    EXPECT_FALSE(buttons[0]->isVisible());
}

TEST_F(SystemViewItem, ChordLengthAcrossBarlines) {
    auto* line = new SystemView;
    EXPECT_FALSE(line->crossBarLengthForX(0, 0, 100).has_value()); // not laid out
    scene.addItem(line);
    // crossBarLengthForX takes a scene x, so the line's own offset of 88 is part of each x passed
    // below.
    line->setPos(88, 100);
    const SongPtr song = songOf(barsWith(4, {{0, {.chordBars = QList<ChordBar>{test::chord("C", 2, 2)}}}}));
    AppSettings chart;
    chart.showNotationInModeA = false; // even widths
    SystemViewInputs in = inputsOf(song, 0, false, chart);
    line->setInputs(in);
    const double w = kScreenColumn / 4;
    // A bar is 294 wide and keeps 8 free on each side, which leaves 278 / 4 = 69.5 for each beat.
    const double pxPerBeat = (w - 16) / 4;
    // 3 beats into the second bar, for a chord starting at beat 2 of the first: 5 beats.
    EXPECT_NEAR(*line->crossBarLengthForX(0, 0, 88 + w + 8 + 3 * pxPerBeat), 5, 1e-9);
    // The result is the pointer's beat minus the chord's start and is not held at 0: beat 1 minus
    // beat 2 gives -1. Callers must expect negative lengths.
    EXPECT_NEAR(*line->crossBarLengthForX(0, 0, 88 + 8 + 1 * pxPerBeat), -1, 1e-9);
    EXPECT_NEAR(*line->crossBarLengthForX(0, 0, 0), -2, 1e-9);     // left of the line: beat 0 of bar 0
    EXPECT_FALSE(line->crossBarLengthForX(0, 1, 500).has_value()); // no such slot
    EXPECT_FALSE(line->crossBarLengthForX(7, 0, 500).has_value()); // not in this line
    EXPECT_EQ(line->lineBeatAt(3), 12);
    // An index past the end gives the line's full length, four bars of 4 beats.
    EXPECT_EQ(line->lineBeatAt(9), 16);
    in.width = 0;
    line->setInputs(in);
    EXPECT_FALSE(line->crossBarLengthForX(0, 0, 500).has_value());
}

} // namespace
} // namespace cv

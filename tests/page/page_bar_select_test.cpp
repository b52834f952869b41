// Whole bars on the real view: a band over two lines selects exactly its bars and opens the bar menu
// whose delete takes only them (Ctrl+Z brings them back), Escape during a band restores what was
// selected, a narrow band grabs a repeat barline, a drag from a bar sweeps a range and opens the menu
// for its lowest bar, Ctrl+Shift clicks make ranges and the mode ends when the window loses the focus;
// a secondary press opens the bar, barline, volta or end-insert menu by what lies under it.

#include "page/sheet_view_stage.h"

#include "i18n/cv_strings.h"
#include "page/bar_parts.h"
#include "page/page_bar_select.h"
#include "page/page_geometry.h"
#include "page/page_gestures.h"
#include "page/page_note_keys.h"
#include "page/page_paper.h"
#include "page/page_sheet_menus.h"
#include "page/staff_click_layer.h"
#include "widgets/popup_overlay.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// 16 bars in lines of four, each labelled by its lyrics; bar 13 ends with a repeat end, bars 2 and 3
// carry chords.
SongPtr barsSong() {
    SongFields f;
    f.barsPerLine = 4;
    for (int i = 0; i < 16; ++i) {
        Bar b;
        b.lyrics = QString::number(i);
        if (i == 2 || i == 3) b.chordBars = {slot("C", 0, 4)};
        if (i == 13) b.endBarline = Barline::repeatEnd;
        f.bars.append(Bar::make(std::move(b)));
    }
    return Song::make(std::move(f));
}

QStringList labels(const Song& song) {
    QStringList out;
    for (const BarPtr& b : song.bars)
        out << b->lyrics;
    return out;
}

struct SelectStage : SheetViewStage {
    explicit SelectStage(SongPtr song, AppSettings settings = {})
        : SheetViewStage(std::move(song), std::move(settings)) {
        frame();
    }

    QRectF barRect(int bar) const { return fx.page->geometry().barRectForIdx(bar); }
    QPoint pt(QPointF page) const { return view.mapFromScene(page); }

    // The topmost item at a page point that takes `button`; none for the bare page.
    QGraphicsItem* taker(QPointF page, Qt::MouseButton button) const {
        for (QGraphicsItem* item : view.items(pt(page))) {
            if (item->acceptedMouseButtons() & button) return item;
        }
        return nullptr;
    }
    // A point of the bar where no chord cell lies: a press there reaches the bar, its staff row or the
    // paper, none of which keeps it for itself.
    std::optional<QPointF> barePoint(int bar, Qt::MouseButton button, double xFraction = 0.5) const {
        const QRectF r = barRect(bar);
        for (double y = r.bottom() - 3; y > r.top() + 3; y -= 2) {
            const QPointF p(r.left() + r.width() * xFraction, y);
            QGraphicsItem* item = taker(p, button);
            if (!item || dynamic_cast<PagePaper*>(item) || dynamic_cast<StaffClickLayer*>(item) ||
                dynamic_cast<BarView*>(item) || dynamic_cast<StaffRowItem*>(item))
                return p;
        }
        return std::nullopt;
    }

    void press(QPointF page, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(view.viewport(), b, m, pt(page));
    }
    void releaseAt(QPointF page, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mouseRelease(view.viewport(), b, m, pt(page));
    }
    void moveAlong(QPointF from, QPointF to, int steps = 6) {
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(view.viewport(), pt(from + (to - from) * i / steps));
    }
    void rightClick(QPointF page) {
        press(page, Qt::RightButton);
        releaseAt(page, Qt::RightButton);
        frame();
    }

    popup::Panel* shownPanel() const {
        for (auto* p : view.window()->findChildren<popup::Panel*>()) {
            if (p->isVisible()) return p;
        }
        return nullptr;
    }
    // The row of the shown popup with this label; -1 when there is none.
    int rowOf(const QString& label) const {
        popup::Panel* panel = shownPanel();
        if (!panel) return -1;
        const auto& entries = panel->level()->config().entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].label == label) return static_cast<int>(i);
        return -1;
    }
    QStringList rowLabels() const {
        QStringList out;
        if (popup::Panel* panel = shownPanel())
            for (const auto& e : panel->level()->config().entries)
                out << e.label;
        return out;
    }
    void choose(const QString& label) {
        const int row = rowOf(label);
        ASSERT_GE(row, 0) << label.toStdString();
        shownPanel()->level()->rowTapped(row, false);
        frame();
    }
    CvStrings strings() const { return CvStrings(fx.settings.settings().language); }
};

} // namespace

TEST(PageBarSelect, ABandOverTwoLinesSelectsItsBarsAndItsMenuDeletesExactlyThem) {
    SelectStage st(barsSong());
    st.selection().bars = {0};
    // From the empty page under the last line up into the line above it, over two columns.
    const QPointF from(st.barRect(13).center().x(), st.barRect(13).bottom() + 60);
    ASSERT_EQ(st.taker(from, Qt::LeftButton), st.taker(from, Qt::LeftButton)); // stable hit test
    ASSERT_FALSE(st.fx.page->geometry().barIdxAt(from).has_value());
    const QPointF to = st.barRect(10).center();
    st.press(from);
    st.moveAlong(from, to);
    EXPECT_EQ(st.selection().bars, (QList<int>{9, 10, 13, 14})); // the selection follows the band
    EXPECT_TRUE(st.fx.page->barSelect().bandRect().has_value());
    st.frame();
    st.view.window()->grab().save(QStringLiteral(CV_BUILD_DIR "/sheet-band.png"));

    // Escape cancels the band: the selection from before it comes back.
    st.key(Qt::Key_Escape);
    EXPECT_EQ(st.selection().bars, QList<int>{0});
    EXPECT_FALSE(st.fx.page->barSelect().bandRect().has_value());
    st.releaseAt(to);
    st.frame();
    EXPECT_EQ(st.shownPanel(), nullptr);

    // Again, let go: the bar menu opens for the lowest bar, and its delete removes those four only.
    st.press(from);
    st.moveAlong(from, to);
    st.releaseAt(to);
    st.frame();
    ASSERT_NE(st.shownPanel(), nullptr);
    EXPECT_GE(st.rowOf(st.strings().barOpCopyAction(4)), 0);
    st.choose(st.strings().barOpDeleteAction(4));
    EXPECT_EQ(labels(st.song()),
              (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "11", "12", "15"}));
    st.key(Qt::Key_Z, Qt::ControlModifier);
    st.frame();
    EXPECT_EQ(st.song().bars.size(), 16);
    EXPECT_EQ(labels(st.song()), labels(*barsSong()));
}

TEST(PageBarSelect, ANarrowBandGrabsTheRepeatBarlineItCrossesAndOpensNoMenu) {
    SelectStage st(barsSong());
    const QRectF b13 = st.barRect(13);
    struct Case {
        int bar; // the bar whose end the band crosses
        QList<int> repeatRegion;
    };
    for (const Case& c : {Case{13, {13}}, Case{14, {}}}) {
        st.selection().bars = {1};
        const double x = st.barRect(c.bar).right();
        const QPointF from(x - 6, b13.bottom() + 30);
        const QPointF to(x + 6, b13.top() + 10);
        st.press(from);
        st.moveAlong(from, to);
        st.releaseAt(to);
        st.frame();
        EXPECT_TRUE(st.selection().bars.isEmpty()) << c.bar;
        EXPECT_EQ(st.selection().repeatBars, c.repeatRegion) << c.bar;
        EXPECT_EQ(st.shownPanel(), nullptr) << c.bar;
    }
    // A band 1 px high selects nothing, also when let go.
    st.selection().bars = {1};
    const QPointF flatFrom(st.barRect(12).left() - 40, st.barRect(12).center().y());
    ASSERT_FALSE(st.fx.page->geometry().barIdxAt(flatFrom).has_value());
    const QPointF flatTo(st.barRect(14).center().x(), flatFrom.y() + 1);
    st.press(flatFrom);
    st.moveAlong(flatFrom, flatTo);
    st.releaseAt(flatTo);
    st.frame();
    EXPECT_EQ(st.selection().bars, QList<int>{1});
}

TEST(PageBarSelect, ADragFromABarSweepsARangeAndOpensTheMenuForItsLowestBar) {
    SelectStage st(barsSong());
    const std::optional<QPointF> from = st.barePoint(5, Qt::LeftButton);
    ASSERT_TRUE(from.has_value());
    const QPointF to = st.barRect(2).center();
    st.press(*from);
    st.moveAlong(*from, to);
    EXPECT_EQ(st.selection().bars, (QList<int>{2, 3, 4, 5}));
    st.releaseAt(to);
    st.frame();
    popup::Panel* panel = st.shownPanel();
    ASSERT_NE(panel, nullptr);
    // The menu is the lowest bar's, where the pointer was let go.
    const auto& entries = panel->level()->config().entries;
    const auto* request = std::any_cast<BarOpRequest>(&entries.front().value);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->clickedBar, 2);
    EXPECT_LT(
        (panel->mapToGlobal(QPoint(0, 0)) - st.view.viewport()->mapToGlobal(st.pt(to))).manhattanLength(),
        40);
    st.choose(st.strings().barOpHideAction(4));
    // Bars with chords stay shown (only blank bars hide); the two blank ones of the range hide.
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ(st.song().bars[b]->hidden, b == 4 || b == 5) << b;
}

TEST(PageBarSelect, CommandShiftClicksMakeRangesAndTheModeEndsWhenTheWindowLosesTheFocus) {
    SelectStage st(barsSong());
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::keyPress(&st.view, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(&st.view, Qt::Key_Shift, both);
    EXPECT_TRUE(st.fx.page->gestures().barClickLayerActive());
    st.selection().chords = {{2, 0}};
    // Over a chord block too: the layer takes the press.
    for (auto [bar, expected] : {std::pair{3, QList<int>{3}}, std::pair{7, QList<int>{3, 4, 5, 6, 7}},
                                 std::pair{1, QList<int>{1, 2, 3}}}) {
        const QPointF at = st.barRect(bar).center();
        st.press(at, Qt::LeftButton, both);
        st.releaseAt(at, Qt::LeftButton, both);
        EXPECT_EQ(st.selection().bars, expected) << bar;
        EXPECT_TRUE(st.selection().chords.isEmpty());
    }

    // The window loses the focus while both keys are held, and they are let go elsewhere.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(st.fx.page->gestures().barClickLayerActive());
    st.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&st.view));
    // A plain click reaches the chord block again instead of the layer.
    ChordBlockItem* block = st.block(2, 0);
    ASSERT_NE(block, nullptr);
    st.click(block, QPointF(40, 20));
    st.frame();
    EXPECT_EQ(st.selection().chords, (QList<ChordRef>{{2, 0}}));
    EXPECT_TRUE(st.selection().bars.isEmpty());
}

TEST(PageBarSelect, ASecondaryPressOpensTheMenuOfWhatLiesUnderIt) {
    SongPtr song = barsSong();
    song = song->copyWith({.voltaPairs = QList<VoltaPairPtr>{VoltaPair::make(5, 5, 6, 6)}});
    QList<BarPtr> bars = song->bars;
    bars[5] = bars[5]->copyWith({.endBarline = Barline::repeatEnd});
    SelectStage st(song->copyWith({.bars = bars}));
    const CvStrings s = st.strings();

    // A bar outside the selection: it alone is selected, the chords go, and the menu names one bar.
    st.selection().chords = {{2, 0}};
    st.selection().anchor = ChordRef{2, 0};
    const std::optional<QPointF> inBar1 = st.barePoint(1, Qt::RightButton);
    ASSERT_TRUE(inBar1.has_value());
    st.rightClick(*inBar1);
    EXPECT_EQ(st.selection().bars, QList<int>{1});
    EXPECT_TRUE(st.selection().chords.isEmpty());
    EXPECT_FALSE(st.selection().anchor.has_value());
    EXPECT_GE(st.rowOf(s.barOpCopyAction(1)), 0);
    EXPECT_GE(st.rowOf(s.barOpHideAction(1)), 0);
    st.view.window()->grab().save(QStringLiteral(CV_BUILD_DIR "/sheet-bar-menu.png"));
    st.choose(s.barOpDeleteAction(1));
    EXPECT_EQ(st.song().bars.size(), 15);
    EXPECT_EQ(st.song().bars[1]->lyrics, "2");
    st.key(Qt::Key_Z, Qt::ControlModifier);
    st.frame();
    EXPECT_EQ(st.song().bars.size(), 16);

    // The right end of bar 5, where its repeat end stands (the edge zones lie on the even grid).
    const PageGeometry g = st.fx.page->geometry();
    const double evenRight = g.sheetLeftPad() + g.gridWidth() / 4 * 2;
    std::optional<QPointF> edge = st.barePoint(5, Qt::RightButton);
    ASSERT_TRUE(edge.has_value());
    edge->setX(evenRight - 3);
    ASSERT_TRUE(st.fx.page->geometry().isOnRightEdge(5, *edge));
    st.rightClick(*edge);
    EXPECT_EQ(st.rowLabels(), (QStringList{s.deleteBarline(Barline::repeatEnd), s.repeatCountLabel(2)}));
    EXPECT_EQ(st.selection().barline, 5);
    st.view.window()->grab().save(QStringLiteral(CV_BUILD_DIR "/sheet-barline-menu.png"));
    st.choose(s.deleteBarline(Barline::repeatEnd));
    EXPECT_EQ(st.song().bars[5]->endBarline, Barline::normal);

    // Below the last line: the end-insert panel; 3 and Enter append three lines.
    const QPointF below(st.barRect(14).center().x(), st.barRect(14).bottom() + 80);
    st.rightClick(below);
    popup::Panel* panel = st.shownPanel();
    ASSERT_NE(panel, nullptr);
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("MenuCountField"));
    ASSERT_NE(field, nullptr);
    st.frame(3);
    ASSERT_TRUE(field->hasFocus());
    st.view.window()->grab().save(QStringLiteral(CV_BUILD_DIR "/sheet-end-insert.png"));
    QTest::keyClicks(field, "3");
    QTest::keyClick(field, Qt::Key_Return);
    st.frame();
    EXPECT_EQ(st.song().bars.size(), 16 + 3 * 4);
    EXPECT_EQ(st.shownPanel(), nullptr);
}

// In note edit mode a secondary press leaves the step cursor; neither a bar nor the space under the
// last line opens its menu, and the bar selection stays as it was.
TEST(PageBarSelect, ASecondaryPressInNoteEditModeLeavesTheStepCursorAndOpensNoMenu) {
    AppSettings modeB;
    modeB.globalModus = SongModus::modeB;
    SelectStage st(barsSong(), modeB);
    const NoteEditModeController& noteEdit = st.fx.buses.tools.noteEdit;
    for (const bool belowTheLines : {false, true}) {
        SCOPED_TRACE(belowTheLines ? "below the last line" : "on a bar");
        st.key(Qt::Key_K);
        st.frame();
        ASSERT_TRUE(noteEdit.active());
        ASSERT_FALSE(st.fx.page->noteKeys().entry().kompassParked)
            << "no note to park on: the page dispatches";
        const std::optional<QPointF> inBar = st.barePoint(6, Qt::RightButton);
        ASSERT_TRUE(inBar.has_value());
        st.rightClick(belowTheLines ? QPointF(st.barRect(14).center().x(), st.barRect(14).bottom() + 80)
                                    : *inBar);
        EXPECT_FALSE(noteEdit.active());
        EXPECT_EQ(st.shownPanel(), nullptr);
        EXPECT_TRUE(st.selection().bars.isEmpty());
        EXPECT_EQ(st.song().bars.size(), 16);
        EXPECT_TRUE(st.view.hasFocus());
    }
}

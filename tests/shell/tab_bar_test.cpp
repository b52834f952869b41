// The document tab bar: names, dirty dots and close crosses of its buttons, what lies out of view
// and the arrows that tell it, paging and centring the active tab, the clicks it hands to the shell,
// and the shell's two context menus.
#include "shell/dokument_tab_leiste.h"
#include "shell_fixture.h"

#include "support/qstring_print.h"
#include "widgets/popup_rows.h"
#include "widgets/small_controls.h"

#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// A tab bar alone in a window, over tabs the test owns.
struct Strip {
    // Members are destroyed in reverse order, so the window and the bar it owns go before the
    // tabs, the scheduler and the settings scope that the bar was given.
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope scope{settings};
    FrameScheduler frames;
    std::vector<std::unique_ptr<DokumentTab>> tabs;
    QWidget window;
    DokumentTabLeiste* bar = new DokumentTabLeiste(scope, frames, &window);
    // The callbacks write down the indices they receive. Tests compare whole lists, so a callback
    // that fires twice fails as well: a doubled click would give {1, 1} instead of {1}.
    QList<int> selected, closed, tabMenus;
    int barMenus = 0;

    explicit Strip(int n, int width = 1000) {
        settings.setLanguage(AppLanguage::en);
        for (int i = 0; i < n; ++i) {
            tabs.push_back(std::make_unique<DokumentTab>(frames));
            // The number is padded to two digits, so tab 0 is "Song 00" and tab 11 "Song 11". Two
            // strips with the same count therefore hold the same names, and positions measured in
            // one hold for the other.
            tabs.back()->songInfo().setInfo(QStringLiteral("Song %1").arg(i, 2, 10, QLatin1Char('0')), {},
                                            120);
        }
        window.resize(width, 60);
        // No layout manages the window, so the bar gets its width by hand and keeps its own
        // height. The width passed in is thus exactly what strip and arrows have to share.
        bar->setGeometry(0, 0, width, bar->height());
        window.show();
        setActive(0);
    }
    // Hands the bar a complete new set of inputs. The bar gets raw pointers to tabs this struct
    // owns, and a tab pushed into the vector reaches it only through another call. Selecting
    // merely records an index here, so a click in a test does not change the active tab.
    void setActive(int index) {
        DokumentTabLeisteInputs in;
        for (auto& t : tabs)
            in.tabs.push_back(t.get());
        in.activeIndex = index;
        in.select = [this](int i) { selected << i; };
        in.close = [this](int i) { closed << i; };
        in.tabMenu = [this](int i, QPoint) { tabMenus << i; };
        in.barMenu = [this](QPoint) { ++barMenus; };
        bar->setInputs(in);
        settle();
    }
    // Several rounds are run because a flushed frame can post events, and handling those can ask
    // for another frame. One round could leave the arrows or the button geometry half updated.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            frames.flush();
            runPosted();
        }
    }
    QScrollBar* scroll() const { return bar->strip()->horizontalScrollBar(); }
    // The scroll bar clamps the value to its range, so a test that depends on an exact position
    // has to read it back afterwards.
    void scrollTo(int value) {
        scroll()->setValue(value);
        settle();
    }
};

} // namespace

TEST(DokumentTabLeiste, ButtonsShowNameDirtyDotAndACrossOnlyWithMoreThanOneTab) {
    Strip s(1);
    DokumentTabKnopf* only = s.bar->button(0);
    ASSERT_NE(only, nullptr);
    EXPECT_FALSE(only->closable());
    EXPECT_TRUE(only->isActive());
    EXPECT_EQ(only->label(), QStringLiteral("Song 00"));

    // The second tab is created without a title, which is why its button falls back to "Untitled"
    // below.
    s.tabs.push_back(std::make_unique<DokumentTab>(s.frames));
    s.setActive(1);
    EXPECT_TRUE(s.bar->button(0)->closable());
    EXPECT_TRUE(s.bar->button(1)->closable());
    EXPECT_EQ(s.bar->button(0), only) << "a tab keeps its button";
    EXPECT_EQ(s.bar->button(1)->label(), QStringLiteral("Untitled"));
    const int narrow = s.bar->button(1)->sizeHint().width();
    // Neither setActive nor settle runs between the rename and the checks: the button has to
    // follow its tab's song info directly, in its label as well as in its size hint.
    s.tabs[1]->songInfo().setInfo(QStringLiteral("A much longer title"), {}, 120);
    EXPECT_EQ(s.bar->button(1)->label(), QStringLiteral("A much longer title"));
    EXPECT_GT(s.bar->button(1)->sizeHint().width(), narrow) << "renamed at once";
    s.tabs[1]->songInfo().setInfo(QString(300, 'x'), {}, 120);
    // That makes 268 px at most: 220 for the name and 48 for everything around it. The 300 letters
    // would need far more if the name were not cut.
    EXPECT_LE(s.bar->button(1)->sizeHint().width(), 220 + 12 + 8 + 16 + 12) << "the name is cut at 220 px";

    EXPECT_FALSE(s.bar->button(0)->showsDirtyDot());
    s.tabs[0]->songInfo().setDirty(true);
    EXPECT_TRUE(s.bar->button(0)->showsDirtyDot());
}

TEST(DokumentTabLeiste, ClicksGoToTheShellAndASecondaryClickToTheRightMenu) {
    Strip s(2);
    DokumentTabKnopf* b = s.bar->button(1);
    // The point lies near the left end of the button, away from the cross, so the click counts as
    // a selection.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.selected, QList<int>{1});
    QTest::mouseClick(b, Qt::LeftButton, {}, b->closeCrossRect().center());
    EXPECT_EQ(s.closed, QList<int>{1});
    EXPECT_EQ(s.selected, QList<int>{1}) << "the cross does not select";
    QTest::mousePress(b, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(b, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.tabMenus, QList<int>{1});
    EXPECT_EQ(s.barMenus, 0) << "the tab's menu, not the strip's";
    // Two short names in 1000 px leave the right end of the strip empty, so a point 5 px from the
    // edge hits the viewport and not a button.
    QWidget* free = s.bar->strip()->viewport();
    QTest::mousePress(free, Qt::RightButton, {}, QPoint(free->width() - 5, 10));
    QTest::mouseRelease(free, Qt::RightButton, {}, QPoint(free->width() - 5, 10));
    EXPECT_EQ(s.barMenus, 1);
    // Released, or QTest sends every later test's clicks with the secondary button still held.
    QTest::mouseRelease(free, Qt::RightButton, {}, QPoint(free->width() - 5, 10));
}

// An inactive button lights while the pointer is over it; a release inside it selects its tab.
TEST(DokumentTabLeiste, AButtonLightsWhileHoveredAndSelectsOnAReleaseInside) {
    // Tab 0 is active, so button 1 starts out unlit and can be compared with a lit one.
    Strip s(2);
    DokumentTabKnopf* b = s.bar->button(1);
    // A spot 3 px from the top and right edges shows the background and not the name. The active
    // button is sampled at the same distance from its own right edge, as the two widths may
    // differ.
    const QPoint fill(b->width() - 3, 3);
    const QColor resting = b->grab().toImage().pixelColor(fill);
    // The enter event is built and sent by hand, so the result does not depend on where the real
    // pointer is. sendEvent returns after delivery, and grab paints afresh, so no settle is
    // needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->hovered());
    DokumentTabKnopf* active = s.bar->button(0);
    EXPECT_EQ(b->grab().toImage().pixelColor(fill),
              active->grab().toImage().pixelColor(QPoint(active->width() - 3, 3)))
        << "lit like the active tab";
    EXPECT_NE(b->grab().toImage().pixelColor(fill), resting);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(b->grab().toImage().pixelColor(fill), resting);

    // No press comes before this release: the release alone decides, as long as it falls inside
    // the button.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.selected, QList<int>{1}) << "a release inside selects";
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    // Five pixels past the right edge is outside, so the list still holds just the entry from the
    // release above.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 5, 10));
    EXPECT_EQ(s.selected, QList<int>{1}) << "released outside";
    EXPECT_TRUE(s.closed.isEmpty());
}

TEST(DokumentTabLeiste, WhenAllFitNoArrowTakesRoom) {
    Strip s(3);
    EXPECT_FALSE(s.bar->hiddenLeft());
    EXPECT_FALSE(s.bar->hiddenRight());
    // The width is checked besides the visibility, because an arrow that was merely hidden but
    // kept its width would still take room from the tabs.
    EXPECT_EQ(s.bar->leftArrow()->width(), 0);
    EXPECT_EQ(s.bar->rightArrow()->width(), 0);
    EXPECT_FALSE(s.bar->rightArrow()->isVisible());
}

TEST(DokumentTabLeiste, ArrowsCountTheTabsWhollyBeyondEachEdge) {
    // Twelve buttons; the strip shows the fourth to the seventh and half of the eighth.
    Strip probe(12);
    // A button's x counts from the start of the scrolled row and not from the visible part, so x3
    // can serve directly as the scroll value that puts the fourth button at the left edge.
    const int x3 = probe.bar->button(3)->x();
    const int x7 = probe.bar->button(7)->x();
    const int half7 = probe.bar->button(7)->width() / 2;
    // The cut through the eighth button must lie well clear of the one-pixel tolerance at the
    // edges, or rounding could decide whether it counts as hidden.
    ASSERT_GT(half7, 10);
    const int visible = x7 + half7 - x3;
    // Both arrows are planned with the width for a count of 3, though the right one will show 4.
    // The assertion on the viewport width below confirms that the sum comes out.
    const int arrows = 2 * CvScrollAffordance::widthFor(3);
    Strip s(12, arrows + visible);
    s.scrollTo(x3);
    s.settle();
    ASSERT_EQ(s.bar->strip()->viewport()->width(), visible);
    ASSERT_EQ(s.scroll()->value(), x3);
    EXPECT_TRUE(s.bar->hiddenLeft());
    EXPECT_TRUE(s.bar->hiddenRight());
    // The twelve add up: 3 hidden on the left, 4 in full view, 1 cut and 4 hidden on the right.
    EXPECT_EQ(s.bar->hiddenLeftCount(), 3) << "the first three";
    EXPECT_EQ(s.bar->hiddenRightCount(), 4) << "the ninth to the twelfth; the eighth is cut, on neither side";
    EXPECT_EQ(s.bar->leftArrow()->width(), 24);

    // Within a pixel of the start the left arrow goes, though a button is cut by less than a pixel.
    s.scrollTo(1);
    EXPECT_FALSE(s.bar->hiddenLeft());
    EXPECT_EQ(s.bar->leftArrow()->width(), 0);

    // A page forward is 0.8 of the visible width (wider now, without the left arrow).
    s.scrollTo(0);
    const int page = s.bar->strip()->viewport()->width();
    EXPECT_EQ(page, visible + arrows / 2) << "the left arrow's room joins the strip";
    // The target can be read at once, before the scroll gets there. With a page of 400 px it would
    // be 320, and the row is long enough not to cut it short.
    s.bar->blaettern(true);
    EXPECT_EQ(s.bar->scrollTarget(), static_cast<int>(std::lround(0.8 * page)));
    // Going back a page gives 0 from the pending target, and a negative value from a position
    // still near the start, which is raised to 0.
    s.bar->blaettern(false);
    EXPECT_EQ(s.bar->scrollTarget(), 0) << "kept within the extents";
}

TEST(DokumentTabLeiste, ANewActiveTabIsScrolledIntoTheMiddle) {
    Strip probe(12);
    // Room for four buttons plus 48 px for two arrows of 24 px, so the tenth tab starts out of
    // view and has enough row on both sides to be centred.
    Strip s(12, 48 + 4 * probe.bar->button(1)->width());
    s.setActive(9);
    // The target is taken before the scroll starts, when only the right arrow shows; on a slow machine
    // the scroll is already under way here and the left arrow has narrowed the strip.
    const int visible = s.bar->strip()->viewport()->width() + s.bar->leftArrow()->width();
    DokumentTabKnopf* active = s.bar->button(9);
    // The button's middle minus half the visible width. With 100 px buttons the strip is 424 px
    // wide beside one arrow, and a button at x = 900 gives 900 + 50 - 212 = 738.
    EXPECT_EQ(s.bar->scrollTarget(), active->x() + active->width() / 2 - visible / 2);
    // qWaitFor keeps the event loop running, so the scroll can advance; settle alone need not last
    // until its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.scroll()->value() == s.bar->scrollTarget(); }, 2000));
    s.settle();
    EXPECT_TRUE(s.bar->hiddenLeft());
    EXPECT_GT(s.bar->hiddenLeftCount(), 0);
}

namespace {

// The real shell in a window, for menus that have to act on real tabs. English is set because the
// rows are looked up by their visible labels.
struct ShownTabs : ShellFixture {
    ShownTabs() {
        settings.setLanguage(AppLanguage::en);
        // Without the question for a title, choosing "New" leads straight to a new tab.
        settings.setAskTitleOnNewSong(false);
        shell->resize(1280, 820);
        shell->show();
        settle();
    }
    // Rows that are not visible are left out, so a menu that was closed but still exists as a
    // child of the shell does not mix into the list. Dividers have no label to compare.
    QStringList menuLabels() const {
        QStringList out;
        for (auto* row : shell->findChildren<popup::MenuRow*>())
            if (row->isVisible() && !row->item().isDivider) out << row->item().label;
        return out;
    }
    // Returns null if no visible row has the label, so the menu must be open and settled before
    // the result is used.
    popup::MenuRow* row(const QString& label) const {
        for (auto* r : shell->findChildren<popup::MenuRow*>())
            if (r->isVisible() && r->item().label == label) return r;
        return nullptr;
    }
    void dismiss() {
        for (auto* panel : shell->findChildren<popup::Panel*>())
            if (panel->isVisible()) QTest::keyClick(panel, Qt::Key_Escape);
        settle();
    }
};

} // namespace

TEST(TabContextMenus, TheTabMenuDuplicatesAndClosesButNeverTheLastTab) {
    ShownTabs f;
    DokumentTabLeiste* bar = f.shell->findChild<DokumentTabLeiste*>();
    ASSERT_NE(bar, nullptr);
    QTest::mousePress(bar->button(0), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(bar->button(0), Qt::RightButton, {}, QPoint(10, 10));
    f.settle();
    EXPECT_EQ(f.menuLabels(), (QStringList{"Duplicate", "Close"}));
    ASSERT_NE(f.row("Close"), nullptr);
    EXPECT_FALSE(f.row("Close")->item().enabled) << "one tab: Close is disabled";
    f.dismiss();
    EXPECT_EQ(f.shell->tabCount(), 1) << "a dismissed menu changes nothing";

    // The title is set first so that the name derived for the duplicate can be checked.
    f.shell->activeTab().songInfo().setInfo(QStringLiteral("Song"), {}, 120);
    QTest::mousePress(bar->button(0), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(bar->button(0), Qt::RightButton, {}, QPoint(10, 10));
    f.settle();
    QTest::mouseClick(f.row("Duplicate"), Qt::LeftButton);
    f.settle();
    ASSERT_EQ(f.shell->tabCount(), 2);
    // The duplicate lands directly after its source and becomes the active tab.
    EXPECT_EQ(f.shell->activeIndex(), 1);
    EXPECT_EQ(f.shell->tab(1).songInfo().title(), QStringLiteral("Song (Duplicate)"));

    // The menu is opened on tab 0 while tab 1 is active. What remains at the end is the duplicate,
    // which shows that Close acts on the clicked tab and not on the active one.
    QTest::mousePress(bar->button(0), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(bar->button(0), Qt::RightButton, {}, QPoint(10, 10));
    f.settle();
    ASSERT_TRUE(f.row("Close")->item().enabled);
    QTest::mouseClick(f.row("Close"), Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.shell->tabCount(), 1);
    EXPECT_EQ(f.shell->tab(0).songInfo().title(), QStringLiteral("Song (Duplicate)"));
    QTest::mouseRelease(bar->button(0), Qt::RightButton, {}, QPoint(10, 10)); // nothing held for later tests
}

TEST(TabContextMenus, TheStripMenuOffersNewAndOpen) {
    ShownTabs f;
    DokumentTabLeiste* bar = f.shell->findChild<DokumentTabLeiste*>();
    QWidget* free = bar->strip()->viewport();
    QTest::mousePress(free, Qt::RightButton, {}, QPoint(free->width() - 5, 10));
    QTest::mouseRelease(free, Qt::RightButton, {}, QPoint(free->width() - 5, 10));
    f.settle();
    EXPECT_EQ(f.menuLabels(), (QStringList{"New", "Open…"}));
    QTest::mouseClick(f.row("New"), Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.shell->tabCount(), 2);
    QTest::mousePress(free, Qt::RightButton, {}, QPoint(free->width() - 5, 10));
    QTest::mouseRelease(free, Qt::RightButton, {}, QPoint(free->width() - 5, 10));
    f.settle();
    QTest::mouseClick(f.row("Open…"), Qt::LeftButton);
    f.settle();
    // The list counts from the start of the fixture, so this also shows that "New" asked for no
    // file.
    ASSERT_EQ(f.fileDialogs.requests().size(), 1u);
    EXPECT_EQ(f.fileDialogs.requests()[0].types.at(0).label, QStringLiteral("Corvantis"));
    // The dialog stays pending until it is answered here; an empty answer stands for cancelling.
    f.fileDialogs.answer(std::nullopt);
    f.settle();
    EXPECT_EQ(f.shell->tabCount(), 2) << "a cancelled dialog changes nothing";
    QTest::mouseRelease(free, Qt::RightButton, {},
                        QPoint(free->width() - 5, 10)); // nothing held for later tests
}

TEST(TabContextMenus, SwitchingTabsKeepsEachButtonAndMarksTheActiveOne) {
    ShownTabs f;
    // The shell starts with one tab, so two more make three, and the newest is the active one.
    f.shell->neuerSong();
    f.shell->neuerSong();
    f.settle();
    DokumentTabLeiste* bar = f.shell->findChild<DokumentTabLeiste*>();
    ASSERT_EQ(bar->inputs().tabs.size(), 3u);
    EXPECT_TRUE(bar->button(2)->isActive());
    QTest::mouseClick(bar->button(0), Qt::LeftButton, {}, QPoint(8, 8));
    f.settle();
    EXPECT_EQ(f.shell->activeIndex(), 0);
    EXPECT_TRUE(bar->button(0)->isActive());
    EXPECT_FALSE(bar->button(2)->isActive());
    // This closes a tab that is not active, by its own cross.
    QTest::mouseClick(bar->button(2), Qt::LeftButton, {}, bar->button(2)->closeCrossRect().center());
    f.settle();
    EXPECT_EQ(f.shell->tabCount(), 2);
}

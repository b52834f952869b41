#include "shell/cv_workspace.h"
#include "shell/menu_bar.h"
#include "shell/song_toolbar.h"
#include "shell/top_toolbar.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <set>

using namespace cv;
using namespace cv::test;

namespace {

// Gives the shell n tabs, the last one active; every tab shows a file so new content needs a tab.
void openTabs(ShellFixture& f, int n) {
    for (int i = 0; i < n; ++i) {
        f.shell->dateiInTabOeffnen(
            f.songFile(QStringLiteral("%1.cvt").arg(i), QStringLiteral("Song %1").arg(i)));
        f.settle();
    }
}

} // namespace

TEST(AppShell, StartsWithOneActiveTabAndItsWorkspace) {
    ShellFixture f;
    EXPECT_EQ(f.shell->tabCount(), 1);
    EXPECT_EQ(f.shell->activeIndex(), 0);
    CvWorkspace* workspace = f.shell->workspaceOf(f.shell->activeTab());
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->isActiveTab());
    EXPECT_EQ(workspace->audioEngine(), &f.shell->audioEngine());
}

TEST(AppShell, OpeningAFileFollowsTheOpenInTabRule) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    const QString a = f.songFile(QStringLiteral("a.cvt"), QStringLiteral("A"));
    const QString b = f.songFile(QStringLiteral("b.cvt"), QStringLiteral("B"));

    // An untouched new song is replaced in its own tab, at once.
    shell.dateiInTabOeffnen(a);
    EXPECT_EQ(shell.tabCount(), 1);
    runPosted();
    EXPECT_EQ(f.page(0).song()->title, QStringLiteral("A"));
    EXPECT_EQ(shell.tab(0).songInfo().filePath(), a);

    // A tab in use: a new tab, whose page gets the request one frame later.
    shell.dateiInTabOeffnen(b);
    ASSERT_EQ(shell.tabCount(), 2);
    EXPECT_EQ(shell.activeIndex(), 1);
    f.settle();
    EXPECT_EQ(f.page(1).song()->title, QStringLiteral("B"));

    // An edited new song counts as in use too.
    shell.neuerTab();
    f.settle();
    f.page(2).document().pushUndo();
    f.settle();
    shell.dateiInTabOeffnen(f.songFile(QStringLiteral("c.cvt"), QStringLiteral("C")));
    EXPECT_EQ(shell.tabCount(), 4);

    // A path a tab shows brings that tab to the front and reads nothing, also when it is dirty;
    // another spelling of the same file is another path.
    f.page(0).document().pushUndo();
    f.settle();
    shell.dateiInTabOeffnen(a);
    f.settle();
    EXPECT_EQ(shell.activeIndex(), 0);
    EXPECT_EQ(shell.tabCount(), 4);
    EXPECT_EQ(f.openQuestion(), nullptr) << "nothing is read, so nothing is asked";
    EXPECT_TRUE(shell.tab(0).songInfo().dirty());
    shell.dateiInTabOeffnen(f.dir.path() + QStringLiteral("/../") + f.dir.path().section(u'/', -1) +
                            QStringLiteral("/a.cvt"));
    EXPECT_EQ(shell.tabCount(), 5);
}

TEST(AppShell, TabsStepAroundAndSwitchingKeepsEveryWorkspace) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    openTabs(f, 3);
    QList<CvWorkspace*> workspaces;
    for (int i = 0; i < 3; ++i)
        workspaces << shell.workspaceOf(shell.tab(i));

    shell.tabWeiter(+1);
    EXPECT_EQ(shell.activeIndex(), 0) << "next from the last wraps to the first";
    shell.tabWeiter(-1);
    EXPECT_EQ(shell.activeIndex(), 2) << "previous from the first wraps to the last";
    shell.tabWechselnAuf(7);
    EXPECT_EQ(shell.activeIndex(), 2);
    ASSERT_NE(shell.midiInput(), nullptr) << "made with the first build";
    shell.tabNachVorn(&shell.tab(1));
    EXPECT_EQ(shell.activeIndex(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shell.workspaceOf(shell.tab(i)), workspaces[i]);
        EXPECT_EQ(workspaces[i]->isActiveTab(), i == 1);
        EXPECT_EQ(workspaces[i]->audioEngine(), i == 1 ? &shell.audioEngine() : nullptr)
            << "only the active page gets the engine";
        EXPECT_EQ(workspaces[i]->midiInput(), i == 1 ? shell.midiInput() : nullptr) << "and the MIDI input";
    }
}

TEST(AppShell, ClosingATabNeedsItsPagesConsentAndKeepsTheSameDocumentActive) {
    struct Case {
        const char* name;
        int tabs, active, closing;
        bool pageAgrees;
        int tabsAfter;
        int activeAfter; // index, before closing, of the tab active afterwards
    };
    const QList<Case> cases = {
        {"the last tab is never closed", 1, 0, 0, true, 1, 0},
        {"an index outside the list", 2, 1, 5, true, 2, 1},
        {"a refusing page keeps everything", 3, 2, 0, false, 3, 2},
        {"left of the active tab", 3, 2, 0, true, 2, 2},
        {"right of the active tab", 3, 0, 2, true, 2, 0},
        {"the active last tab hands over to the one before", 3, 2, 2, true, 2, 1},
        {"the active first tab hands over to the next", 3, 0, 0, true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture f;
        CvAppShell& shell = *f.shell;
        openTabs(f, c.tabs);
        shell.tabWechselnAuf(c.active);
        QList<DokumentTab*> before;
        for (int i = 0; i < c.tabs; ++i)
            before << &shell.tab(i);
        const bool valid = c.closing < c.tabs;
        std::optional<PageAnswers> page;
        if (valid) page.emplace(shell.tab(c.closing), c.pageAgrees);
        QPointer<TabAktionBus> closingBus = valid ? &shell.tab(c.closing).tabAktion() : nullptr;

        shell.tabSchliessen(c.closing);
        runPosted();
        EXPECT_EQ(shell.tabCount(), c.tabsAfter);
        EXPECT_EQ(&shell.activeTab(), before[c.activeAfter]);
        if (page) {
            EXPECT_EQ(page->asked, c.tabs > 1 ? 1 : 0);
        }
        if (c.tabsAfter < c.tabs) {
            EXPECT_EQ(shell.workspaceOf(*before[c.closing]), nullptr);
            page.reset();
            f.frames.flush();
            EXPECT_TRUE(closingBus.isNull()) << "the bundle goes one frame after its tab";
        }
    }
}

TEST(AppShell, DuplicatingATabAdoptsTheCopyInANewTabUnderANewTitle) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    openTabs(f, 1);
    ASSERT_EQ(f.page(0).song()->title, QStringLiteral("Song 0"));
    shell.tabDuplizieren(0);
    f.settle();
    ASSERT_EQ(shell.tabCount(), 2);
    EXPECT_EQ(shell.activeIndex(), 1);
    EXPECT_EQ(f.page(1).song()->title, QStringLiteral("Song 0 (Duplikat)")) << "German by default";
    EXPECT_TRUE(shell.tab(1).songInfo().dirty()) << "the copy is an unsaved document";
    EXPECT_EQ(shell.tab(1).songInfo().filePath(), std::nullopt);
    EXPECT_FALSE(shell.tab(0).songInfo().dirty());
}

TEST(AppShell, ClosingADirtyTabAsksItsPageFirst) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1000, 700);
    shell.show();
    openTabs(f, 2);
    f.page(0).document().pushUndo();
    f.settle();
    shell.tabSchliessen(0);
    f.settle();
    QWidget* question = f.openQuestion();
    ASSERT_NE(question, nullptr) << "a dirty tab asks before it closes";
    QTest::mouseClick(question->findChild<QAbstractButton*>(QStringLiteral("CompactQuestionButton0")),
                      Qt::LeftButton);
    f.settle();
    EXPECT_EQ(shell.tabCount(), 2) << "cancel keeps the tab";
    shell.tabSchliessen(0);
    f.settle();
    ASSERT_NE(f.openQuestion(), nullptr);
    QTest::mouseClick(f.openQuestion()->findChild<QAbstractButton*>(QStringLiteral("CompactQuestionButton1")),
                      Qt::LeftButton);
    f.settle();
    EXPECT_EQ(shell.tabCount(), 1) << "discard closes it";
    EXPECT_EQ(f.page(0).song()->title, QStringLiteral("Song 1"));
}

namespace {

// Counts the activation events Qt hands to a scene's items; a focusable item to see the scene's focus.
struct ActivationCounter : QGraphicsRectItem {
    ActivationCounter() : QGraphicsRectItem(0, 0, 10, 10) { setFlag(ItemIsFocusable); }
    bool sceneEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) ++visits;
        return QGraphicsRectItem::sceneEvent(e);
    }
    int visits = 0;
};

} // namespace

TEST(AppShell, SwitchingTabsKeepsTheScenesActiveWithoutVisitingTheirItems) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1280, 820);
    shell.show();
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    openTabs(f, 2);
    ASSERT_EQ(shell.tabCount(), 2);
    std::vector<ActivationCounter*> counters;
    for (int i = 0; i < 2; ++i) {
        QGraphicsScene* scene = shell.workspaceOf(shell.tab(i))->view()->scene();
        ASSERT_TRUE(scene->isActive()) << "tab " << i << " was shown once in the active window";
        counters.push_back(new ActivationCounter);
        scene->addItem(counters.back());
    }
    for (int round = 0; round < 3; ++round) {
        shell.tabWechselnAuf(0);
        f.settle();
        shell.tabWechselnAuf(1);
        f.settle();
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(counters[size_t(i)]->visits, 0) << "tab " << i;
        EXPECT_TRUE(shell.workspaceOf(shell.tab(i))->view()->scene()->isActive()) << "tab " << i;
    }
    // The shown sheet still takes item focus at once, as an active scene does.
    counters[1]->setFocus();
    EXPECT_TRUE(counters[1]->hasFocus());

    // A new tab's scene is activated when it is first shown.
    shell.neuerTab();
    f.settle();
    EXPECT_TRUE(shell.workspaceOf(shell.tab(2))->view()->scene()->isActive());
}

namespace {

// The widgets under a root that were handed a paint event.
struct PaintWatch : QObject {
    explicit PaintWatch(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* w : root->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted.insert(watched);
        return false;
    }
    bool paintedAnyUnder(const QWidget* w) const {
        for (const QObject* o : painted)
            if (o == w || w->isAncestorOf(qobject_cast<const QWidget*>(o))) return true;
        return false;
    }
    std::set<const QObject*> painted;
};

} // namespace

TEST(AppShell, ATabSwitchRepaintsOnlyTheToolbarControlsThatShowSomethingElse) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1280, 820);
    shell.show();
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    openTabs(f, 2);
    ASSERT_EQ(shell.tabCount(), 2);
    // The second tab's chord-notes mode disables its note tools; the tabs agree on everything else.
    shell.tab(1).chordNotesMode().setValue(true);
    f.settle();
    shell.tabWechselnAuf(0);
    f.settle();
    QCoreApplication::processEvents();
    CvSongToolbar* side = shell.songToolbar();
    const PaintWatch top(shell.topToolbar());
    const PaintWatch left(side);
    const PaintWatch menu(shell.menuBar());
    shell.tabWechselnAuf(1);
    f.settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(left.painted.count(side->button(QStringLiteral("st.noten"))));
    for (const char* id : {"st.lyrics", "st.wdh", "st.volta", "st.text"})
        EXPECT_FALSE(left.painted.count(side->button(QString::fromLatin1(id)))) << id;
    for (const char* id : {"tt.play", "tt.loop", "tt.instrument", "tt.tempo", "tt.pdf"})
        EXPECT_FALSE(top.paintedAnyUnder(shell.topToolbar()->group(QString::fromLatin1(id)))) << id;
    // The menu bar repaints the other song's title, not its menus.
    EXPECT_TRUE(menu.painted.count(shell.menuBar()->findChild<QWidget*>(QStringLiteral("MenuTitleLabel"))));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(menu.painted.count(shell.menuBar()->trigger(i))) << i;
    EXPECT_FALSE(menu.painted.count(shell.menuBar()->findChild<QWidget*>(QStringLiteral("MenuHelpTrigger"))));
}

namespace {

// Counts the events of one type one widget is handed.
struct EventCount : QObject {
    EventCount(QWidget* w, QEvent::Type type) : type(type) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type) ++count;
        return false;
    }
    QEvent::Type type;
    int count = 0;
};

} // namespace

// A new tab's sheet, its scroll bars and its tab button are painted once until they have settled:
// Qt's late repaint of each shown widget, the page's second build after its lines reported their
// layouts, the layout of the new texts and the scroll bars' queued layout after the paint painted them
// up to three times; the sheet holds the keyboard from the start instead of losing it for a frame.
TEST(AppShell, ANewTabsSheetAndButtonArePaintedOnce) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1280, 820);
    shell.show();
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    f.settle();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shell.neuerTab();
        CvWorkspace* workspace = shell.workspaceOf(shell.activeTab());
        const EventCount sheet(workspace->view()->viewport(), QEvent::Paint);
        const EventCount focusLost(workspace->view(), QEvent::FocusOut);
        const QList<QWidget*> buttons = shell.findChildren<QWidget*>(QStringLiteral("DokumentTabKnopf"));
        ASSERT_FALSE(buttons.isEmpty());
        const EventCount button(buttons.back(), QEvent::Paint);
        const EventCount scrollBar(workspace->view()->verticalScrollBar(), QEvent::Paint);
        f.settle();
        EXPECT_EQ(sheet.count, 1);
        EXPECT_EQ(scrollBar.count, 1);
        EXPECT_EQ(button.count, 1);
        EXPECT_EQ(focusLost.count, 0);
        EXPECT_TRUE(workspace->view()->hasFocus());
        EXPECT_TRUE(workspace->view()->viewport()->isVisible());
        EXPECT_GT(workspace->page().buildCount(), 0);
    }
}

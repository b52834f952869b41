#include "shell/cv_workspace.h"
#include "shell_fixture.h"

#include <QPointer>

using namespace cv;
using namespace cv::test;

namespace {

std::optional<QString> requestedPath(DokumentTab& tab) {
    if (tab.songIo().intent() != SongIoIntent::openPath) return std::nullopt;
    return tab.songIo().path();
}

// Gives the shell n tabs, the last one active; every tab shows a file so new content needs a tab.
void openTabs(CvAppShell& shell, int n) {
    while (shell.tabCount() < n)
        shell.neuerTab();
    for (int i = 0; i < n; ++i)
        shell.tab(i).songInfo().setFilePath(QStringLiteral("/songs/%1.cvt").arg(i));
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

    // An untouched new song is replaced in its own tab, at once.
    shell.dateiInTabOeffnen(QStringLiteral("/songs/a.cvt"));
    EXPECT_EQ(shell.tabCount(), 1);
    EXPECT_EQ(requestedPath(shell.tab(0)), QStringLiteral("/songs/a.cvt"));
    shell.tab(0).songIo().consume();
    shell.tab(0).songInfo().setFilePath(QStringLiteral("/songs/a.cvt"));

    // A tab in use: a new tab, whose page gets the request one frame later.
    shell.dateiInTabOeffnen(QStringLiteral("/songs/b.cvt"));
    ASSERT_EQ(shell.tabCount(), 2);
    EXPECT_EQ(shell.activeIndex(), 1);
    EXPECT_EQ(requestedPath(shell.tab(1)), std::nullopt);
    f.frames.flush();
    EXPECT_EQ(requestedPath(shell.tab(1)), QStringLiteral("/songs/b.cvt"));
    shell.tab(1).songIo().consume();

    // An edited new song counts as in use too.
    shell.tab(1).songInfo().setDirty(true);
    shell.dateiInTabOeffnen(QStringLiteral("/songs/c.cvt"));
    EXPECT_EQ(shell.tabCount(), 3);

    // A path a tab shows brings that tab to the front and reads nothing, also when it is dirty;
    // another spelling of the same file is another path.
    shell.tab(0).songInfo().setDirty(true);
    shell.dateiInTabOeffnen(QStringLiteral("/songs/a.cvt"));
    EXPECT_EQ(shell.activeIndex(), 0);
    EXPECT_EQ(shell.tabCount(), 3);
    EXPECT_EQ(requestedPath(shell.tab(0)), std::nullopt);
    shell.dateiInTabOeffnen(QStringLiteral("/songs/../songs/a.cvt"));
    EXPECT_EQ(shell.tabCount(), 4);
}

TEST(AppShell, TabsStepAroundAndSwitchingKeepsEveryWorkspace) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    openTabs(shell, 3);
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
        openTabs(shell, c.tabs);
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

TEST(AppShell, WithoutAPageATabMayCloseAndHasNoSongToCopy) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    openTabs(shell, 2);
    shell.tabDuplizieren(0);
    runPosted();
    EXPECT_EQ(shell.tabCount(), 2) << "no song came back, so no copy";
    shell.tabSchliessen(0);
    runPosted();
    EXPECT_EQ(shell.tabCount(), 1);
}

TEST(AppShell, DuplicatingATabAdoptsTheCopyInANewTabUnderANewTitle) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    openTabs(shell, 1);
    shell.tab(0).songInfo().setInfo(QStringLiteral("Song"), QString(), 120);
    // The page answers the copy question with its song.
    QObject page;
    QObject::connect(&shell.tab(0).tabAktion(), &RequestBus::changed, &page, [&] {
        if (shell.tab(0).tabAktion().pending() == TabAktion::kopie)
            shell.tab(0).tabAktion().kopieAntworten(Song::make({.title = QStringLiteral("Song")}));
    });
    shell.tabDuplizieren(0);
    runPosted();
    ASSERT_EQ(shell.tabCount(), 2);
    EXPECT_EQ(shell.activeIndex(), 1);
    ASSERT_EQ(shell.tab(1).songIo().intent(), SongIoIntent::adopt);
    EXPECT_EQ(shell.tab(1).songIo().song()->title, QStringLiteral("Song (Duplikat)")) << "German by default";
}

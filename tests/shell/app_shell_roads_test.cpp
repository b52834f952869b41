/*
 * Drives the application shell from the outside: calls from the runner over method channels, files
 * to open, settings, window layout and the save shortcuts. The tests act on a ShellFixture, let
 * posted events or frames run, and then look at tabs, widgets, answers or files on disk. The
 * fixture's channel pair has two ends: the tests speak as the runner on the first, and the shell
 * is attached to the second. Work is queued rather than done inside the call, so a check made
 * before runPosted or settle would see the old state.
 */
#include "i18n/cv_strings.h"
#include "io/file_open_channel.h"
#include "model/cvt_file.h"
#include "page/backup_queue.h"
#include "page/document_io.h"
#include "platform/text_file.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/cv_status_bar.h"
#include "shell/cv_workspace.h"
#include "shell/dokument_tab_leiste.h"
#include "shell/menu_bar.h"
#include "shell/song_toolbar.h"
#include "shell/top_toolbar.h"
#include "shell/transient_message_bar.h"
#include "shell_fixture.h"
#include "support/full_disk.h"
#include "widgets/small_controls.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// Asks as the runner does and unwraps the reply. An unfinished or failed call gives nullopt, so a
// test that expects QVariant(false) passes only on a real refusal and not on a missing answer.
std::optional<QVariant> confirmClose(ShellFixture& f) {
    MethodChannel runner(CvAppShell::kWindowChannel, f.channels.first());
    auto result = runner.invokeMethod(QStringLiteral("confirmClose"));
    runPosted();
    if (!result.isComplete() || !result.value()->isSuccess()) return std::nullopt;
    return result.value()->value();
}

} // namespace

TEST(AppShellWindowChannel, ConfirmCloseAsksTheTabsInTurnAndStopsAtTheFirstNo) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.neuerTab();
    shell.neuerTab();
    // Each PageAnswers replies for one tab's page with the given consent and counts how often it
    // was asked. With yes, no, yes the inquiry asks the first two and ends there, which leaves the
    // third count at 0.
    PageAnswers first(shell.tab(0), true), second(shell.tab(1), false), third(shell.tab(2), true);
    EXPECT_EQ(confirmClose(f), QVariant(false));
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 1);
    EXPECT_EQ(third.asked, 0) << "the tabs after a refusal are not asked";
    EXPECT_TRUE(shell.tab(1).tabAktion().wegenBeenden()) << "asked as part of quitting";
    EXPECT_EQ(shell.tabCount(), 3) << "a refused close leaves every tab open";

    // A refusal must not stick: once the second page agrees, a fresh inquiry gets through all
    // three tabs.
    second.mayClose = true;
    EXPECT_EQ(confirmClose(f), QVariant(true));
}

TEST(AppShellWindowChannel, ACleanStartMayCloseAndOtherMethodsAreAnsweredWithNull) {
    ShellFixture f;
    EXPECT_EQ(confirmClose(f), QVariant(true)) << "a tab without a page has nothing to lose";
    MethodChannel runner(CvAppShell::kWindowChannel, f.channels.first());
    auto other = runner.invokeMethod(QStringLiteral("minimise"));
    runPosted();
    ASSERT_TRUE(other.isComplete());
    // An unknown method still succeeds, with an invalid QVariant as its null value. That differs
    // from notImplemented, which is expected below once no handler is left.
    EXPECT_TRUE(other.value()->isSuccess());
    EXPECT_FALSE(other.value()->value().isValid());

    // The runner's end outlives the shell, so a handler left registered would be called on a
    // destroyed object.
    f.shell.reset();
    auto gone = runner.invokeMethod(QStringLiteral("confirmClose"));
    runPosted();
    EXPECT_EQ(gone.value()->kind(), MethodResult::Kind::notImplemented) << "the handler goes with the shell";
}

TEST(AppShellWindowChannel, AppExitFollowsTheSameInquiry) {
    ShellFixture f;
    PageAnswers page(f.shell->tab(0), false);
    auto response = f.shell->didRequestAppExit();
    runPosted();
    EXPECT_EQ(response.value(), AppExitResponse::cancel);
    page.mayClose = true;
    // The inquiry has to be made again, because the first response is already settled as cancel.
    response = f.shell->didRequestAppExit();
    runPosted();
    EXPECT_EQ(response.value(), AppExitResponse::exit);
}

TEST(AppShellFileOpen, TheParkedFileOpensAfterTheFirstFrameAndLaterFilesAtOnce) {
    // False leaves the shell unbuilt. The runner's handler has to be in place first, because the
    // shell asks for the parked path when it starts.
    ShellFixture f(false);
    // The runner's end: one parked path, handed over once.
    std::optional<QString> parked = QStringLiteral("/songs/launch.cvt");
    MethodChannel runner(QStringLiteral("cv/fileopen"), f.channels.first());
    runner.setMethodCallHandler([&](const MethodCall& call, MethodChannel::Answer answer) {
        if (call.method != QLatin1String("takePendingOpen")) return answer(MethodResult::notImplemented());
        // The exchange empties the slot while reading it, so a second call would be answered with
        // a null value instead of opening the same file again.
        const auto path = std::exchange(parked, std::nullopt);
        answer(MethodResult::success(path ? QVariant(*path) : QVariant()));
    });
    f.shell = std::make_unique<CvAppShell>(ShellServices{f.settingsScope, f.statusScope, f.frames, f.timers,
                                                         f.preferences, f.presets, smallEngine(),
                                                         &f.channels.second()});
    CvAppShell& shell = *f.shell;
    // Nothing is requested inside the constructor; the intent appears only after the posted events
    // have run.
    EXPECT_EQ(shell.tab(0).songIo().intent(), std::nullopt);
    runPosted();
    EXPECT_EQ(shell.tab(0).songIo().intent(), SongIoIntent::openPath);
    EXPECT_EQ(shell.tab(0).songIo().path(), QStringLiteral("/songs/launch.cvt"));
    EXPECT_EQ(parked, std::nullopt);

    // Plays the page's part by hand: the request is taken and the tab is given its file path. The
    // next openFile for that path then finds a tab already showing it.
    shell.tab(0).songIo().consume();
    shell.tab(0).songInfo().setFilePath(QStringLiteral("/songs/launch.cvt"));
    runner.invokeMethod(QStringLiteral("openFile"), QStringLiteral("/songs/launch.cvt"));
    runPosted();
    EXPECT_EQ(shell.tabCount(), 1) << "a file already open only comes to the front";
    runner.invokeMethod(QStringLiteral("openFile"), QStringLiteral("/songs/later.cvt"));
    runPosted();
    ASSERT_EQ(shell.tabCount(), 2);
    EXPECT_EQ(shell.tab(1).songIo().path(), QStringLiteral("/songs/later.cvt"));
}

TEST(AppShellLayout, SettingsReachTheEngineAndTheActiveZoomIsRemembered) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    f.settings.setInstrumentPatch(40);
    f.settings.setAudioBufferFrames(1024);
    f.settings.setChordVoicing(ChordVoicingStyle::rich);
    // The three settings are changed after the shell was built, so this checks that changes are
    // passed on, not just the starting values.
    EXPECT_EQ(shell.audioEngine().instrument(), 40);
    EXPECT_EQ(shell.audioEngine().bufferFrames(), 1024);
    EXPECT_EQ(shell.audioEngine().voicingStyle, ChordVoicingStyle::rich);

    // The new tab becomes the active one. Its 1.5 is therefore stored, the 0.7 set on the first
    // tab in the background is not, and the 0.8 is stored after switching back to that tab.
    shell.neuerTab();
    shell.tab(1).zoom().setZoom(1.5);
    EXPECT_DOUBLE_EQ(f.settings.settings().zoomLevel, 1.5);
    // Setting a zoom by hand also ends the fit to the width.
    EXPECT_FALSE(f.settings.settings().zoomFitMode);
    shell.tab(0).zoom().setZoom(0.7);
    EXPECT_DOUBLE_EQ(f.settings.settings().zoomLevel, 1.5) << "only the active tab's zoom is kept";
    shell.tabWechselnAuf(0);
    shell.tab(0).zoom().setZoom(0.8);
    EXPECT_DOUBLE_EQ(f.settings.settings().zoomLevel, 0.8);
}

TEST(AppShellLayout, TheSheetAreaFillsTheFrameAboveTheStatusBar) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1280, 820);
    shell.show();
    runPosted();
    const QRect bar = shell.statusBar()->geometry();
    EXPECT_EQ(bar.height(), CvStatusBar::kHeight);
    // QRect::bottom() is the last row inside the rectangle, so a shell 820 high has its status bar
    // end at 819.
    EXPECT_EQ(bar.bottom(), shell.height() - 1);
    EXPECT_EQ(bar.width(), shell.width());
    EXPECT_EQ(shell.menuBarPlace()->height(), CvMenuBar::kHeight);
    EXPECT_EQ(shell.menuBar()->width(), shell.width());
    EXPECT_EQ(shell.tabBarPlace()->height(), DokumentTabLeiste::kButtonHeight + 1);
    EXPECT_EQ(shell.songToolbarPlace()->width(), int(CvSongToolbar::kStartWidth));
    EXPECT_EQ(shell.sheetArea()->width(), shell.width() - int(CvSongToolbar::kStartWidth));
    const QRect toolbar = shell.topToolbar()->geometry().translated(shell.topToolbarPlace()->pos());
    EXPECT_EQ(shell.topToolbarPlace()->height(), CvTopToolbar::kHeight);
    EXPECT_EQ(toolbar.width(), shell.width()) << "the top toolbar spans the window";
    // The sheet gets what the bars leave over: status bar, top toolbar, menu bar and tab bar are
    // taken off the window height. A change to one of these heights moves the sheet with it.
    EXPECT_EQ(shell.sheetArea()->height(), shell.height() - CvStatusBar::kHeight - CvTopToolbar::kHeight -
                                               CvMenuBar::kHeight - shell.tabBarPlace()->height());

    shell.neuerTab();
    runPosted();
    EXPECT_FALSE(shell.workspaceOf(shell.tab(0))->isVisible()) << "hidden, but kept";
    EXPECT_TRUE(shell.workspaceOf(shell.tab(1))->isVisible());
    EXPECT_TRUE(shell.tab(1).zoom().fitMode()) << "a new tab starts fitted to the width";
}

TEST(AppShellLayout, ALostAudioDeviceIsReportedInTheMessageBar) {
    ShellFixture f;
    f.shell->resize(1000, 700);
    f.shell->show();
    // The signal is emitted directly, so no real audio device has to fail.
    emit f.shell->audioEngine().unavailableChanged(true);
    EXPECT_TRUE(f.shell->messageBar().isVisible());
    EXPECT_EQ(f.shell->messageBar().text(), CvStrings(AppLanguage::de).audioUnavailable());
    // The fixture's timers are moved forward by hand, so the message runs out without real
    // waiting.
    f.timers.advance(TransientMessageBar::kDuration);
    EXPECT_FALSE(f.shell->messageBar().isVisible());
}

TEST(AppShellShortcuts, SaveAndSaveAsGoToTheActiveTabsPage) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1000, 700);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    f.settle();
    // The key goes to the widget that holds the focus, as a real key press would, and to the shell
    // if none does.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &shell;
    // A new song has no file yet: saving announces the first save.
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    f.settle();
    ASSERT_NE(f.openQuestion(), nullptr);
    QTest::mouseClick(f.openQuestion()->findChild<QAbstractButton*>(QStringLiteral("CompactQuestionButton0")),
                      Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.openQuestion(), nullptr);
    EXPECT_TRUE(f.fileDialogs.requests().empty()) << "cancelled before the location";
    // Saving under a new name goes straight to the location; the song is written where it says.
    focus = QApplication::focusWidget() ? QApplication::focusWidget() : &shell;
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    f.settle();
    EXPECT_EQ(f.openQuestion(), nullptr);
    ASSERT_EQ(f.fileDialogs.requests().size(), 1u);
    const ScriptedFileDialogs::Request& asked = f.fileDialogs.requests().front();
    EXPECT_EQ(asked.kind, ScriptedFileDialogs::Kind::save);
    EXPECT_EQ(asked.types,
              (std::vector<FileTypeGroup>{{QStringLiteral("Corvantis"), {QStringLiteral("cvt")}}}));
    EXPECT_TRUE(asked.suggestedName.endsWith(QStringLiteral(".cvt"))) << asked.suggestedName.toStdString();
    // The name is given without an extension on purpose, so that the file found below proves the
    // shell added it.
    const QString target = f.dir.filePath(QStringLiteral("saved as"));
    ASSERT_TRUE(f.fileDialogs.answer(target));
    f.settle();
    const QString written = target + QStringLiteral(".cvt"); // the extension is added
    EXPECT_EQ(CvtFile::decode(readTextFile(written))->bars.size(), f.page(0).song()->bars.size());
    // The tab must take over the completed path, not the name the dialog returned, or the next
    // save would go to a different file.
    EXPECT_EQ(f.page(0).filePath(), std::optional<QString>(written));
}

TEST(AppShellShortcuts, CtrlSSavesAnOpenedSongInPlace) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1000, 700);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    const QString path = f.songFile(QStringLiteral("kept.cvt"), QStringLiteral("Kept"));
    shell.dateiInTabOeffnen(path);
    f.settle();
    ASSERT_EQ(f.page(0).song()->title, QStringLiteral("Kept"));

    // An edit through the tab's bus: a line of four bars more.
    shell.tab(0).barMutation().request(BarMutationIntent::insertLineAtEnd);
    f.settle();
    ASSERT_TRUE(shell.tab(0).songInfo().dirty());
    // Kept from before the save, so the file is compared with what was edited.
    const SongPtr edited = f.page(0).song();

    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &shell;
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    f.settle();
    EXPECT_EQ(f.openQuestion(), nullptr) << "a song with a file is saved without asking";
    EXPECT_FALSE(shell.tab(0).songInfo().dirty());
    // The file on disk holds the edited song.
    const SongPtr reread = CvtFile::decode(readTextFile(path));
    EXPECT_EQ(reread->title, QStringLiteral("Kept"));
    EXPECT_EQ(reread->bars.size(), edited->bars.size());
    // Two bars from the file and four from the new line. Without this number the comparison above
    // would also pass if the edit had added nothing.
    EXPECT_EQ(edited->bars.size(), 6);
}

// Ctrl+S of an opened song on a disk that has filled up since: the message bar says in the user's
// language that the disk is full, the tab stays dirty (closing still asks), and the file keeps its
// bytes.
TEST(AppShellShortcuts, CtrlSOntoAFullDiskSaysSoKeepsTheTabDirtyAndTheOldFile) {
    FullDisk disk;
    // Filling a disk needs a small file system of its own; where there is none the test is
    // skipped, not failed.
    if (!disk.ready()) GTEST_SKIP() << "no small file system to fill here: " << disk.whyNot().toStdString();
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.resize(1000, 700);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    const QString path = disk.filePath(QStringLiteral("kept.cvt"));
    writeTextFile(path,
                  CvtFile::encode(*Song::make({.title = QStringLiteral("Kept"), .bars = {Bar::make()}})));
    // The bytes are read before the disk is full and before the edit, as the measure for the
    // comparison at the end.
    const QByteArray before = readUserFile(path);
    shell.dateiInTabOeffnen(path);
    f.settle();
    ASSERT_EQ(f.page(0).song()->title, QStringLiteral("Kept"));
    // Filled only after the song is written and opened. Earlier, the preparation itself would run
    // out of room.
    ASSERT_TRUE(disk.fill());

    shell.tab(0).barMutation().request(BarMutationIntent::insertLineAtEnd);
    f.settle();
    ASSERT_TRUE(shell.tab(0).songInfo().dirty());
    const SongPtr edited = f.page(0).song();
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &shell;
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    f.settle();

    const CvStrings strings(AppLanguage::de);
    EXPECT_TRUE(shell.messageBar().isVisible());
    const QString shown = shell.messageBar().text();
    // Only the beginning is compared, because the message also carries the path, which is checked
    // on its own below.
    EXPECT_TRUE(shown.startsWith(strings.saveError(strings.diskFull()))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
    EXPECT_TRUE(shell.tab(0).songInfo().dirty()) << "not reported saved";
    EXPECT_EQ(f.page(0).song(), edited);
    EXPECT_EQ(readUserFile(path), before) << "the file keeps its bytes";
}

// The runner's call when the program is told to end: every dirty tab's backup is written at once,
// without waiting for the timer, a clean tab's is not; then the close is asked as ever.
TEST(AppShellWindowChannel, WriteBackupsWritesEveryDirtyTabsBackupAtOnce) {
    ShellFixture f;
    CvAppShell& shell = *f.shell;
    shell.neuerTab();
    shell.neuerTab();
    f.settle();
    // The first and the last tab are edited and the middle one stays clean, so a backup of every
    // tab and a backup of only the active tab would both fail.
    for (const int tab : {0, 2}) {
        shell.tab(tab).barMutation().request(BarMutationIntent::insertLineAtEnd);
        f.settle();
        ASSERT_TRUE(shell.tab(tab).songInfo().dirty());
    }
    ASSERT_FALSE(shell.tab(1).songInfo().dirty());
    // The list has to start empty, otherwise a backup written by the timer could pass for one
    // written by the call.
    ASSERT_TRUE(f.backups.liste().isEmpty()) << "no backup tick yet";

    MethodChannel runner(CvAppShell::kWindowChannel, f.channels.first());
    auto written = runner.invokeMethod(CvAppShell::kWriteBackupsMethod);
    f.settle();
    ASSERT_TRUE(written.isComplete());
    EXPECT_EQ(written.value()->value(), QVariant(true));
    // Backup id to number of bars. Comparing the two maps as a whole catches a missing backup, one
    // too many, one under the wrong id and one that holds the song from before the edit.
    QMap<QString, int> barsBackedUp;
    for (const Sicherung& backup : f.backups.liste())
        barsBackedUp.insert(backup.id, int(CvtFile::decode(readTextFile(backup.dateiPfad))->bars.size()));
    QMap<QString, int> barsOfDirtyTabs;
    for (const int tab : {0, 2}) {
        barsOfDirtyTabs.insert(shell.workspaceOf(shell.tab(tab))->documentIo().backup().id(),
                               int(f.page(tab).song()->bars.size()));
    }
    EXPECT_EQ(barsBackedUp, barsOfDirtyTabs) << "each dirty tab's edited song, and only theirs";
}

TEST(AppShellLayout, TheTopToolbarAtTheDefaultWindowWidthInEveryLanguage) {
    // The program's own faces, as the real window draws with them: every language shows every group,
    // no arrow. A row wider than the toolbar would scroll behind its arrows, the first group in view
    // and the last one reached by the right arrow.
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    const struct {
        AppLanguage language;
        bool fits;
    } cases[] = {
        {AppLanguage::de, true}, {AppLanguage::en, true}, {AppLanguage::es, true}, {AppLanguage::it, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.language));
        // A new shell for each language, so no scroll position or width is carried over from the
        // one before.
        ShellFixture f;
        f.settings.setLanguage(c.language);
        CvAppShell& shell = *f.shell;
        shell.resize(1280, 820);
        shell.show();
        // A layout pass can post further work, so several rounds of frames and events run before
        // anything is measured.
        for (int i = 0; i < 3; ++i) {
            f.frames.flush();
            runPosted();
        }
        CvTopToolbar* toolbar = shell.topToolbar();
        ASSERT_EQ(toolbar->width(), 1280);
        QWidget* row = toolbar->findChild<QWidget*>(QStringLiteral("TopToolbarRow"));
        ASSERT_NE(row, nullptr);
        QWidget* viewport = toolbar->scrollArea()->viewport();
        // Maps the group's corner into the viewport's coordinates and asks whether the whole
        // rectangle lies inside. A group cut off at the edge by a single pixel counts as not in
        // view.
        const auto wholeInView = [&](const char* helpId) {
            QWidget* group = toolbar->group(QString::fromLatin1(helpId));
            const QRect at(group->mapTo(viewport, QPoint(0, 0)), group->size());
            return viewport->rect().contains(at);
        };
        // The width the row would like to have decides. The arrows, the scrolling and the view of
        // the last group below must all agree with that one answer.
        EXPECT_EQ(row->sizeHint().width() <= toolbar->width(), c.fits) << row->sizeHint().width();
        EXPECT_FALSE(toolbar->leftAffordance()->isVisible());
        EXPECT_EQ(toolbar->canScrollRight(), !c.fits);
        EXPECT_EQ(toolbar->rightAffordance()->isVisible(), !c.fits);
        EXPECT_TRUE(wholeInView("tt.play"));
        EXPECT_EQ(wholeInView("tt.pdf"), c.fits);
        if (c.fits) continue;
        QTest::mouseClick(toolbar->rightAffordance(), Qt::LeftButton, {},
                          toolbar->rightAffordance()->rect().center());
        QScrollBar* bar = toolbar->scrollArea()->horizontalScrollBar();
        // Waits for the end position for up to two seconds, since the scrolling may still be under
        // way when the click returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 2000));
        f.frames.flush();
        runPosted();
        EXPECT_TRUE(wholeInView("tt.pdf")) << "the last group is reached";
        EXPECT_TRUE(toolbar->leftAffordance()->isVisible());
        EXPECT_FALSE(toolbar->rightAffordance()->isVisible());
    }
}

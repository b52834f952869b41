// Alt+H opens the harmony analysis and Alt+A the arrangement check of the active tab's song; while
// a dialog is open neither opens another.
#include "shell_fixture.h"

#include <QTest>

using namespace cv;
using namespace cv::test;

// Writes a two-bar song to disk, opens it in a real shell window and drives everything by key
// events sent to the widget that has focus. Each dialog is opened by its shortcut, tested against
// the other shortcut and closed with Escape, in both orders. Dialogs are found by object name
// among the shell's children.
TEST(SongToolShortcuts, AltHAndAltAOpenTheirDialogsUnlessADialogIsOpen) {
    ShellFixture f;
    const QString path = f.dir.filePath("song.cvt");
    Bar bar;
    bar.notes = {{.startBeat = 0, .lengthBeats = 2, .pitchMidi = 60},
                 {.startBeat = 2, .lengthBeats = 2, .pitchMidi = 64}};
    writeTextFile(path, CvtFile::encode(*Song::make({.bars = {Bar::make(bar), Bar::make(bar)}})));
    f.shell->resize(1200, 800);
    f.shell->show();
    f.shell->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.shell.get()));
    f.shell->dateiInTabOeffnen(path);
    f.settle();
    const auto find = [&f](const char* name) { return f.shell->findChild<QWidget*>(QLatin1String(name)); };

    // The sheet takes focus first, because the key events go to focusWidget() and need a receiver
    // inside the shell.
    f.shell->workspaceOf(f.shell->tab(0))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    f.settle();
    ASSERT_NE(find("HarmonyAnalysisDialog"), nullptr);
    // Over the open analysis the other shortcut opens nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    f.settle();
    EXPECT_EQ(find("ArrangementCheckDialog"), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    f.settle();
    // A dialog closed through deleteLater remains a findable child until its deferred deletion is
    // delivered, so it is flushed before the lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find("HarmonyAnalysisDialog"), nullptr);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    f.settle();
    ASSERT_NE(find("ArrangementCheckDialog"), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    f.settle();
    EXPECT_EQ(find("HarmonyAnalysisDialog"), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    f.settle();
}

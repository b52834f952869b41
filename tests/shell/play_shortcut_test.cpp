// Space starts and stops playback wherever the focus is in the window, except in a text input,
// which keeps its blank.
#include "shell/metro_group.h"
#include "shell/text_input_focus.h"
#include "shell/top_toolbar.h"
#include "shell_fixture.h"
#include "support/qstring_print.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QTest>

using namespace cv;
using namespace cv::test;

// Each Space goes to the application's focus widget, as a real key press would, and the engine's
// playing state shows whether it reached the shell or stayed in a text field.
TEST(PlayShortcut, SpaceTogglesPlaybackOutsideTextInputs) {
    ShellFixture f;
    const QString path = f.dir.filePath("song.cvt");
    // One bar of four beats at 120 bpm is two seconds of music, which gives the first Space
    // something to start.
    writeTextFile(path, CvtFile::encode(*Song::make(
                            {.tempoBpm = 120,
                             .bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "C"}}})}})));
    f.shell->resize(1200, 800);
    f.shell->show();
    f.shell->activateWindow();
    // Without an active window there is no focus widget, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.shell.get()));
    f.shell->dateiInTabOeffnen(path);
    f.settle();
    AudioEngine& engine = f.shell->audioEngine();

    f.shell->workspaceOf(f.shell->tab(0))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    f.settle();
    EXPECT_TRUE(engine.isPlaying());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    f.settle();
    EXPECT_FALSE(engine.isPlaying());

    // In the tempo field the blank is typed and nothing plays.
    MetroTempoPart* tempo = f.shell->topToolbar()->metroGroup()->tempoPart();
    // The click opens the tempo field for typing. The field has to own the focus before the blank
    // is sent, or the test would say nothing about text inputs.
    QTest::mouseClick(tempo, Qt::LeftButton, {}, tempo->rect().center());
    f.settle();
    ASSERT_TRUE(tempo->field()->hasFocus());
    tempo->field()->setText("12");
    // The cursor goes behind the text with nothing selected, so the blank is appended and "12"
    // becomes "12 " instead of being replaced.
    tempo->field()->end(false);
    QTest::keyClick(tempo->field(), Qt::Key_Space);
    f.settle();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(tempo->field()->text(), "12 ");
    QTest::keyClick(tempo->field(), Qt::Key_Escape);
}

// The widget to judge is passed in as the argument, so these cases need no real keyboard focus
// until the scene's text item is edited.
TEST(PlayShortcut, TextInputFocusLooksAtTheFocusItsAncestorsDescendantsAndTheScene) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    auto* holder = new QWidget(&window);
    auto* inner = new QLineEdit(holder);
    auto* plain = new QWidget(&window);
    auto* view = new QGraphicsView(&window);
    auto* scene = new QGraphicsScene(view);
    view->setScene(scene);
    // The children exist before the window is shown, so they become visible with it. The holder
    // case depends on that, as a field in a window not yet shown counts as hidden.
    window.show();
    EXPECT_FALSE(isTextInputFocused(nullptr));
    EXPECT_TRUE(isTextInputFocused(field));
    EXPECT_FALSE(isTextInputFocused(readOnly));
    EXPECT_TRUE(isTextInputFocused(holder)) << "a shown editable descendant";
    inner->hide();
    EXPECT_FALSE(isTextInputFocused(holder)) << "a hidden field is not typed into";
    EXPECT_FALSE(isTextInputFocused(plain));

    EXPECT_FALSE(isTextInputFocused(view));
    auto* text = scene->addText("free text");
    // A text item takes no typing by default. These flags make it editable and able to take the
    // scene's focus.
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    text->setFocus();
    view->setFocus();
    scene->setFocus();
    // Focus is given once more after the view and the scene have taken theirs, so the text item is
    // the scene's focus item when the view is asked about.
    text->setFocus();
    EXPECT_TRUE(isTextInputFocused(view)) << "a text item being edited on the view's scene";
    // The item stays on the scene with its text, but without the flags it is no longer an input.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    EXPECT_FALSE(isTextInputFocused(view));
}

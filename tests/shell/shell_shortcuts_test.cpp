// The shell's keys in the real window: the page and text fields see a key first and the shell's
// table takes only what they leave; the chord-notes key, help mode, tab stepping, the new-song
// command with its title question, and the modifier peek with its repair of stuck keys.
#include "shell/shell_keyboard.h"
#include "shell_fixture.h"

#include "shell/cv_workspace.h"
#include <QGraphicsView>

#include "page/chord_cells.h"
#include "shell/dokument_tab_leiste.h"

#include "dialogs/help/help_controller.h"
#include "shell/metro_group.h"
#include "shell/top_toolbar.h"
#include "support/qstring_print.h"
#include "widgets/modal_host.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

struct ShownForKeys : ShellFixture {
    ShownForKeys() {
        shell->resize(1280, 800);
        shell->show();
        shell->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        settle();
        sheet()->setFocus();
        settle();
    }
    // The active page's view, which holds the focus while the user works on the sheet.
    QWidget* sheet() { return shell->workspaceOf(shell->activeTab())->view(); }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        settle();
    }
    // What a closed question left waits for deletion: only shown widgets count.
    template <class W = QWidget> W* shown(const QString& name) const {
        for (W* w : shell->findChildren<W*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QLineEdit* titleField() const { return shown<QLineEdit>(QStringLiteral("NewSongTitleField")); }
    QLineEdit* tempoField() {
        MetroTempoPart* tempo = shell->topToolbar()->metroGroup()->tempoPart();
        QTest::mouseClick(tempo, Qt::LeftButton, {}, tempo->rect().center());
        settle();
        return tempo->field();
    }
};

// A view of the page that keeps every key it is given.
struct GreedyView : QWidget {
    using QWidget::QWidget;
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
};

} // namespace

TEST(ShellShortcuts, ThePageAndTextFieldsComeFirst) {
    ShownForKeys f;
    ChordNotesMode& mode = f.shell->activeTab().chordNotesMode();
    // A view below the shell that keeps its keys leaves nothing for the table.
    auto* greedy = new GreedyView(f.shell->sheetArea());
    greedy->setFocusPolicy(Qt::StrongFocus);
    greedy->show();
    greedy->setFocus();
    ASSERT_TRUE(greedy->hasFocus());
    f.press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.shell->tabCount(), 1);
    delete greedy;

    // In a text field m and the blank are typed; the table still gets what the field leaves.
    QLineEdit* tempo = f.tempoField();
    ASSERT_TRUE(tempo->hasFocus());
    tempo->setText(QStringLiteral("9"));
    tempo->end(false);
    QTest::keyClick(tempo, Qt::Key_M);
    QTest::keyClick(tempo, Qt::Key_Space);
    f.settle();
    EXPECT_EQ(tempo->text(), QStringLiteral("9m "));
    EXPECT_FALSE(mode.value());
    EXPECT_FALSE(f.shell->audioEngine().isPlaying());
    QSignalSpy saves(&f.shell->activeTab().songIo(), &RequestBus::changed);
    QTest::keyClick(tempo, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves.count(), 1) << "Ctrl+S from inside a text field saves";
    QTest::keyClick(tempo, Qt::Key_Escape);
    f.settle();
}

TEST(ShellShortcuts, OnlyAPlainMOnTheSheetTogglesTheChordNotesModeAndEscapeEndsIt) {
    ShownForKeys f;
    ChordNotesMode& mode = f.shell->activeTab().chordNotesMode();
    for (Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::AltModifier)}) {
        f.press(Qt::Key_M, held);
        EXPECT_FALSE(mode.value()) << held.toInt();
    }
    f.press(Qt::Key_M);
    EXPECT_TRUE(mode.value());
    EXPECT_TRUE(f.shell->keyboard().mKeyTaken());
    f.press(Qt::Key_M);
    EXPECT_FALSE(mode.value());
    f.press(Qt::Key_M);
    ASSERT_TRUE(mode.value());
    f.press(Qt::Key_Escape);
    EXPECT_FALSE(mode.value());
}

TEST(ShellShortcuts, QuestionMarkAndEscapeDriveHelpMode) {
    ShownForKeys f;
    // Outside the page (whose own key table has its Escape), as after a menu choice.
    f.shell->setFocus();
    f.settle();
    HelpController& help = f.shell->helpController();
    QTest::keyClick(QApplication::focusWidget(), '?');
    f.settle();
    EXPECT_TRUE(help.active());
    f.press(Qt::Key_Escape);
    EXPECT_FALSE(help.active());
}

TEST(ShellShortcuts, TabKeysStepWrapAndCloseButNeverTheLastTab) {
    ShownForKeys f;
    f.press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.shell->tabCount(), 1);
    f.settings.setAskTitleOnNewSong(false);
    f.press(Qt::Key_N, Qt::ControlModifier);
    f.press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(f.shell->tabCount(), 3);
    EXPECT_EQ(f.shell->activeIndex(), 2);
    f.press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.shell->activeIndex(), 0) << "next from the last wraps to the first";
    f.press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.shell->activeIndex(), 2) << "previous from the first wraps to the last";
    f.press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.shell->activeIndex(), 1);
    f.press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.shell->tabCount(), 2) << "a clean page agrees at once";
}

TEST(ShellShortcuts, CtrlNOpensATabAndAsksForItsTitle) {
    ShownForKeys f;
    f.settings.setAskTitleOnNewSong(true);
    f.press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(f.shell->tabCount(), 2) << "also while the active tab is untouched";
    QLineEdit* field = f.titleField();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Autumn Blue"));
    QTest::keyClick(field, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.titleField(), nullptr);
    EXPECT_EQ(f.shell->tab(1).songInfo().title(), QStringLiteral("Autumn Blue"));
    EXPECT_EQ(f.shell->tab(0).songInfo().title(), QString());
    EXPECT_TRUE(f.settings.settings().askTitleOnNewSong);

    // Cancelled with the box cleared: no title, and the next new song is not asked.
    f.press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(f.titleField(), nullptr);
    QTest::mouseClick(f.shown(QStringLiteral("NewSongTitleKeepAskingBox")), Qt::LeftButton);
    QTest::mouseClick(f.shown(QStringLiteral("NewSongTitleCancel")), Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.shell->tabCount(), 3) << "the new tab stays";
    EXPECT_FALSE(f.settings.settings().askTitleOnNewSong);
    f.press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.shell->tabCount(), 4);
    EXPECT_EQ(f.titleField(), nullptr);
}

TEST(ShellShortcuts, KeysThatOpenADialogWaitForNone) {
    ShownForKeys f;
    BarMutationBus& bars = f.shell->activeTab().barMutation();
    QSignalSpy posts(&bars, &RequestBus::changed);
    for (int key : {Qt::Key_H, Qt::Key_A}) {
        f.press(key, Qt::AltModifier);
        EXPECT_EQ(posts.count(), 1) << "posted for the page";
        ModalHost::of(f.shell.get())->dismissAll();
        f.settle();
        posts.clear();
    }
    // With a question open the table refuses what opens a dialog.
    f.shell->titelAbfragen(f.shell->activeTab());
    f.settle();
    ASSERT_TRUE(ModalHost::isModalOpen(f.shell.get()));
    f.shell->runIntent(ShellIntent::openHarmonyAnalysis);
    f.shell->runIntent(ShellIntent::openArrangementCheck);
    EXPECT_EQ(posts.count(), 0);
}

namespace {

// Counts the window's close requests and keeps the window open.
struct CloseWatch : QObject {
    int closes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        ++closes;
        e->ignore();
        return true;
    }
};

// The empty chord slot of the active page's first bar.
EmptySlotItem* firstEmptySlot(QGraphicsView* view) {
    EmptySlotItem* first = nullptr;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* slot = dynamic_cast<EmptySlotItem*>(item);
        if (slot && slot->isVisible() &&
            (!first || slot->scenePos().x() < first->scenePos().x() - 1 ||
             (std::abs(slot->scenePos().x() - first->scenePos().x()) <= 1 &&
              slot->scenePos().y() < first->scenePos().y())))
            first = slot;
    }
    return first;
}

// A click into the active page's first empty chord slot; its field opens a frame later.
void clickFirstEmptySlot(ShownForKeys& f) {
    auto* view = static_cast<QGraphicsView*>(f.sheet());
    EmptySlotItem* slot = firstEmptySlot(view);
    ASSERT_NE(slot, nullptr);
    const QPoint at = view->mapFromScene(slot->mapToScene(slot->shape().boundingRect().center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The open chord field of the active page that has the focus (it lives on the sheet's scene, so the
// window's focus widget is the sheet).
QLineEdit* focusedChordField(ShownForKeys& f) {
    for (QGraphicsItem* item : static_cast<QGraphicsView*>(f.sheet())->scene()->items()) {
        auto* block = dynamic_cast<ChordBlockItem*>(item);
        if (block && block->isEditing() && block->editor() && block->editor()->hasFocus())
            return block->editor();
    }
    return nullptr;
}

} // namespace

// Ctrl+Q, the key the File menu shows beside Quit, closes the window (which asks the tabs first)
// from every place that has the keyboard.
TEST(ShellShortcuts, CtrlQQuitsFromTheSheetTheChordFieldTheToolbarAndTheTabBar) {
    ShownForKeys f;
    f.shell->dateiInTabOeffnen(f.songFile(QStringLiteral("q.cvt"), QStringLiteral("Q")));
    f.settle();
    CloseWatch watch;
    f.shell->window()->installEventFilter(&watch);
    // The key goes where the window sends it: to its focus widget.
    const auto quitFrom = [&](const char* place) {
        const int before = watch.closes;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        f.settle();
        EXPECT_EQ(watch.closes, before + 1) << place;
    };
    const auto focus = [&](QWidget* w) {
        ASSERT_NE(w, nullptr);
        w->setFocus();
        f.settle();
        ASSERT_TRUE(w->hasFocus());
    };
    focus(f.sheet());
    quitFrom("the sheet");
    clickFirstEmptySlot(f);
    f.settle();
    QLineEdit* chordField = focusedChordField(f);
    ASSERT_NE(chordField, nullptr) << "the chord field has the focus";
    quitFrom("the chord field");
    EXPECT_TRUE(chordField->hasFocus()) << "the field stays open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    f.settle();
    focus(f.tempoField());
    quitFrom("the toolbar's tempo field");
    focus(f.shell->tabBar()->findChild<QWidget*>(QStringLiteral("DokumentTabKnopf")));
    quitFrom("the tab bar");
    // Plain Q, and Q with Shift or Alt besides Ctrl, are no quit key.
    focus(f.sheet());
    for (Qt::KeyboardModifiers other : {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
                                        Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)})
        QTest::keyClick(f.sheet(), Qt::Key_Q, other);
    f.settle();
    EXPECT_EQ(watch.closes, 4);
}

// A click into an empty chord slot opens its field a frame later; an M typed at once is the
// field's letter like every other key, not the chord-notes key.
TEST(ShellShortcuts, AnMTypedBeforeTheClickedChordFieldOpensIsTheFieldsLetter) {
    ShownForKeys f;
    f.shell->dateiInTabOeffnen(f.songFile(QStringLiteral("m.cvt"), QStringLiteral("M")));
    f.settle();
    f.sheet()->setFocus();
    f.settle();
    ChordNotesMode& mode = f.shell->activeTab().chordNotesMode();
    clickFirstEmptySlot(f);
    ASSERT_EQ(focusedChordField(f), nullptr) << "the field is still on its way";
    QTest::keyClicks(f.sheet(), QStringLiteral("dm"));
    EXPECT_FALSE(mode.value());
    f.settle();
    QLineEdit* field = focusedChordField(f);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("dm"));
    EXPECT_FALSE(mode.value());
    EXPECT_FALSE(f.shell->keyboard().mKeyTaken());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    f.settle();
}

TEST(ShellShortcuts, LoopAndRecordToggle) {
    ShownForKeys f;
    AudioEngine& engine = f.shell->audioEngine();
    const bool loop = engine.loopEnabled();
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(engine.loopEnabled(), !loop);
    f.press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(engine.loopEnabled(), loop);
    ASSERT_NE(f.shell->midiInput(), nullptr);
    const MidiInputMode before = f.shell->midiInput()->mode();
    f.press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_NE(f.shell->midiInput()->mode(), before);
    f.press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(f.shell->midiInput()->mode(), before);
}

namespace {

// A window with a focused view and the shell's keyboard on it, with the platform's answer scripted.
struct Keyboard {
    QWidget window;
    QWidget* focus = new QWidget(&window);
    DiatonicPeek peek;
    ChordNotesMode mode;
    std::optional<Qt::KeyboardModifiers> real = Qt::NoModifier;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(5'000'000, Qt::UTC);
    QList<int> releasesSeen;
    ShellKeyboard* keyboard;

    struct Recorder : QObject {
        QList<int>* seen;
        explicit Recorder(QList<int>* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyRelease) seen->append(static_cast<QKeyEvent*>(e)->key());
            return false;
        }
    } recorder{&releasesSeen};

    Keyboard() {
        keyboard = new ShellKeyboard(&window, ShellKeyboardHooks{.chordNotesMode = [this] { return &mode; },
                                                                 .peek = &peek,
                                                                 .realModifiers = [this] { return real; },
                                                                 .now = [this] { return now; }});
        focus->setFocusPolicy(Qt::StrongFocus);
        focus->resize(200, 200);
        window.resize(200, 200);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        focus->setFocus();
        focus->installEventFilter(&recorder);
    }
    void down(int key, Qt::KeyboardModifiers m = {}) { QTest::keyPress(focus, Qt::Key(key), m); }
    // A pointer move over the view, delivered whatever the cursor did before.
    void hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(focus->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(focus, &move);
    }
    void up(int key, Qt::KeyboardModifiers m = {}) { QTest::keyRelease(focus, Qt::Key(key), m); }
};

} // namespace

TEST(ShellKeyboard, ThePeekIsOnExactlyWhileAltAndCtrlAreBothHeld) {
    Keyboard k;
    k.down(Qt::Key_Alt);
    EXPECT_FALSE(k.peek.value());
    k.down(Qt::Key_Control, Qt::AltModifier);
    EXPECT_TRUE(k.peek.value());
    k.up(Qt::Key_Alt, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_FALSE(k.peek.value()) << "off with that key-up";
    k.up(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(k.keyboard->heldKeys().isEmpty());
}

TEST(ShellKeyboard, AStuckModifierIsLetGoOnAPressAndAfterASecondOfHover) {
    Keyboard k;
    k.down(Qt::Key_Alt);
    k.down(Qt::Key_Control, Qt::AltModifier);
    ASSERT_TRUE(k.peek.value());
    // The window missed both releases; the platform still holds Alt. A second on from any check that
    // the window's activation ran.
    k.real = Qt::AltModifier;
    k.now = k.now.addMSecs(1000);
    k.releasesSeen.clear();
    k.hover(QPoint(10, 10));
    EXPECT_EQ(k.releasesSeen, QList<int>{Qt::Key_Control}) << "the first hover checks";
    EXPECT_FALSE(k.peek.value());
    EXPECT_EQ(k.keyboard->heldKeys(), QSet<int>{Qt::Key_Alt});

    k.real = Qt::NoModifier;
    k.releasesSeen.clear();
    k.hover(QPoint(20, 20));
    EXPECT_TRUE(k.releasesSeen.isEmpty()) << "within a second hover does not check again";
    k.now = k.now.addMSecs(1000);
    k.hover(QPoint(30, 30));
    EXPECT_EQ(k.releasesSeen, QList<int>{Qt::Key_Alt});

    // A failing query leaves what is believed; a press checks at once.
    k.down(Qt::Key_Shift);
    k.real = std::nullopt;
    QTest::mousePress(k.focus, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(k.keyboard->heldKeys(), QSet<int>{Qt::Key_Shift});
    k.real = Qt::NoModifier;
    QTest::mouseRelease(k.focus, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(k.focus, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(k.keyboard->heldKeys().isEmpty());
    QTest::mouseRelease(k.focus, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(ShellKeyboard, EveryEventOfOneMPressIsSeenOnceAndTogglesOnce) {
    Keyboard k;
    auto* child = new QWidget(k.focus);
    child->setFocusPolicy(Qt::StrongFocus);
    child->setFocus();
    // The key bubbles from the child to its parent: it still counts once.
    QTest::keyPress(child, Qt::Key_M);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"), true);
    QApplication::sendEvent(child, &repeat);
    QTest::keyRelease(child, Qt::Key_M);
    EXPECT_TRUE(k.mode.value());
    EXPECT_TRUE(k.keyboard->heldKeys().isEmpty());
}

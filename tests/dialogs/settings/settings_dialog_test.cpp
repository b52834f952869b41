// The settings window: where it opens and how it is dragged, the height it may take, its keys, the
// tab bar, the reset with its question, the message after a change of the note-input scheme, and
// what a real preference store keeps across a restart.
#include "dialogs/settings/settings_fixture.h"

#include "platform/qsettings_preference_store.h"
#include "settings/app_settings_store.h"
#include "widgets/small_controls.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace cv;
using namespace cv::test;

namespace {

// A drag of the grip by `delta` in steps, as the pointer moves.
void dragGrip(SettingsDialog* dialog, QPoint delta, int steps = 3) {
    QWidget* grip = dialog->grip();
    const QPoint start = grip->rect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    // mapToGlobal(start) already contains the steps made so far, so only the difference to the
    // previous step is added. Taking differences of the rounded totals loses nothing: a delta of
    // -100 in three steps gives -33, -34 and -33.
    for (int i = 1; i <= steps; ++i) {
        // Positions are read relative to the grip, which moves with the panel: send the global point.
        const QPoint global = grip->mapToGlobal(start) + delta * i / steps - delta * (i - 1) / steps;
        QMouseEvent move(QEvent::MouseMove, grip->mapFromGlobal(QPointF(global)), QPointF(global),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
    }
    // The centre is where the press took hold, so releasing there after the last step adds no
    // movement of its own.
    QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->rect().center());
    settle();
}

} // namespace

TEST(SettingsWindow, OpensAtTheDefaultPlaceOnTheRequestedTabAndClosesInEveryWay) {
    enum class How { closeButton, enter, escape, beside };
    for (How how : {How::closeButton, How::enter, How::escape, How::beside}) {
        SettingsFixture f;
        f.open({.initialTab = 2});
        SettingsDialog* d = f.dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->tabIndex(), 2);
        // The window is 900 wide and the panel 540, which centres it at x = 180; y is fixed at
        // 150.
        EXPECT_EQ(d->pos(), QPoint((900 - 540) / 2, 150));
        EXPECT_EQ(d->width(), 540);
        // The focus is on the panel itself and not on a control, so Enter and Escape work right
        // after opening.
        EXPECT_TRUE(d->hasFocus());
        switch (how) {
        case How::closeButton:
            click(f.shown(QStringLiteral("SettingsClose")));
            break;
        case How::enter:
            QTest::keyClick(d, Qt::Key_Return);
            break;
        case How::escape:
            QTest::keyClick(d, Qt::Key_Escape);
            break;
        case How::beside:
            f.w.clickBeside(QStringLiteral("SettingsLayer"));
            break;
        }
        settle();
        EXPECT_TRUE(f.closed) << int(how);
        EXPECT_EQ(f.dialog(), nullptr);
    }
}

TEST(SettingsWindow, AClickInsideThePanelDoesNotCloseIt) {
    SettingsFixture f;
    f.open();
    // A click beside the panel closes it, so one on a label within it must not be taken for that.
    click(f.shown(QStringLiteral("SettingsTitle")));
    EXPECT_FALSE(f.closed);
    ASSERT_NE(f.dialog(), nullptr);
}

TEST(SettingsWindow, EnterInATextFieldDoesNotCloseItEnterElsewhereDoes) {
    SettingsFixture f;
    f.open();
    // The body owns the field as its parent, so it goes away with the dialog and needs no deletion
    // here.
    auto* field = new QLineEdit(f.dialog()->body());
    f.dialog()->body()->layout()->addWidget(field);
    field->show();
    field->setFocus();
    // A QLineEdit lets Return travel on to its parents after handling it, so the panel would close
    // here if it took every Enter that reaches it.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    EXPECT_FALSE(f.closed);
    f.dialog()->setFocus();
    QTest::keyClick(f.dialog(), Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    EXPECT_TRUE(f.closed);
}

TEST(SettingsWindow, TheHeightIsCappedByTheWindowAndTheBodyScrolls) {
    // The limit (0.85 × the window, within 360 .. 900), and the panel at y = 150 ends 12 px above
    // the window's bottom at the latest; in a window too low for that it keeps what it needs.
    struct Case {
        int window;
        // Empty where the window is too low for the limit; the panel is then expected at its
        // minimum size hint.
        std::optional<int> height;
    };
    // At 1200, 0.85 gives 1020 and the cap of 900 wins. At 1000 it gives 850, but 1000 - 150 - 12
    // leaves 838; in the same way 700 leaves 538 and 640 leaves 478. At 300 only 138 would remain,
    // less than the panel needs.
    const Case cases[] = {{1200, 900}, {1000, 838}, {700, 538}, {640, 478}, {300, std::nullopt}};
    for (const Case& c : cases) {
        SettingsFixture f;
        f.w.window.resize(900, c.window);
        settle();
        f.open();
        SettingsDialog* d = f.dialog();
        ASSERT_NE(d, nullptr);
        // The General tab is longer than any of these limits.
        EXPECT_EQ(d->height(), c.height.value_or(d->minimumSizeHint().height())) << c.window;
        EXPECT_TRUE(d->scrollArea()->verticalScrollBar()->maximum() > 0) << c.window;
        if (c.height) {
            // QRect's bottom() is top + height - 1, so a panel of 838 at y = 150 reports 987,
            // within the limit of 988.
            EXPECT_LE(d->geometry().bottom(), c.window - 12) << c.window;
        }
    }
}

TEST(SettingsWindow, AStoredPositionOutsideTheWindowIsShownClampedAndStaysStored) {
    AppSettings start = englishSettings();
    start.settingsDialogPosX = 2000;
    start.settingsDialogPosY = -40;
    SettingsFixture f(start);
    f.open();
    // On the right 60 px of the panel stay in view, hence x = 840, and the negative y becomes 0.
    EXPECT_EQ(f.dialog()->pos(), QPoint(900 - 60, 0));
    // Clamping is for display only; opening the window must not write the clamped place over the
    // stored one.
    EXPECT_EQ(f.controller.settings().settingsDialogPosX, 2000);
    EXPECT_EQ(f.controller.settings().settingsDialogPosY, -40);
}

TEST(SettingsWindow, TheFirstDragMovesFromWhereThePanelIsShownByExactlyThePointerMovement) {
    AppSettings start = englishSettings();
    start.settingsDialogPosX = 100;
    start.settingsDialogPosY = 80;
    SettingsFixture f(start);
    f.open();
    SettingsDialog* d = f.dialog();
    ASSERT_EQ(d->pos(), QPoint(100, 80));
    dragGrip(d, QPoint(30, 21));
    // The drag starts from the shown place: 100 + 30 and 80 + 21. A start from the default place
    // at (180, 150) would make the panel jump.
    EXPECT_EQ(d->pos(), QPoint(130, 101));
    EXPECT_FALSE(d->isDragging());
    EXPECT_EQ(f.stored(QStringLiteral("cv.settingsDialogPosX")).toDouble(), 130);
    EXPECT_EQ(f.stored(QStringLiteral("cv.settingsDialogPosY")).toDouble(), 101);
    // A drag beyond the window stops at its edge.
    dragGrip(d, QPoint(5000, 0));
    // 130 + 5000 lies far outside, so x stops at 900 - 60 = 840, while y keeps the 101 of the
    // first drag.
    EXPECT_EQ(d->pos(), QPoint(840, 101));
}

TEST(SettingsWindow, APressOnTheGripWithoutMovementStoresNothing) {
    SettingsFixture f;
    f.open();
    QTest::mouseClick(f.dialog()->grip(), Qt::LeftButton);
    settle();
    // An empty position stands for the default place. Storing one on a mere press would pin the
    // panel there although nobody moved it.
    EXPECT_FALSE(f.controller.settings().settingsDialogPosX.has_value());
    EXPECT_FALSE(f.stored(QStringLiteral("cv.settingsDialogPosX")).isValid());
}

TEST(SettingsWindow, TheTabBarSwitchesTheBody) {
    SettingsFixture f;
    f.open();
    const QString bodies[] = {QStringLiteral("GeneralTab"), QStringLiteral("PrintTab"),
                              QStringLiteral("AppearanceTab"), QStringLiteral("AudioTab")};
    // Each index differs from the one before, and tab 0 comes last, so every click has to bring a
    // real change.
    for (int i : {3, 1, 2, 0}) {
        click(f.shown(QStringLiteral("SettingsTab%1").arg(i)));
        EXPECT_EQ(f.dialog()->tabIndex(), i);
        EXPECT_NE(f.dialog()->body()->findChild<QWidget*>(bodies[i]), nullptr) << i;
        // All four buttons are looked at, so a tab that stays selected after the switch is noticed
        // too.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(f.shown<SettingsHoverButton>(QStringLiteral("SettingsTab%1").arg(j))->isSelected(),
                      i == j);
    }
    // No tab has the index 7: the body is then left empty, not filled with the nearest tab.
    f.dialog()->setTabIndex(7);
    settle();
    EXPECT_EQ(f.dialog()->body()->findChildren<QWidget*>().size(), 0);
}

TEST(SettingsWindow, ResetAnsweredWithCancelChangesNothing) {
    AppSettings start = englishSettings();
    // Differs from the factory scheme, so a reset carried out in spite of Cancel would show in the
    // comparison below.
    start.noteInputScheme = NoteInputScheme::dorico;
    SettingsFixture f(start);
    f.open();
    click(f.shown(QStringLiteral("SettingsReset")));
    // A click beside the question does not answer it.
    f.w.clickBeside(QStringLiteral("CompactQuestion"));
    ASSERT_NE(f.w.find(QStringLiteral("CompactQuestion")), nullptr);
    // Button 0 cancels and button 1 confirms.
    click(f.w.find(QStringLiteral("CompactQuestionButton0")));
    EXPECT_EQ(f.controller.settings(), start);
    EXPECT_EQ(f.shown<QLabel>(QStringLiteral("SettingsTitle"))->text(), QStringLiteral("Settings"));
}

TEST(SettingsWindow, ResetConfirmedRedrawsInGermanAtOnceAndNamesTheSchemeAfterClosing) {
    AppSettings start = englishSettings();
    start.noteInputScheme = NoteInputScheme::dorico;
    // A stored place but no drag: after the reset this position must give way to the default,
    // unlike one dragged to in the same opening.
    start.settingsDialogPosX = 50;
    start.settingsDialogPosY = 60;
    SettingsFixture f(start);
    f.open();
    ASSERT_EQ(f.dialog()->pos(), QPoint(50, 60));
    click(f.shown(QStringLiteral("SettingsReset")));
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("CompactQuestionText"))->text(),
              QStringLiteral("Reset all settings to factory defaults?"));
    click(f.w.find(QStringLiteral("CompactQuestionButton1")));
    // The factory language is German, so one click changes both the settings and the texts of the
    // window, which stays open.
    EXPECT_EQ(f.controller.settings().language, AppLanguage::de);
    EXPECT_FALSE(f.controller.settings().languagePrompted);
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_EQ(f.shown<QLabel>(QStringLiteral("SettingsTitle"))->text(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(f.shown<SettingsHoverButton>(QStringLiteral("SettingsTab0"))->text(),
              QStringLiteral("Allgemein"));
    // Nothing was dragged in this opening: the panel goes to the default place.
    EXPECT_EQ(f.dialog()->pos(), QPoint(180, 150));
    click(f.shown(QStringLiteral("SettingsClose")));
    ASSERT_TRUE(f.status.message().has_value());
    // Both the sentence and the scheme's name follow the settings as they are after the reset, not
    // those the window was opened with.
    EXPECT_EQ(*f.status.message(), QStringLiteral("Shortcuts sind jetzt eingestellt auf: Corvantis"));
}

TEST(SettingsWindow, ResetKeepsAPositionDraggedToInThisOpening) {
    SettingsFixture f;
    f.open();
    // From the default (180, 150) this leads to (80, 190), so going back to the default place
    // would be noticed.
    dragGrip(f.dialog(), QPoint(-100, 40));
    const QPoint dragged = f.dialog()->pos();
    click(f.shown(QStringLiteral("SettingsReset")));
    click(f.w.find(QStringLiteral("CompactQuestionButton1")));
    EXPECT_EQ(f.dialog()->pos(), dragged);
}

TEST(SettingsWindow, AChangedSchemeIsNamedForSevenSecondsAfterClosing) {
    SettingsFixture f;
    f.open();
    // Picks a scheme other than the one the window was opened with.
    f.choose(QStringLiteral("noteInputScheme"), 2);
    EXPECT_FALSE(f.status.message().has_value()); // only after closing
    click(f.shown(QStringLiteral("SettingsClose")));
    ASSERT_TRUE(f.status.message().has_value());
    EXPECT_EQ(*f.status.message(), QStringLiteral("Shortcuts are now set to: Dorico"));
    EXPECT_EQ(f.status.duration(), std::chrono::seconds(7));
}

TEST(SettingsWindow, ASchemeChangedAndChangedBackGivesNoMessage) {
    SettingsFixture f;
    f.open();
    f.choose(QStringLiteral("noteInputScheme"), 1);
    // Entry 0 is the scheme at opening. What counts is the difference between opening and closing,
    // not how often the choice changed.
    f.choose(QStringLiteral("noteInputScheme"), 0);
    click(f.shown(QStringLiteral("SettingsClose")));
    // Makes sure that the message is missing after a real close, not because the window is still
    // open.
    EXPECT_TRUE(f.closed);
    EXPECT_FALSE(f.status.message().has_value());
}

TEST(SettingsWindow, AControlKeepsTheFocusAndTheBodyItsScrollAcrossARebuild) {
    SettingsFixture f;
    // A low window gives the body something to scroll; otherwise the maximum would be 0 and the
    // scroll check would prove nothing.
    f.w.window.resize(900, 500);
    settle();
    f.open();
    QScrollBar* bar = f.dialog()->scrollArea()->verticalScrollBar();
    const int bottom = bar->maximum();
    ASSERT_GT(bottom, 0);
    bar->setValue(bottom);
    // Taken before the change, because choosing an entry rebuilds the body and puts a new
    // drop-down in this one's place.
    QComboBox* backup = f.control<QComboBox>(QStringLiteral("backupMinutes"));
    backup->setFocus();
    f.choose(QStringLiteral("backupMinutes"), 2);
    EXPECT_EQ(f.controller.settings().zwischenspeicherMinuten, 5);
    // Without a rebuild, the checks of scroll and focus below would pass without having tested
    // anything.
    EXPECT_GE(f.dialog()->rebuildCount(), 1);
    EXPECT_EQ(f.dialog()->scrollArea()->verticalScrollBar()->value(), bottom);
    QComboBox* again = f.control<QComboBox>(QStringLiteral("backupMinutes"));
    // The old pointer is only compared from here on; the widget behind it may already be deleted.
    ASSERT_NE(again, backup);
    EXPECT_TRUE(again->hasFocus());
    EXPECT_EQ(again->currentText(), QStringLiteral("5 minutes"));
}

TEST(SettingsWindow, ARealStoreKeepsLanguageSchemeAndDraggedPositionAcrossARestart) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // The inner block ends the fixture and then the store before the file is opened again. The
        // store is declared first because the fixture keeps a reference to it.
        QSettingsPreferenceStore store(ini);
        SettingsFixture f(AppSettingsStore::load(store), &store);
        f.open();
        click(f.control(QStringLiteral("language_English")));
        f.choose(QStringLiteral("noteInputScheme"), 1);
        dragGrip(f.dialog(), QPoint(-40, 25));
        // 180 - 40 and 150 + 25, counted from the default place.
        EXPECT_EQ(f.dialog()->pos(), QPoint(140, 175));
        click(f.shown(QStringLiteral("SettingsClose")));
        // The order matters: the flush hands the controller's waiting values to the store, and
        // only then can sync write them to the file.
        f.controller.flushPendingWrite();
        store.sync();
    }
    QSettingsPreferenceStore reopened(ini);
    const AppSettings loaded = AppSettingsStore::load(reopened);
    EXPECT_EQ(loaded.language, AppLanguage::en);
    EXPECT_EQ(loaded.noteInputScheme, NoteInputScheme::museScore);
    EXPECT_EQ(loaded.settingsDialogPosX, 140);
    EXPECT_EQ(loaded.settingsDialogPosY, 175);
    // Opens a second window on the loaded settings, to show that the values are not only read back
    // but also used.
    SettingsFixture again(loaded, &reopened);
    again.open();
    EXPECT_EQ(again.dialog()->pos(), QPoint(140, 175));
    EXPECT_EQ(again.shown<QLabel>(QStringLiteral("SettingsTitle"))->text(), QStringLiteral("Settings"));
}

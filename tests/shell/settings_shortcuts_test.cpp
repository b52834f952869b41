// The settings window and the reverb panel opened from the shell: Ctrl+, and Alt+R, and the MIDI
// flyout's footer, which opens the window on its Audio tab. A reverb step reaches no page build.
#include "dialogs/reverb_dialog.h"
#include "dialogs/settings/settings_dialog.h"
#include "shell/top_toolbar.h"
#include "shell_fixture.h"
#include "widgets/popup_rows.h"

#include <QLabel>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// The base for these tests: a shell that is shown, active and settled, so shortcuts arrive as they
// do for a user and dialogs can be looked up by object name.
struct ShownShell : ShellFixture {
    ShownShell() {
        shell->resize(1200, 800);
        shell->show();
        shell->activateWindow();
        // A constructor cannot hold an ASSERT, which returns from its function, so a window that
        // stays inactive is reported here and the test runs on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        settle();
    }
    // Searches the whole tree below the shell and skips hidden widgets, since a closed dialog may
    // still exist there. Null therefore means that nothing of that name is open, which the tests
    // use to prove a dialog has closed.
    template <class W = QWidget> W* shown(const QString& name) const {
        for (W* w : shell->findChildren<W*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    void key(int key, Qt::KeyboardModifiers modifiers) {
        // With no focused widget the key goes to the shell itself, so the call has a target in
        // either case.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shell.get(), Qt::Key(key),
                        modifiers);
        settle();
    }
};

} // namespace

TEST(SettingsShortcuts, CtrlCommaOpensTheWindowWithTheActiveTabsPrintLookAndTheMidiInput) {
    ShownShell f;
    f.key(Qt::Key_Comma, Qt::ControlModifier);
    auto* dialog = f.shown<SettingsDialog>(QStringLiteral("SettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->tabIndex(), 0);
    dialog->setTabIndex(1);
    f.settle();
    EXPECT_NE(dialog->body()->findChild<QWidget*>(QStringLiteral("rowPrintVariant")), nullptr);
    // This machine offers no MIDI system: the Audio tab says so instead of showing an empty list.
    dialog->setTabIndex(3);
    f.settle();
    auto* line = dialog->body()->findChild<QLabel*>(QStringLiteral("midiUnavailable"));
    // Holds on machines with and without MIDI: the line must be there exactly when the input
    // reports itself unavailable.
    ASSERT_EQ(line != nullptr, !f.shell->midiInput()->isAvailable());
    f.key(Qt::Key_Escape, {});
    EXPECT_EQ(f.shown(QStringLiteral("SettingsDialog")), nullptr);
}

TEST(SettingsShortcuts, AltROpensTheReverbPanelAndAStepReachesNoPageBuild) {
    ShownShell f;
    f.key(Qt::Key_R, Qt::AltModifier);
    QWidget* panel = f.shown(QStringLiteral("ReverbDialog"));
    ASSERT_NE(panel, nullptr);
    // Taken once the panel is open, so a build caused by opening it is not counted against the
    // switch and the slider.
    const int builds = f.page(0).buildCount();
    QTest::mouseClick(f.shown(QStringLiteral("ReverbSwitch")), Qt::LeftButton);
    auto* slider = f.shown<ReverbSlider>(QStringLiteral("ReverbMix"));
    // A click halfway along should give a mix of 0.5. The tolerance covers the whole-pixel
    // division: for a width of 201, x is 100 and 100 / 201 is about 0.498.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 12));
    f.settle();
    EXPECT_TRUE(f.settings.settings().reverbOn);
    EXPECT_NEAR(f.settings.settings().reverbMix, 0.5, 0.01);
    EXPECT_EQ(f.page(0).buildCount(), builds);
    f.key(Qt::Key_Return, {});
    EXPECT_EQ(f.shown(QStringLiteral("ReverbDialog")), nullptr);
}

TEST(SettingsShortcuts, TheMidiFlyoutFooterOpensTheAudioTab) {
    ShownShell f;
    QTest::mouseClick(f.shell->topToolbar()->midiModeButton(), Qt::LeftButton);
    f.settle();
    popup::MenuRow* footer = nullptr;
    // The row is found by its German label, so this depends on the language the fixture starts
    // with. If several visible rows matched, the last would win; if none does, the assertion below
    // ends the test before the click.
    for (auto* row : f.shell->findChildren<popup::MenuRow*>())
        if (row->isVisible() && row->item().label == QStringLiteral("MIDI-Gerät wählen …")) footer = row;
    ASSERT_NE(footer, nullptr);
    QTest::mouseClick(footer, Qt::LeftButton, {}, footer->rect().center());
    f.settle();
    auto* dialog = f.shown<SettingsDialog>(QStringLiteral("SettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    // Index 3 is the tab on which the first test looks for the MIDI line.
    EXPECT_EQ(dialog->tabIndex(), 3);
}

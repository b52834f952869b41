// The shell's key decisions: its shortcut table with exact modifiers, the chord-notes key M and its
// Escape, and the throttle of the stuck-key check.
#include "shell/shell_keys.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kAlt = Qt::AltModifier;

} // namespace

// Asks the table directly, without a window. An empty intent means the table leaves the key alone,
// so the rows with one extra modifier prove that a near match is not taken for the shortcut.
TEST(ShellKeys, TheTableMatchesOnlyWithExactlyItsModifiers) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<ShellIntent> intent;
    };
    // Ctrl+Shift+Tab is listed under two key codes because Qt can report Tab with Shift as
    // Backtab; both must step back. Plain M has no intent here, as ChordNotesKey decides about it.
    const Case cases[] = {
        {Qt::Key_Comma, kCtrl, ShellIntent::openSettings},
        {Qt::Key_N, kCtrl, ShellIntent::newSong},
        {Qt::Key_N, kCtrl | kShift, std::nullopt},
        {Qt::Key_O, kCtrl, ShellIntent::openSong},
        {Qt::Key_S, kCtrl, ShellIntent::saveSong},
        {Qt::Key_S, kCtrl | kShift, ShellIntent::saveSongAs},
        {Qt::Key_S, kAlt, ShellIntent::openShortcuts},
        {Qt::Key_S, kCtrl | kAlt, std::nullopt},
        {Qt::Key_Space, Qt::NoModifier, ShellIntent::togglePlay},
        {Qt::Key_Space, kShift, std::nullopt},
        {Qt::Key_R, kCtrl, ShellIntent::toggleRecord},
        {Qt::Key_R, kAlt, ShellIntent::openReverb},
        {Qt::Key_L, kCtrl, ShellIntent::toggleLoop},
        {Qt::Key_Tab, kCtrl, ShellIntent::naechsterTab},
        {Qt::Key_Tab, kCtrl | kShift, ShellIntent::vorigerTab},
        {Qt::Key_Backtab, kCtrl | kShift, ShellIntent::vorigerTab},
        {Qt::Key_Tab, Qt::NoModifier, std::nullopt},
        {Qt::Key_Tab, Qt::MetaModifier, std::nullopt},
        {Qt::Key_W, kCtrl, ShellIntent::tabSchliessen},
        {Qt::Key_H, kAlt, ShellIntent::openHarmonyAnalysis},
        {Qt::Key_A, kAlt, ShellIntent::openArrangementCheck},
        {Qt::Key_A, kAlt | kShift, std::nullopt},
        {Qt::Key_M, Qt::NoModifier, std::nullopt},
        // The keypad flag is not a modifier of the table.
        {Qt::Key_N, kCtrl | Qt::KeypadModifier, ShellIntent::newSong},
    };
    for (const Case& c : cases) {
        // A failing row is named by key and modifiers in one number: Ctrl+N shows as 67108942,
        // which is 0x04000000 for Ctrl plus 0x4E for N.
        SCOPED_TRACE(QKeyCombination(c.modifiers, Qt::Key(c.key)).toCombined());
        EXPECT_EQ(shellIntentFor(c.key, c.modifiers), c.intent);
    }
    // The reverse lookup, from an intent to its keys, has to agree with the row for Ctrl+Shift+S
    // above.
    EXPECT_EQ(shellKeysOf(ShellIntent::saveSongAs), QKeyCombination(kCtrl | kShift, Qt::Key_S));
    EXPECT_TRUE(opensDialog(ShellIntent::openHarmonyAnalysis));
    EXPECT_FALSE(opensDialog(ShellIntent::newSong));
}

// A press is followed through down, repeat and up. The answer given on the key-down decides the
// rest: a taken press stays handled to its end, and one left alone stays unhandled, so no other
// receiver sees half a press.
TEST(ShellKeys, OnlyAPlainMOutsideTextInputsTogglesAndItsWholePressGetsOneAnswer) {
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        bool textInput;
        bool toggles;
    };
    const Case cases[] = {
        {"plain M on the sheet", Qt::NoModifier, false, true},
        {"M in a text field", Qt::NoModifier, true, false},
        {"Shift-M", kShift, false, false},
        {"Ctrl-M", kCtrl, false, false},
        {"Alt-M", kAlt, false, false},
        {"Meta-M", Qt::MetaModifier, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, because it remembers a taken press and would carry that into
        // the next row.
        ChordNotesKey keys;
        // The last argument says whether the mode is on. It is false for the key-down and true
        // afterwards, as if the toggle had taken effect.
        const auto down = keys.handle(KeyPhase::down, Qt::Key_M, c.modifiers, c.textInput, false);
        EXPECT_EQ(down.toggle, c.toggles);
        EXPECT_EQ(down.handled, c.toggles);
        EXPECT_EQ(keys.handle(KeyPhase::repeat, Qt::Key_M, c.modifiers, c.textInput, true).handled,
                  c.toggles);
        const auto up = keys.handle(KeyPhase::up, Qt::Key_M, c.modifiers, c.textInput, true);
        EXPECT_EQ(up.handled, c.toggles);
        EXPECT_FALSE(up.toggle) << "repeats and the key-up never toggle";
    }
    // A taken press is forgotten by the next one that is not taken.
    ChordNotesKey keys;
    // No key-up comes between the two presses, as when a release gets lost. The Shift-M must clear
    // the remembered press, or its own key-up would be reported as handled.
    keys.handle(KeyPhase::down, Qt::Key_M, Qt::NoModifier, false, false);
    EXPECT_TRUE(keys.mKeyTaken());
    keys.handle(KeyPhase::down, Qt::Key_M, kShift, false, true);
    EXPECT_FALSE(keys.handle(KeyPhase::up, Qt::Key_M, kShift, false, true).handled);
}

// Escape is handled only when there is a mode to end, so with the mode off it remains free for
// others. The X shows that the mode being on does not make other keys handled.
TEST(ShellKeys, EscapeSwitchesTheModeOffOnlyOnItsKeyDownWhileOn) {
    ChordNotesKey keys;
    const auto on = keys.handle(KeyPhase::down, Qt::Key_Escape, Qt::NoModifier, false, true);
    EXPECT_TRUE(on.handled);
    EXPECT_TRUE(on.switchOff);
    EXPECT_FALSE(keys.handle(KeyPhase::down, Qt::Key_Escape, Qt::NoModifier, false, false).handled);
    EXPECT_FALSE(keys.handle(KeyPhase::up, Qt::Key_Escape, Qt::NoModifier, false, true).switchOff);
    EXPECT_FALSE(keys.handle(KeyPhase::down, Qt::Key_X, Qt::NoModifier, false, true).handled);
}

// Every check that runs starts a new second, including one forced by a press. The forced check at
// 999 ms makes 1998 ms too early, being 999 ms later, and 1999 ms just late enough. Counted from
// the first check, 1998 ms would already have passed.
TEST(ShellKeys, TheThrottledCheckRunsAtMostOnceASecond) {
    KeyStateThrottle throttle;
    // The times are made up, so the test never waits. The first call runs at whatever time it is
    // given, as there is no earlier check to measure from.
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    EXPECT_TRUE(throttle.shouldRun(t0, true));
    EXPECT_FALSE(throttle.shouldRun(t0.addMSecs(999), true));
    EXPECT_TRUE(throttle.shouldRun(t0.addMSecs(999), false)) << "a press always checks";
    EXPECT_FALSE(throttle.shouldRun(t0.addMSecs(1998), true));
    EXPECT_TRUE(throttle.shouldRun(t0.addMSecs(1999), true));
}

/*
 * Checks, row by row, which keys and held modifiers an activator accepts, and what the plain
 * modifier queries report. An activator wants exactly its own modifiers, so one extra flag turns a
 * match into a miss. The queries are looser: isCmdPressed stays true when Alt is held as well.
 */
#include "buses/platform_keys.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(PlatformKeys, CmdKeyNeedsCommandAndExactlyTheAskedShift) {
    // Qt reports the Command key on macOS as ControlModifier and the Control key there as
    // MetaModifier, so this one value serves every platform.
    const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
    struct Case {
        CmdKey activator;
        int key;
        Qt::KeyboardModifiers held;
        bool matches;
    };
    // Qt marks keys of the number pad with KeypadModifier. Plain and keypad activators exclude
    // each other, so a shortcut meant for both plus keys needs two activators.
    const Case cases[] = {
        {cmdKey(Qt::Key_S), Qt::Key_S, cmd, true},
        {cmdKey(Qt::Key_S), Qt::Key_S, cmd | Qt::ShiftModifier, false},
        {cmdKey(Qt::Key_S, true), Qt::Key_S, cmd | Qt::ShiftModifier, true},
        {cmdKey(Qt::Key_S, true), Qt::Key_S, cmd, false},
        {cmdKey(Qt::Key_S), Qt::Key_S, Qt::NoModifier, false},
        {cmdKey(Qt::Key_S), Qt::Key_S, cmd | Qt::AltModifier, false},
        {cmdKey(Qt::Key_S), Qt::Key_S, cmd | Qt::MetaModifier, false},
        {cmdKey(Qt::Key_S), Qt::Key_Z, cmd, false},
        {cmdKeypadKey(Qt::Key_Plus), Qt::Key_Plus, cmd | Qt::KeypadModifier, true},
        {cmdKeypadKey(Qt::Key_Plus), Qt::Key_Plus, cmd, false},
        {cmdKey(Qt::Key_Minus), Qt::Key_Minus, cmd | Qt::KeypadModifier, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.activator.matches(c.key, c.held), c.matches)
            << QKeyCombination(c.held, Qt::Key(c.key)).toCombined();
    }
    EXPECT_EQ(cmdKey(Qt::Key_Z, true).combination(),
              QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z));
}

TEST(PlatformKeys, ControlKeysTakeCtrlOffMacOs) {
    // Meta is the desktop's key here; the keys given with Control take Ctrl, as users expect.
    const Qt::KeyboardModifiers control = kControlKeyModifier;
    // Whichever of Ctrl and Meta is not the control key on this platform, so the table below holds
    // on macOS too.
    const Qt::KeyboardModifiers other =
        kControlKeyModifier == Qt::ControlModifier ? Qt::MetaModifier : Qt::ControlModifier;
#ifndef Q_OS_MACOS
    EXPECT_EQ(kControlKeyModifier, Qt::ControlModifier);
#endif
    struct Case {
        CmdKey activator;
        int key;
        Qt::KeyboardModifiers held;
        bool matches;
    };
    // Qt delivers Shift+Tab as Key_Backtab with Shift still held. The backward shortcut therefore
    // needs both the other key and the shift argument, and Control+Shift with plain Key_Tab
    // matches nothing.
    const Case cases[] = {
        {controlKey(Qt::Key_Tab), Qt::Key_Tab, control, true},
        {controlKey(Qt::Key_Tab), Qt::Key_Tab, other, false},
        {controlKey(Qt::Key_Tab), Qt::Key_Tab, control | other, false},
        {controlKey(Qt::Key_Tab), Qt::Key_Tab, control | Qt::ShiftModifier, false},
        {controlKey(Qt::Key_Backtab, true), Qt::Key_Backtab, control | Qt::ShiftModifier, true},
        {controlKey(Qt::Key_A), Qt::Key_A, control, true},
        {controlKey(Qt::Key_A), Qt::Key_A, control | Qt::AltModifier, false},
        {controlKey(Qt::Key_A), Qt::Key_A, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.activator.matches(c.key, c.held), c.matches)
            << QKeyCombination(c.held, Qt::Key(c.key)).toCombined();
    }
    EXPECT_EQ(controlKey(Qt::Key_Backtab, true).combination(),
              QKeyCombination(kControlKeyModifier | Qt::ShiftModifier, Qt::Key_Backtab));
}

TEST(PlatformKeys, HeldModifierQueries) {
    struct Case {
        Qt::KeyboardModifiers held;
        bool cmd;
        bool peek;
        bool wheelZoom;
    };
    // Alt with Ctrl answers true to both cmd and peek, so a caller that treats them differently
    // cannot decide on isCmdPressed alone.
    const Case cases[] = {
        {Qt::NoModifier, false, false, false},   {Qt::ControlModifier, true, false, false},
        {Qt::AltModifier, false, false, false},  {Qt::AltModifier | Qt::ControlModifier, true, true, false},
        {Qt::ShiftModifier, false, false, true}, {Qt::MetaModifier, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCmdPressed(c.held), c.cmd) << c.held.toInt();
        EXPECT_EQ(isDiatonicPeekPressed(c.held), c.peek) << c.held.toInt();
        EXPECT_EQ(isWheelZoomPressed(c.held), c.wheelZoom) << c.held.toInt();
    }
}

#include "buses/platform_keys.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(PlatformKeys, CmdKeyNeedsCommandAndExactlyTheAskedShift) {
    const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
    struct Case {
        CmdKey activator;
        int key;
        Qt::KeyboardModifiers held;
        bool matches;
    };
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

TEST(PlatformKeys, HeldModifierQueries) {
    struct Case {
        Qt::KeyboardModifiers held;
        bool cmd;
        bool peek;
        bool wheelZoom;
    };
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

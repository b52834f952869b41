// The bounds of the sheet's small steppers: time-signature parts, repeat counts and volta passes.
#include "sheet/interaction/sheet_steps.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(SheetSteps, DenominatorStepsRunThroughPowersOfTwoAndStopAtBothEnds) {
    struct Case {
        int from, up, down;
    };
    // 12 and 24 are no power of two (a file may hold them): up never passes 16.
    for (const Case c : {Case{1, 2, 1}, Case{2, 4, 1}, Case{4, 8, 2}, Case{8, 16, 4}, Case{16, 16, 8},
                         Case{12, 16, 6}, Case{24, 16, 12}, Case{0, 1, 1}, Case{-3, 1, 1}, Case{3, 6, 1}}) {
        EXPECT_EQ(timeSigDenominatorUp(c.from), c.up) << c.from;
        EXPECT_EQ(timeSigDenominatorDown(c.from), c.down) << c.from;
    }
}

TEST(SheetSteps, NumeratorRepeatCountAndPassesStayInTheirBounds) {
    EXPECT_EQ(clampTimeSigNumerator(33), 32);
    EXPECT_EQ(clampTimeSigNumerator(0), 1);
    EXPECT_EQ(clampTimeSigNumerator(7), 7);
    EXPECT_EQ(clampRepeatCount(100), 99);
    EXPECT_EQ(clampRepeatCount(1), 2);
    EXPECT_EQ(clampVoltaPasses(9), 8);
    EXPECT_EQ(clampVoltaPasses(0), 1);
}

TEST(SheetSteps, SteppersStartFromTheStoredValueOnlyWhenItMeansSomething) {
    EXPECT_EQ(repeatCountStart(1), 2);
    EXPECT_EQ(repeatCountStart(-4), 2);
    EXPECT_EQ(repeatCountStart(5), 5);
    EXPECT_EQ(voltaPassesStart(0), 1);
    EXPECT_EQ(voltaPassesStart(3), 3);
}

TEST(SheetSteps, VoltaLabelNamesThePassesOfTheFirstEnding) {
    EXPECT_EQ(voltaPassesLabel(1), QStringLiteral("1."));
    EXPECT_EQ(voltaPassesLabel(3), QStringLiteral("1.\u20133."));
}

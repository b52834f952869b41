// The rules of bar indices and repeat barlines that every layer asks.
#include "model/bar_rules.h"

#include "song_builders.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cv;
using namespace cv::test;

TEST(BarRules, AnIndexNamesABarOnlyInsideTheList) {
    const QList<BarPtr> bars = plainBars(3);
    // The index is 64 bits wide so that the last row reaches validBar whole. Cut to 32 bits, 1 <<
    // 40 would become 0, a valid index in a list of three bars.
    const struct {
        qint64 index;
        bool valid;
    } rows[] = {{-1, false},
                {0, true},
                {2, true},
                {3, false},
                {std::numeric_limits<int>::min(), false},
                {std::numeric_limits<int>::max(), false},
                {qint64(1) << 40, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(validBar(bars, r.index), r.valid) << r.index;
        EXPECT_EQ(validBar(*songOf(bars), r.index), r.valid) << r.index;
    }
    EXPECT_FALSE(validBar(QList<BarPtr>{}, 0));
}

TEST(BarRules, WhichBarlinesOpenAndCloseARepeat) {
    const struct {
        Barline line;
        bool opens;
        bool closes;
    } rows[] = {
        {Barline::normal, false, false},        {Barline::finalThin, false, false},
        {Barline::doubleBarline, false, false}, {Barline::finalDouble, false, false},
        {Barline::repeatStart, true, false},    {Barline::repeatEnd, false, true},
        {Barline::repeatBoth, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(enumName(r.line).toStdString());
        EXPECT_EQ(opensRepeat(r.line), r.opens);
        // The overload for an optional barline must agree with the plain one on each row. An empty
        // optional, checked below the loop, opens nothing.
        EXPECT_EQ(opensRepeat(std::optional<Barline>(r.line)), r.opens);
        EXPECT_EQ(closesRepeat(r.line), r.closes);
    }
    EXPECT_FALSE(opensRepeat(std::optional<Barline>()));
}

TEST(BarRules, ARepeatedPassageBeginsAtALeadingRepeatOrAfterABarlineThatOpensOne) {
    const QList<BarPtr> bars = barsWith(6, {{0, {.leadingRepeat = true}},
                                            {1, {.endBarline = Barline::repeatStart}},
                                            {3, {.endBarline = Barline::repeatBoth}},
                                            {4, {.endBarline = Barline::repeatEnd}}});
    // Bar 0 starts a repeat through its own leading sign. Bars 2 and 4 start one because the bar
    // before each ends in a barline that opens a repeat, repeatStart on bar 1 and repeatBoth on
    // bar 3. Bar 5 follows repeatEnd, which only closes, so it stays false.
    const QList<bool> expected{true, false, true, false, true, false};
    for (int bar = 0; bar < 6; ++bar)
        EXPECT_EQ(repeatStartsAt(bars, bar), expected[bar]) << bar;
    EXPECT_FALSE(repeatStartsAt(bars, -1));
    EXPECT_FALSE(repeatStartsAt(bars, 6)) << "no bar after the last barline";
}

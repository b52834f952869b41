// Where the settings window stands and how tall it may grow, for windows of every size.
#include "dialogs/settings/settings_window_geometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cv;

TEST(SettingsWindowGeometry, TheHeightLimitFollowsTheWindowWithinItsRange) {
    const struct {
        double window;
        double limit;
    } cases[] = {{1000, 850}, {300, 360}, {1200, 900}, {423.5, 360}, {500, 425}, {1058.9, 900}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(settingsPanelMaxHeight(c.window), c.limit) << c.window;
}

TEST(SettingsWindowGeometry, ThePanelEndsAboveTheWindowsBottomWhereItsLimitWouldReachBelow) {
    struct Case {
        double window;
        double top;
        double height;
    };
    const Case cases[] = {
        {640, 150, 478},  // the smallest main window: 0.85 × 640 = 544 would end 54 px below it
        {800, 150, 638},  // 680 would end 30 px below
        {1200, 150, 900}, // room enough: the limit itself
        {1000, 0, 850},
        {640, 580, 48}, // dragged low: what the panel needs at the least is its own business
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(settingsPanelHeightAt(c.window, c.top), c.height) << c.window << " " << c.top;
}

TEST(SettingsWindowGeometry, PositionsAreResolvedAndClampedByTheirSource) {
    const QSizeF window(1000, 700);
    const struct {
        std::optional<QPointF> dragged;
        std::optional<double> x, y;
        QSizeF window;
        QPointF expected;
    } cases[] = {
        // Nothing stored: centred at y 150, not clamped, also when the window is narrower than the panel.
        {{}, {}, {}, window, {230, 150}},
        {{}, {}, {}, {400, 300}, {-70, 150}},
        // Only one coordinate stored counts as none.
        {{}, 40.0, {}, window, {230, 150}},
        // A stored point inside, and outside on every side.
        {{}, 100.0, 80.0, window, {100, 80}},
        {{}, -900.0, -50.0, window, {-480, 0}},
        {{}, 5000.0, 5000.0, window, {940, 640}},
        // A point dragged to in this opening wins over the stored one and is clamped the same way.
        {QPointF(300, 200), 100.0, 80.0, window, {300, 200}},
        {QPointF(2000, -3), 100.0, 80.0, window, {940, 0}},
        // A store holding no number gives the default place.
        {{}, std::numeric_limits<double>::quiet_NaN(), 10.0, window, {230, 150}},
    };
    for (const auto& c : cases) {
        const QPointF at = resolveSettingsPanelPosition(c.dragged, c.x, c.y, c.window);
        EXPECT_DOUBLE_EQ(at.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(at.y(), c.expected.y());
    }
}

TEST(SettingsWindowGeometry, AWindowLowerThanSixtyPixelsLeavesYAlone) {
    // Height − 60 lies below 0: no range to keep y in; x still has one.
    const QPointF at = clampSettingsPanelPosition({-700, 25}, {10, 20});
    EXPECT_DOUBLE_EQ(at.x(), -480);
    EXPECT_DOUBLE_EQ(at.y(), 25);
}

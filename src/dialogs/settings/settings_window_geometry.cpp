/*
 * Works out the height and position of the settings panel from plain numbers, without state; all
 * bounds go through one clamp that leaves a value alone when its range is empty.
 */
#include "dialogs/settings/settings_window_geometry.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Never std::clamp with bounds the wrong way round; such a range leaves the value alone.
double clampTo(double v, double lo, double hi) {
    if (lo > hi) return v;
    return std::min(std::max(v, lo), hi);
}

} // namespace

double settingsPanelMaxHeight(double windowHeight) {
    // A height of 1000 gives 850; 400 gives 340, raised to 360; 1200 gives 1020, lowered to 900.
    return clampTo(0.85 * windowHeight, 360, 900);
}

double settingsPanelHeightAt(double windowHeight, double top) {
    constexpr double kBottomGap = 12;
    // For height 1000 and top 150 this is min(850, 838) = 838.
    return std::min(settingsPanelMaxHeight(windowHeight), windowHeight - top - kBottomGap);
}

QPointF clampSettingsPanelPosition(QPointF position, QSizeF window) {
    return {clampTo(position.x(), -480, window.width() - 60), clampTo(position.y(), 0, window.height() - 60)};
}

QPointF resolveSettingsPanelPosition(const std::optional<QPointF>& dragged, std::optional<double> storedX,
                                     std::optional<double> storedY, QSizeF window) {
    if (dragged) return clampSettingsPanelPosition(*dragged, window);
    // One missing coordinate discards both. NaN must be caught here, as it would pass through the
    // clamp unchanged.
    if (storedX && storedY && std::isfinite(*storedX) && std::isfinite(*storedY))
        return clampSettingsPanelPosition({*storedX, *storedY}, window);
    return {(window.width() - kSettingsPanelWidth) / 2, 150};
}

} // namespace cv

#pragma once
// Where the settings window stands and how tall it may be, from the size of the application
// window: plain numbers, so every case can be checked without a window.

#include <QPointF>
#include <QSizeF>
#include <optional>

namespace cv {

inline constexpr double kSettingsPanelWidth = 540;

// 0.85 × the window height, that limit itself kept within 360 .. 900.
double settingsPanelMaxHeight(double windowHeight);

// The height the panel may take when its top stands at `top`: the limit above, and no further down
// than a small gap above the window's bottom, so the button row stays in the window. May fall below
// what the panel needs at the least; the panel keeps that much then.
double settingsPanelHeightAt(double windowHeight, double top);

// x within −480 .. width − 60, y within 0 .. height − 60 (a bound that cannot hold leaves the value).
QPointF clampSettingsPanelPosition(QPointF position, QSizeF window);

// The position dragged to in this opening, else the stored one (both clamped), else the default
// ((width − 540) / 2, 150), which is not clamped.
QPointF resolveSettingsPanelPosition(const std::optional<QPointF>& dragged, std::optional<double> storedX,
                                     std::optional<double> storedY, QSizeF window);

} // namespace cv

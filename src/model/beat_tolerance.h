#pragma once
// Beat positions and lengths are sums of fractions held in doubles: two that differ by less than this
// name the same place in a bar.

namespace cv {

inline constexpr double kBeatEps = 1e-4;

} // namespace cv

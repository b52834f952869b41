#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace cv::test {

// The one pixel measure of the picture tests: the largest share of differing pixels in any tile of
// kDifferenceTile × kDifferenceTile pixels. A pixel differs when one of its four channels (alpha too)
// moves by more than kChannelTolerance of 255, so light fills count. Counting per tile, a small shape
// that goes missing (a chord name, a slash, a dot) changes its tile a lot however small it is against
// the whole picture, while anti-aliasing that moves an edge by a pixel changes a few pixels of a tile.
// Pictures of different sizes differ entirely.
inline constexpr int kDifferenceTile = 8;
inline constexpr int kChannelTolerance = 16;
inline constexpr double kPictureTolerance = 0.1;

inline double worstTileDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) return 1.0;
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    const auto differs = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) > kChannelTolerance ||
               std::abs(qGreen(p) - qGreen(q)) > kChannelTolerance ||
               std::abs(qBlue(p) - qBlue(q)) > kChannelTolerance ||
               std::abs(qAlpha(p) - qAlpha(q)) > kChannelTolerance;
    };
    double worst = 0;
    for (int top = 0; top < a.height(); top += kDifferenceTile) {
        const int bottom = std::min(top + kDifferenceTile, a.height());
        for (int left = 0; left < a.width(); left += kDifferenceTile) {
            const int right = std::min(left + kDifferenceTile, a.width());
            int differing = 0;
            for (int y = top; y < bottom; ++y) {
                const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
                for (int x = left; x < right; ++x)
                    differing += differs(p[x], q[x]) ? 1 : 0;
            }
            worst = std::max(worst, double(differing) / ((bottom - top) * (right - left)));
        }
    }
    return worst;
}

// Whether two pictures show the same thing by the measure above.
inline bool picturesMatch(const QImage& actual, const QImage& expected) {
    return worstTileDifference(actual, expected) <= kPictureTolerance;
}

} // namespace cv::test

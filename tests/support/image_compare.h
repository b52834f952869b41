#pragma once

#include <QImage>

#include <cstdlib>

namespace cv::test {

// Share of pixels whose colour differs by more than a quarter of the range in some channel: anti-
// aliasing and font rasterisation may move edges by a pixel, shapes may not.
inline double differingShare(const QImage& a, const QImage& b) {
    long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                std::abs(qBlue(p) - qBlue(q)) > 64) {
                ++differing;
            }
        }
    }
    return static_cast<double>(differing) / (a.width() * a.height());
}

} // namespace cv::test

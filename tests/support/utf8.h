#pragma once
// Test texts are written as UTF-8 literals (chord symbols, umlauts); QString reads them as such.

#include <QString>

namespace cv::test {

inline QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace cv::test

#include "model/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cv {

std::string shortestReal(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, res.ptr);
    if (std::isfinite(value) && s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

QString shortestRealText(double value) { return QString::fromStdString(shortestReal(value)); }

int truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace cv

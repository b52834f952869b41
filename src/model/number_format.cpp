#include "model/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace cv {

std::string shortestReal(double value) {
    if (!std::isfinite(value)) {
        if (std::isnan(value)) return "NaN";
        return value < 0 ? "-Infinity" : "Infinity";
    }
    // Shortest round-trip digits, then laid out as ECMAScript writes numbers: plain decimals for
    // 1e-7 <= |value| < 1e21, an exponent otherwise; whole values end in ".0".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const std::size_t e = sci.find('e');
    std::string sign;
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (sci[i] == '-')
            sign = "-";
        else if (sci[i] != '.')
            digits += sci[i];
    }
    const int exp10 = std::stoi(sci.substr(e + 1));
    if (value == 0) return sign + "0.0";
    const int k = static_cast<int>(digits.size());
    const int n = exp10 + 1; // position of the decimal point after the first digit
    if (k <= n && n <= 21) return sign + digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    if (0 < n && n <= 21) return sign + digits.substr(0, n) + "." + digits.substr(n);
    if (-6 < n && n <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    const std::string mantissa = k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    return sign + mantissa + "e" + (n - 1 < 0 ? "-" : "+") + std::to_string(std::abs(n - 1));
}

QString shortestRealText(double value) {
    return QString::fromStdString(shortestReal(value));
}

int truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

QString timeSigDigitGlyphs(int number) {
    const unsigned long long magnitude =
        number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    QString out;
    for (const QChar d : QString::number(magnitude))
        out += QChar(0xE080 + (d.unicode() - '0'));
    return out;
}

} // namespace cv

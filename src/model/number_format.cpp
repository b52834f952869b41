/*
 * Turns doubles into their shortest round-trip text, cuts doubles to ints and maps whole numbers
 * to time-signature glyphs. The real-to-text functions all end in appendShortestReal, which deals
 * with non-finite and moderate whole values first and lays out the rest from scientific digits and
 * an exponent. Nothing here keeps state between calls.
 */
#include "model/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace cv {

void appendShortestReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        if (std::isnan(value))
            out += "NaN";
        else
            out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    // Whole values below 2^53 are most of what the song file holds (beats, offsets): their digits
    // are the integer's.
    if (std::abs(value) < 9007199254740992.0 && value == std::trunc(value)) {
        // Both zeros compare equal to 0, and the cast to an integer would drop the sign of -0.0,
        // so zero is written by hand.
        if (value == 0) {
            out += std::signbit(value) ? "-0.0" : "0.0";
            return;
        }
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        out.append(buf, res.ptr);
        out += ".0";
        return;
    }
    // Shortest round-trip digits, then laid out as ECMAScript writes numbers: plain decimals for
    // 1e-7 <= |value| < 1e21, an exponent otherwise; whole values end in ".0".
    char sci[64];
    const char* const end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* e = sci;
    while (*e != 'e')
        ++e;
    char digits[32];
    int k = 0;
    const char* p = sci;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    for (; p < e; ++p) {
        if (*p != '.') digits[k++] = *p;
    }
    int exp10 = 0;
    // from_chars accepts a leading minus but no plus, so a '+' is stepped over first.
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exp10);
    const int n = exp10 + 1; // position of the decimal point after the first digit
    // All digits stand before the point: 1.5e16 has the digits 15 and n = 17, so 15 zeros follow
    // them.
    if (k <= n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out.append(digits, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits + n, static_cast<std::size_t>(k - n));
    } else if (-6 < n && n <= 0) {
        // 0.00015 is 1.5e-04, so n = -3 puts three zeros between the point and 15.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, static_cast<std::size_t>(k));
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(k - 1));
        }
        out += 'e';
        out += n - 1 < 0 ? '-' : '+';
        out += std::to_string(std::abs(n - 1));
    }
}

std::string shortestReal(double value) {
    std::string out;
    appendShortestReal(out, value);
    return out;
}

QString shortestRealText(double value) {
    return QString::fromStdString(shortestReal(value));
}

int truncToInt(double value) {
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast, because casting a double outside int's range is
    // undefined behaviour.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

QString timeSigDigitGlyphs(int number) {
    // Negating in unsigned arithmetic gives 2147483648 for the smallest int, where -number would
    // overflow.
    const unsigned long long magnitude =
        number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    QString out;
    for (const QChar d : QString::number(magnitude))
        out += QChar(0xE080 + (d.unicode() - '0'));
    return out;
}

} // namespace cv

#pragma once
// Numbers as the song file, diagnostic texts and the music font write them.

#include <QString>
#include <string>

namespace cv {

// Shortest text that reads back to the same double, with ".0" on whole values (4.0, 0.5).
std::string shortestReal(double value);
// The same, appended to `out` without a string of its own.
void appendShortestReal(std::string& out, double value);
QString shortestRealText(double value);

// A real cut towards zero to an int, saturating instead of overflowing (NaN gives 0).
int truncToInt(double value);

// The digits of a whole number's magnitude as the music font's time-signature digits (U+E080 + digit);
// the sign is not drawn, and the smallest int has a magnitude too.
QString timeSigDigitGlyphs(int number);

// Non-negative remainder modulo 12.
constexpr int mod12(int x) {
    return ((x % 12) + 12) % 12;
}

} // namespace cv

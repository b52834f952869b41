#pragma once
// Numbers as the song file and diagnostic texts write them.

#include <QString>
#include <string>

namespace cv {

// Shortest text that reads back to the same double, with ".0" on whole values (4.0, 0.5).
std::string shortestReal(double value);
QString shortestRealText(double value);

// A real cut towards zero to an int, saturating instead of overflowing (NaN gives 0).
int truncToInt(double value);

// Non-negative remainder modulo 12.
constexpr int mod12(int x) {
    return ((x % 12) + 12) % 12;
}

} // namespace cv

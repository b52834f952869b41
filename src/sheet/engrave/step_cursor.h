#pragma once
// Where the keyboard step cursor goes when it moves on by a number of beats.

#include "model/song.h"

#include <utility>

namespace cv {

// (bar index, beat): past the bar's end the first visible bar after it at beat 0; with none, the last
// position of the bar, so the cursor never leaves the song.
std::pair<int, double> stepCursorAdvance(const Song& song, int bar, double beat, double step);

} // namespace cv

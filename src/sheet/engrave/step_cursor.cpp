/*
 * Moves a bar-and-beat position on by a step, into the next bar that is not hidden once the step
 * reaches the bar's end.
 */
#include "sheet/engrave/step_cursor.h"

#include "model/song_geometry.h"

#include <algorithm>

namespace cv {

std::pair<int, double> stepCursorAdvance(const Song& song, int bar, double beat, double step) {
    const double length = barLengthInBeatsAt(song, bar);
    const double b = beat + step;
    if (b >= length - 0.0001) {
        for (int i = std::max(bar + 1, 0); i < song.bars.size(); ++i) {
            if (!song.bars[i]->hidden) return {i, 0.0};
        }
    }
    // A negative step stops at beat 0. With no visible bar left, beat 3.5 plus 1 in a four-beat
    // bar gives 3.9999, still inside the bar.
    return {bar, std::max(0.0, std::min(b, length - 0.0001))};
}

} // namespace cv

/*
 * Turns playback positions into what the page shows and holds no state itself: followBeat's memory
 * lives with the caller, who must hand in the same FollowState each time.
 */
#include "sheet/interaction/playback_follow.h"

#include "model/song_geometry.h"

#include <algorithm>

namespace cv {

double playbackBeatToLayoutBeat(const Song& song, const std::optional<QList<int>>& order, double beat) {
    if (!order || beat < 0) return beat;
    const int bars = int(song.bars.size());
    double sum = 0;
    for (const int bar : *order) {
        if (bar < 0 || bar >= bars) continue; // an order older than the song: its gone bars play nothing
        const TimeSig sig = timeSigAt(song, bar);
        // Counted in quarter notes: 6/8 gives 3.
        const double length = sig.den > 0 ? sig.num * 4.0 / sig.den : 0.0;
        // The tolerance hands a beat on a seam to the bar starting there. With the order 0, 0, 1
        // in 4/4, beat 5 lies one beat into the second pass of bar 0, so it answers 1.
        if (sum + length - beat > 1e-9) return barStartBeat(song, bar) + (beat - sum);
        sum += length;
    }
    return beat;
}

double nextCursorBeat(double shown, double d) {
    // With 4 shown, 3.6 keeps 4, but 3.5 is followed, since exactly half a beat is no longer less.
    if (shown >= 0 && d < shown && shown - d < kCursorBackstepBeats) return shown;
    return d;
}

std::optional<FollowStep> followBeat(FollowState& state, const Song& song, double d) {
    if (d < 0) return std::nullopt; // the count-in
    const int bar = barIndexAtBeat(song, d);
    if (bar == state.bar) return std::nullopt;
    const int line = bar >= 0 && bar < int(song.bars.size()) ? lineOfBar(song, bar) : -1;
    // Must be worked out before state is overwritten. x is the beat at the last bar change, not
    // the last beat seen.
    const FollowStep step{.movingForward = d >= state.x, .lineChanged = line != state.line};
    state = FollowState{bar, line, d};
    return step;
}

int playbackStartBar(const Song& song, bool loopEnabled, const QList<int>& selectedBars,
                     std::optional<int> currentBar) {
    const int bars = int(song.bars.size());
    if (bars == 0) return 0;
    if (loopEnabled && !selectedBars.isEmpty())
        return *std::min_element(selectedBars.begin(), selectedBars.end());
    const int bar = std::clamp(currentBar.value_or(0), 0, bars - 1);
    if (!song.bars[bar]->hidden) return bar;
    for (int i = 0; i < bars; ++i)
        if (!song.bars[i]->hidden) return i;
    return 0;
}

} // namespace cv

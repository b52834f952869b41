#pragma once
// What the page shows of playback, as plain rules: the beat of the written song that a playback
// beat stands for (the playback order may repeat bars), the cursor that never steps back by less
// than half a beat, when the follow scrolling moves on to a new bar, and the bar playback starts
// from, where the start triangle stands.

#include "model/song.h"

#include <QList>
#include <optional>

namespace cv {

// The written song's beat of a beat along the playback order (bar indices as they play): the
// played bar that holds it, shifted to where that bar stands. Without an order, for a negative
// beat (the count-in) and past the order's end, the beat itself.
double playbackBeatToLayoutBeat(const Song& song, const std::optional<QList<int>>& order, double beat);

// Steps back by less than this keep the cursor where it was.
inline constexpr double kCursorBackstepBeats = 0.5;
// The cursor's beat for a new position d, given the beat it showed last (-1: none).
double nextCursorBeat(double shown, double d);

// The follow's memory: the bar and line followed last (-1 none) and the beat followed last.
struct FollowState {
    int bar = -1;
    int line = -1;
    double x = 0.0;
};

// A new bar to scroll to, and how.
struct FollowStep {
    bool movingForward = true;
    bool lineChanged = false;
};

// Moves `state` on for layout beat d; a step only when d is past the count-in and in a bar other
// than the one followed last.
std::optional<FollowStep> followBeat(FollowState& state, const Song& song, double d);

// The bar playback starts from: with the loop on and bars selected the lowest of them, else the
// current bar (0 without one) kept inside the song, moved to the first bar not hidden when it is
// hidden (0 when all are). 0 for a song without bars.
int playbackStartBar(const Song& song, bool loopEnabled, const QList<int>& selectedBars,
                     std::optional<int> currentBar);

} // namespace cv

#include "model/song_bounds.h"

#include <algorithm>
#include <cmath>

namespace cv {

int effectiveTempoBpm(const Song& song) {
    if (song.tempoBpm <= 0) return kDefaultTempoBpm;
    return std::clamp(song.tempoBpm, kMinTempoBpm, kMaxTempoBpm);
}

int midiPitchInRange(std::int64_t pitch) {
    if (pitch >= 0 && pitch <= 127) return static_cast<int>(pitch);
    const int pc = static_cast<int>(((pitch % 12) + 12) % 12);
    if (pitch < 0) return pc;
    return pc <= 7 ? 120 + pc : 108 + pc;
}

int boundedTimeSigNumerator(int numerator) {
    return std::min(numerator, kMaxTimeSigNumerator);
}

int boundedKeyAccidentals(int count) {
    return std::clamp(count, 0, kMaxKeyAccidentals);
}

std::optional<int> boundedForcedAccidental(std::optional<int> acc) {
    if (acc && *acc >= -1 && *acc <= 1) return acc;
    return std::nullopt;
}

double boundedCountInBars(double bars, double fallback) {
    if (std::isnan(bars)) return fallback;
    return std::clamp(bars, 0.0, kMaxCountInBars);
}

} // namespace cv

#pragma once
// Start views: bundles of settings for a kind of work (chord charts or notation), applied once at start.

#include "settings/app_settings.h"

#include <optional>

namespace cv {

// The playback switches a start view prescribes.
struct StartViewSession {
    bool loopEnabled = false;
    bool playAsArrangement = false;
    bool midiAudition = true;
    bool operator==(const StartViewSession&) const = default;
};

// chart and notes set their bundle; lastUsed and ask give the settings back unchanged.
AppSettings applyStartView(const AppSettings& settings, StartView view);

// (false, false, true) for chart and notes; none for lastUsed and ask.
std::optional<StartViewSession> playbackSwitchesFor(StartView view);

} // namespace cv

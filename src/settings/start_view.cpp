/*
 * Turns a start view into concrete settings and playback switches. Both functions begin with the
 * same test, so a view other than chart and notes prescribes nothing. Settings that the bundle
 * does not name keep the values of the caller.
 */
#include "settings/start_view.h"

namespace cv {

AppSettings applyStartView(const AppSettings& settings, StartView view) {
    if (view != StartView::chart && view != StartView::notes) return settings;
    // The two bundles differ only in the display mode.
    return settings.copyWith({
        .showNotationInModeA = false,
        .showNotationInModeB = true,
        .instrumentPatch = 0,
        .autoChordOn = true,
        .globalModus = view == StartView::chart ? SongModus::modeA : SongModus::modeB,
        .subdivisionsPerBeat = 1.0,
        .zoomLevel = 0.7,
        .zoomFitMode = false,
        .slashesActive = false,
        .printRowDensity = PrintRowDensity::expanded,
        .accidentalDisplayMode = AccidentalDisplayMode::keyBased,
        .reverbOn = true,
        .reverbRoomSize = 0.38,
        .reverbDamp = 0.76,
        .reverbMix = 0.17,
    });
}

std::optional<StartViewSession> playbackSwitchesFor(StartView view) {
    // A default StartViewSession could not say that nothing is prescribed, because its values
    // equal those returned below.
    if (view != StartView::chart && view != StartView::notes) return std::nullopt;
    return StartViewSession{.loopEnabled = false, .playAsArrangement = false, .midiAudition = true};
}

} // namespace cv

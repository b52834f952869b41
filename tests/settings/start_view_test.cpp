/*
 * Checks what choosing a start view does to the settings and to the playback switches. Chart and
 * notes each apply a fixed bundle of settings, while lastUsed and ask hand the settings back
 * unchanged and give no playback switches. The tests start from settings that differ widely from
 * the bundle and compare whole values, so a field changed by mistake is noticed as well as one
 * that was forgotten.
 */
#include "settings/start_view.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Settings far from both start views, so every field a view sets shows up as a change.
AppSettings farFromStartViews() {
    // Language, colour scheme, startViewRaw and lyrics font size are not part of the bundle. They
    // hold values of their own here so that a view resetting them would be caught.
    return AppSettings{.showNotationInModeA = true,
                       .showNotationInModeB = false,
                       .instrumentPatch = 40,
                       .autoChordOn = false,
                       .globalModus = SongModus::modeB,
                       .subdivisionsPerBeat = 4.0,
                       .zoomLevel = 1.5,
                       .zoomFitMode = true,
                       .language = AppLanguage::en,
                       .slashesActive = true,
                       .printRowDensity = PrintRowDensity::compact,
                       .accidentalDisplayMode = AccidentalDisplayMode::chordBased,
                       .schemeName = CvSchemeName::dunkel,
                       .startViewRaw = StartView::chart,
                       .lyricsFontSize = 20.0,
                       .reverbOn = false,
                       .reverbRoomSize = 0.9,
                       .reverbDamp = 0.1,
                       .reverbMix = 0.5};
}

} // namespace

TEST(StartView, ChartAndNotesSetTheirBundleAndNothingElse) {
    for (const StartView view : {StartView::chart, StartView::notes}) {
        SCOPED_TRACE(enumName(view).toStdString());
        const AppSettings before = farFromStartViews();
        // The expected value begins as a copy of the input and then overrides the bundle, so a
        // field not named below must come through as it was. A setting added to the bundle needs a
        // line here.
        AppSettings expected = before;
        // The mode is the one setting in which the two views differ; the rest of the bundle is the
        // same for both.
        expected.globalModus = view == StartView::chart ? SongModus::modeA : SongModus::modeB;
        expected.showNotationInModeA = false;
        expected.showNotationInModeB = true;
        expected.slashesActive = false;
        expected.zoomLevel = 0.7;
        expected.zoomFitMode = false;
        expected.subdivisionsPerBeat = 1.0;
        expected.accidentalDisplayMode = AccidentalDisplayMode::keyBased;
        expected.printRowDensity = PrintRowDensity::expanded;
        expected.autoChordOn = true;
        expected.instrumentPatch = 0;
        expected.reverbOn = true;
        expected.reverbRoomSize = 0.38;
        expected.reverbDamp = 0.76;
        expected.reverbMix = 0.17;
        EXPECT_EQ(applyStartView(before, view), expected);
    }
}

TEST(StartView, LastUsedAndAskChangeNothing) {
    const AppSettings s = farFromStartViews();
    // lastUsed has to keep the stored state, and ask cannot set anything before a choice is made.
    // Neither may fall through to one of the bundles.
    EXPECT_EQ(applyStartView(s, StartView::lastUsed), s);
    EXPECT_EQ(applyStartView(s, StartView::ask), s);
}

TEST(StartView, PlaybackSwitchesOnlyForChartAndNotes) {
    // One session serves for both views: loop and arrangement playback off, MIDI audition on.
    const StartViewSession session{.loopEnabled = false, .playAsArrangement = false, .midiAudition = true};
    EXPECT_EQ(playbackSwitchesFor(StartView::chart), session);
    EXPECT_EQ(playbackSwitchesFor(StartView::notes), session);
    // An empty optional is different from a session whose switches are all off: it gives the
    // caller no switch values to apply.
    EXPECT_EQ(playbackSwitchesFor(StartView::lastUsed), std::nullopt);
    EXPECT_EQ(playbackSwitchesFor(StartView::ask), std::nullopt);
}

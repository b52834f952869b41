/*
 * Drives playback against two fake outputs: a streaming one that is topped up ahead of what has
 * been consumed, and a fed one that takes a block of 512 frames per callback. A playback test
 * builds an EngineRig, sets the song and options, calls play, then moves time by hand: it writes
 * the consumed seconds and calls positionTick or refillTick, or fires the fed callback. Position,
 * frames delivered and playback order are read back after each step. The expected numbers rest on
 * 44,100 frames per second and 0.5 s per beat. The last three tests cover the SoundFont load,
 * which runs on a thread and completes through the event loop.
 */
#include "audio/audio_engine.h"

#include "audio_engine_fakes.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Chord bars passed in are overwritten with one four-beat C, so the argument only serves for other
// fields such as repeats or hidden. The chord puts a note-off at the end of the bar, from which
// the tests reckon the end of playback.
BarPtr chordBar(Bar fields = {}) {
    fields.chordBars = {{.startBeat = 0, .lengthBeats = 4, .chord = "C"}};
    return Bar::make(std::move(fields));
}

// At the default tempo a bar lasts 2 s, or 88,200 frames; another default would break the
// positions and frame counts expected below.
SongPtr chordSong(int bars, int tempo = 120) {
    QList<BarPtr> list;
    for (int i = 0; i < bars; ++i)
        list << chordBar();
    return Song::make({.tempoBpm = tempo, .bars = list});
}

// QCoreApplication keeps a reference to argc and the argv pointer, so these are members declared
// before app and outlive it. As part of the fixture, app exists before the rig in a test body and
// is destroyed after it.
class AudioEngineTest : public ::testing::Test {
  protected:
    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QCoreApplication app{argc, argv};
};

// The consumed time must be written first, because the tick derives the position from it.
void consumeAndTick(EngineRig& rig, double seconds) {
    rig.streaming->current().consumed = seconds;
    rig.engine->positionTick();
}

} // namespace

TEST_F(AudioEngineTest, StreamedPlaybackRunsThroughCountInAndEndsAfterTheTail) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    e.song = chordSong(2);
    QSignalSpy changed(&e, &AudioEngine::changed);
    e.play(false, 1);
    ASSERT_TRUE(e.isPlaying());
    EXPECT_TRUE(e.streaming());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(e.position(), -4.0) << "a one-bar count-in in 4/4";
    EXPECT_EQ(rig.streaming->framesPushed(), 44100) << "the first second";
    EXPECT_EQ(rig.streaming->current().maxBytes, 1'270'080'000);
    EXPECT_EQ(rig.streaming->current().buffering, 0.5);
    EXPECT_EQ(e.outputLeadBeats(), 0.0);

    // Position = consumed seconds / 0.5 − 4, then from the start beat.
    const struct { double consumed, position; } ticks[] = {{0.5, -3.0}, {2.0, 0.0}, {3.0, 2.0}, {1.0, -2.0}};
    // The last row steps back into the count-in on purpose: position follows to -2, while
    // lastPosition must stay at the 2.0 reached before.
    for (const auto& t : ticks) {
        consumeAndTick(rig, t.consumed);
        EXPECT_DOUBLE_EQ(e.position(), t.position) << "consumed " << t.consumed;
    }
    EXPECT_DOUBLE_EQ(e.lastPosition(), 2.0) << "only values of 0 or more";

    // The refill keeps 3 s ahead of what was consumed.
    rig.streaming->current().consumed = 0.5;
    e.refillTick();
    // 0.5 s consumed plus 3 s ahead is 3.5 s, or 154,350 frames, of which 44,100 were already
    // there.
    EXPECT_EQ(rig.streaming->framesPushed(), 44100 + 110250);
    EXPECT_FALSE(rig.streaming->current().ended);

    // Last note-off at 6 s (2 s count-in, two bars): the end lies 2 s later, at 352,800 frames.
    rig.streaming->current().consumed = 7.0;
    e.refillTick();
    // 3 s ahead of 7 s would be 10 s, but rendering stops at the 8 s end and the stream is then
    // marked as ended.
    EXPECT_EQ(rig.streaming->framesPushed(), 352800);
    EXPECT_TRUE(rig.streaming->current().ended);

    consumeAndTick(rig, 7.99);
    EXPECT_TRUE(e.isPlaying()) << "more than 5 ms before the end";
    // Only 4 ms remain, which is within the 5 ms margin, so this tick stops playback.
    consumeAndTick(rig, 7.996);
    EXPECT_FALSE(e.isPlaying());
    EXPECT_EQ(e.position(), 0.0);
    EXPECT_DOUBLE_EQ(e.lastPosition(), 7.996 / 0.5 - 4) << "stop keeps the last position";
    // Stopping has to release both the voice and the stream behind it.
    EXPECT_EQ(rig.streaming->stopped, QList<VoiceHandle>{101});
    EXPECT_EQ(rig.streaming->disposed, QList<StreamId>{1});
    EXPECT_EQ(e.playbackOrder(), std::nullopt);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(AudioEngineTest, AStreamedLoopFoldsThePositionAndNeverEnds) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    e.song = chordSong(2);
    e.setLoopEnabled(true);
    e.setLoopRange(0.0, 4.0);
    e.play(false, 1);
    ASSERT_TRUE(e.isPlaying());
    EXPECT_EQ(e.playbackOrder(), std::nullopt) << "no order while looping";

    // The count-in (2 s) sounds once; then the bar repeats every 2 s: start 88,200, end 176,400.
    const struct {
        double consumed, position;
    } ticks[] = {{1.0, -2.0}, {3.9, 3.8}, {4.1, 0.2}, {5.0, 2.0}, {7.9, 3.8}, {60.1, 0.2}};
    for (const auto& t : ticks) {
        // Past the count-in the position is the remaining time modulo the 2 s loop: 60.1 s leaves
        // 58.1 s, which is 29 passes and 0.1 s, or beat 0.2.
        consumeAndTick(rig, t.consumed);
        EXPECT_NEAR(e.position(), t.position, 1e-9) << "consumed " << t.consumed;
        EXPECT_TRUE(e.isPlaying());
    }
    // Rendering runs on past the loop end, as far ahead as asked, and the stream stays open.
    rig.streaming->current().consumed = 30.0;
    e.refillTick();
    EXPECT_EQ(rig.streaming->framesPushed(), 33 * 44100);
    EXPECT_FALSE(rig.streaming->current().ended);
}

TEST_F(AudioEngineTest, ALoopShorterThanAThousandthOfABeatPlaysNormally) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    e.song = chordSong(2);
    e.setLoopEnabled(true);
    // The range is 0.0005 beats long. Were it honoured, there would be no playback order and the
    // position would start at 4 instead of 0.
    e.setLoopRange(4.0, 4.0005);
    e.play(false, 0);
    EXPECT_EQ(e.playbackOrder(), QList<int>({0, 1}));
    EXPECT_EQ(e.position(), 0.0);
}

TEST_F(AudioEngineTest, TheFedOutputPrefillsElevenBlocksAndReportsItsLead) {
    // With false the rig offers no streaming, so the engine falls back to the fed output.
    EngineRig rig(false);
    AudioEngine& e = *rig.engine;
    e.song = chordSong(1);
    e.play(false, 1);
    ASSERT_TRUE(e.isPlaying());
    EXPECT_FALSE(e.streaming());
    EXPECT_TRUE(rig.fed->started);
    // 4410 / 512 is 8.6, rounded up to 9 blocks, and two more make 11.
    EXPECT_EQ(rig.fed->samples.size(), 11 * 512) << "ceil(4410 / 512) + 2 blocks";
    // The threshold is 1575 while idle and is raised to 4410 for playback; stopping brings it
    // back.
    EXPECT_EQ(rig.fed->thresholds, QList<int>({1575, 4410}));
    // On this output the position counts frames fed, not frames heard, so it is already about 0.26
    // beats into the count-in after the prefill. The lead tells how far that runs ahead of the
    // sound: the threshold plus half a block, about 0.21 beats.
    EXPECT_DOUBLE_EQ(e.position(), 11 * 512 / 44100.0 / 0.5 - 4);
    EXPECT_DOUBLE_EQ(e.outputLeadBeats(), (4410 + 256) / 44100.0 / 0.5);
    EXPECT_GT(*std::max_element(rig.fed->samples.begin(), rig.fed->samples.end()), 300)
        << "the count-in click";

    rig.fed->callback();
    EXPECT_EQ(rig.fed->samples.size(), 12 * 512);
    EXPECT_DOUBLE_EQ(e.position(), 12 * 512 / 44100.0 / 0.5 - 4);

    // Count-in 2 s + one bar 2 s + tail 2 s: stops by itself at 264,600 frames.
    int feeds = 0;
    // About 505 callbacks are needed after the twelfth block; the bound of 1000 keeps a missed end
    // from hanging the test.
    while (e.isPlaying() && feeds < 1000) {
        rig.fed->callback();
        ++feeds;
    }
    EXPECT_FALSE(e.isPlaying());
    // Only whole blocks are fed, so 264,600 frames round up to 517 blocks, or 264,704 frames.
    EXPECT_EQ(rig.fed->samples.size(), (264600 + 511) / 512 * 512);
    EXPECT_EQ(rig.fed->thresholds.last(), 1575);

    // Stopped: nothing more is fed.
    const auto fed = rig.fed->samples.size();
    rig.fed->callback();
    EXPECT_EQ(rig.fed->samples.size(), fed);
}

TEST_F(AudioEngineTest, AFedLoopRestartsFromTheLoopStartWithoutCountIn) {
    EngineRig rig(false);
    AudioEngine& e = *rig.engine;
    e.song = chordSong(2);
    e.setLoopEnabled(true);
    e.setLoopRange(4.0, 8.0);
    e.play(false, 1);
    // First pass: 2 s count-in, then bar 1 from beat 4 to 8 (ends at frame 176,400).
    QList<double> positions;
    // 400 callbacks see exactly one wrap: the first comes after 334 callbacks, and a later pass of
    // 88,200 frames takes another 173.
    for (int i = 0; i < 400; ++i) {
        rig.fed->callback();
        positions << e.position();
    }
    ASSERT_TRUE(e.isPlaying());
    // Positions rise within a pass, so the first drop marks the wrap, and the iterator points at
    // the last position before it.
    const auto wrap =
        std::adjacent_find(positions.begin(), positions.end(), [](double a, double b) { return b < a; });
    ASSERT_NE(wrap, positions.end());
    // A pass ends on a block boundary, so the position may miss beat 8 by up to one block, about
    // 0.023 beats.
    EXPECT_NEAR(*wrap, 8.0, 512 / 44100.0 / 0.5) << "the first pass reaches the loop end";
    EXPECT_DOUBLE_EQ(*(wrap + 1), 4.0 + 512 / 44100.0 / 0.5)
        << "later passes start at the loop start, no count-in";
    // The first pass needs 345 blocks. Eleven came with the prefill, so callback 334 ends it,
    // which is index 333.
    EXPECT_EQ(wrap - positions.begin(), (176400 - 11 * 512 + 511) / 512 - 1);
}

TEST_F(AudioEngineTest, ABufferSizeChangeWhilePlayingAppliesAtTheNextStop) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    // Loading first sets the output up at 512 frames, which gives the later changes something to
    // replace.
    ASSERT_TRUE(prewarmAndWait(e));
    EXPECT_EQ(rig.streaming->initFrames, QList<int>({512}));
    e.setBufferFrames(1024);
    EXPECT_EQ(rig.streaming->initFrames, QList<int>({512, 1024})) << "at once while stopped";
    e.song = chordSong(1);
    e.play(false, 0);
    e.setBufferFrames(2048);
    // Setting the output up again would cut the sound, so the new size is held back until stop.
    EXPECT_EQ(rig.streaming->initFrames, QList<int>({512, 1024}));
    e.stop();
    EXPECT_EQ(rig.streaming->initFrames, QList<int>({512, 1024, 2048}));
    // Each new size closes the output before opening it again: once for 1024 and once for 2048.
    EXPECT_EQ(rig.streaming->deinits, 2);
}

TEST_F(AudioEngineTest, PlaybackFollowsTheArrangementButNeverWhileLooping) {
    // |: 0 1 :| 2 (hidden) 3
    const SongPtr song =
        Song::make({.tempoBpm = 120,
                    .bars = {chordBar({.leadingRepeat = true}), chordBar({.endBarline = Barline::repeatEnd}),
                             chordBar({.hidden = true}), chordBar()}});
    // Bars are four beats long, so start beat 5.5 lies in bar 1 and playback begins at that bar's
    // first beat, 4.0. Beat 9.0 lies in hidden bar 2, which is not in the order, so playback falls
    // back to beat 0.
    const struct {
        const char* name;
        bool repeats, record, loop;
        double startBeat;
        std::optional<QList<int>> order;
        double firstPosition;
    } cases[] = {
        {"repeats", true, false, false, 0.0, QList<int>{0, 1, 0, 1, 3}, 0.0},
        {"written order", false, false, false, 0.0, QList<int>{0, 1, 3}, 0.0},
        {"record mode plays the written order", true, true, false, 0.0, QList<int>{0, 1, 3}, 0.0},
        {"start mid bar 1 starts at its first pass", true, false, false, 5.5, QList<int>{0, 1, 0, 1, 3}, 4.0},
        {"a hidden start bar starts at the beginning", true, false, false, 9.0, QList<int>{0, 1, 0, 1, 3},
         0.0},
        {"loop", true, false, true, 0.0, std::nullopt, 4.0},
    };
    for (const auto& c : cases) {
        EngineRig rig;
        AudioEngine& e = *rig.engine;
        e.song = song;
        e.setRepeatPlayback(c.repeats);
        e.recordMode = c.record;
        e.setStartBeat(c.startBeat);
        e.setLoopEnabled(c.loop);
        // The range is set in every case, which also shows that it has no effect while looping is
        // off.
        e.setLoopRange(4.0, 8.0);
        e.play(false, 0);
        ASSERT_TRUE(e.isPlaying()) << c.name;
        EXPECT_EQ(e.playbackOrder(), c.order) << c.name;
        EXPECT_DOUBLE_EQ(e.position(), c.firstPosition) << c.name;
    }
}

TEST_F(AudioEngineTest, PlayWithNothingToPlayChangesNothing) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    // No bars and no count-in: not even a click.
    e.song = Song::make({.bars = {}});
    QSignalSpy changed(&e, &AudioEngine::changed);
    e.play(false, 0);
    EXPECT_FALSE(e.isPlaying());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(e.feedThreshold(), 1575);
    // The raised playback threshold was never applied, not even briefly.
    EXPECT_EQ(rig.fed->thresholds, QList<int>({1575}));
    EXPECT_EQ(e.playbackOrder(), std::nullopt);
    // play(false, ...) would mute the metronome, so an unmuted one shows that a refused start
    // leaves the options alone.
    EXPECT_FALSE(e.metronomeMuted);
    EXPECT_TRUE(rig.streaming->streams.empty());
}

TEST_F(AudioEngineTest, MutesFollowTheDispatchRules) {
    // Chords muted: no chord sounds; clicks muted: the count-in still clicks, the metronome not.
    const auto peakOf = [](const QList<std::int16_t>& s, qsizetype from, qsizetype to) {
        int p = 0;
        // The range is half open and is cut at the end of the samples. Widening to int before abs
        // keeps -32768 from overflowing.
        for (qsizetype i = from; i < std::min(to, s.size()); ++i)
            p = std::max(p, std::abs(int(s[i])));
        return p;
    };
    EngineRig rig(false);
    AudioEngine& e = *rig.engine;
    e.song = chordSong(1);
    e.setChordsMuted(true);
    e.play(false, 1);
    while (e.isPlaying())
        rig.fed->callback();
    const auto& s = rig.fed->samples;
    EXPECT_GT(peakOf(s, 0, 4000), 300) << "the first count-in click";
    // The window opens 2,000 frames after the count-in ends at 88,200 and closes at the next beat,
    // 22,050 frames after that end.
    EXPECT_LT(peakOf(s, 88200 + 2000, 88200 + 22050), 20) << "no chord, no metronome click on beat 1";
}

TEST_F(AudioEngineTest, ReverbSettingsAreClampedAndReachTheStreamingEngine) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    // The output has to be set up before its reverb state can be observed.
    ASSERT_TRUE(prewarmAndWait(e));
    EXPECT_FALSE(rig.streaming->reverbActive);
    e.setReverb(true, 1.4, -0.2, 0.3);
    EXPECT_TRUE(rig.streaming->reverbActive);
    EXPECT_FALSE(rig.streaming->freeze);
    EXPECT_EQ(rig.streaming->roomSize, 1.0);
    EXPECT_EQ(rig.streaming->damp, 0.0);
    EXPECT_EQ(rig.streaming->wet, 0.3);
    e.setReverb(false, 1.0, 0.0, 0.3);
    EXPECT_FALSE(rig.streaming->reverbActive);
}

TEST_F(AudioEngineTest, TogglePlayStopUsesTheTransportOptions) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    e.song = chordSong(1);
    e.setTransportOptions(true, 2);
    // The same call starts and stops; the options are read at the start, where two bars of
    // count-in give -8 beats.
    e.togglePlayStop();
    ASSERT_TRUE(e.isPlaying());
    EXPECT_EQ(e.position(), -8.0) << "two bars of count-in";
    EXPECT_FALSE(e.metronomeMuted);
    e.togglePlayStop();
    EXPECT_FALSE(e.isPlaying());
}

TEST_F(AudioEngineTest, PrewarmLoadsBesideTheInterfaceAndSetsTheOutputsUpBackOnItsThread) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    QSignalSpy ready(&e, &AudioEngine::readyChanged);
    e.prewarm();
    // The load runs on a thread of its own; the outputs wait for the event loop of this thread.
    EXPECT_FALSE(e.isReady());
    EXPECT_TRUE(rig.streaming->initFrames.isEmpty());
    e.prewarm(); // a second call while loading starts nothing more
    // Waiting runs the event loop, through which the loading thread's completion arrives and the
    // outputs are set up.
    ASSERT_TRUE(ready.wait(30'000));
    EXPECT_TRUE(e.isReady());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(rig.streaming->initFrames, QList<int>({512})) << "set up once";
}

TEST_F(AudioEngineTest, PlayRightAfterPrewarmWaitsForTheLoadAndPlays) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    e.song = chordSong(1);
    e.prewarm();
    // play cannot return before the load is done, so the engine is ready without the event loop
    // having run.
    e.play(false, 0);
    EXPECT_TRUE(e.isReady());
    EXPECT_TRUE(e.isPlaying());
    // The load's own completion arrives later and changes nothing.
    QCoreApplication::processEvents();
    // Delivers the completion that is still queued; handling it as new would set the output up a
    // second time or disturb playback.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.streaming->initFrames, QList<int>({512}));
    EXPECT_TRUE(e.isPlaying());
    e.stop();
}

TEST_F(AudioEngineTest, ASoundFontThatCannotBeLoadedLeavesTheEngineUnready) {
    EngineRig rig(true, QStringLiteral("/nonexistent/none.sf2"));
    AudioEngine& e = *rig.engine;
    QSignalSpy ready(&e, &AudioEngine::readyChanged);
    e.song = chordSong(1);
    e.prewarm();
    // Play waits for the load, whose failure it reports; the next call loads again and fails again.
    e.play(false, 0);
    EXPECT_FALSE(e.isPlaying());
    e.play(false, 0);
    EXPECT_FALSE(e.isPlaying());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(e.isReady());
    // A failed load stays silent on this signal, so a listener is not told of readiness that never
    // came.
    EXPECT_EQ(ready.count(), 0);
    EXPECT_TRUE(rig.streaming->initFrames.isEmpty()) << "no output is set up without a SoundFont";
}

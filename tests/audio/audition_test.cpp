/*
 * Checks the sounding of single keys and bar previews outside playback, on a fake clock that moves
 * only when a test advances it. Keys go on and off through the engine, whose auditionHeld set
 * shows what sounds at each moment. BarPreview schedules a whole bar on the same clock and tracks
 * its own keys, so that stopping it spares keys held by others. The output opens with the first
 * key and closes about two seconds after the last release, by clock and consumption on the
 * streaming output and by fed frames on the other.
 */
#include "audio/audio_engine.h"
#include "audio/bar_preview.h"
#include "audio_engine_fakes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;
using std::chrono::milliseconds;

namespace {

// The application object needs argc and argv to outlive it, hence their place before it.
class AuditionTest : public ::testing::Test {
  protected:
    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QCoreApplication app{argc, argv};
};

QSet<int> keys(std::initializer_list<int> k) {
    return QSet<int>(k);
}

// Advances the clock in 10 ms steps, the audition stream consuming in real time.
void runFor(EngineRig& rig, int ms, double& consumed) {
    for (int t = 0; t < ms; t += 10) {
        // The total is kept by the caller, so consumption carries on across several calls instead
        // of starting again at zero.
        consumed += 0.01;
        // Consumption is moved before the timers fire, because the top-up measures its 40 ms from
        // it. Once the stream has closed, only the clock goes on.
        if (!rig.streaming->streams.empty()) rig.streaming->streams.begin()->second.consumed = consumed;
        rig.timers->advance(milliseconds(10));
    }
}

} // namespace

TEST_F(AuditionTest, ANewerPreviewTakesOverTheOlderOnesRelease) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    e.previewNote(60);
    EXPECT_EQ(e.auditionHeld(), keys({60}));
    rig.timers->advance(milliseconds(100));
    // The second preview starts at 100 ms, so its own release is due at 420 ms. A release left
    // over from the first would fall at 320 ms.
    e.previewNote(62);
    EXPECT_EQ(e.auditionHeld(), keys({62})) << "the first key is released when the second starts";
    rig.timers->advance(milliseconds(220)); // the first preview's 320 ms have passed
    EXPECT_EQ(e.auditionHeld(), keys({62}));
    rig.timers->advance(milliseconds(99));
    EXPECT_EQ(e.auditionHeld(), keys({62}));
    rig.timers->advance(milliseconds(1));
    EXPECT_TRUE(e.auditionHeld().isEmpty()) << "320 ms after the second preview";

    // The same key twice keeps sounding until 320 ms after the second.
    e.previewNote(64);
    rig.timers->advance(milliseconds(100));
    // Here both previews share key 64, so a leftover release from the first would cut off the
    // second.
    e.previewNote(64);
    rig.timers->advance(milliseconds(300));
    EXPECT_EQ(e.auditionHeld(), keys({64}));
    rig.timers->advance(milliseconds(20));
    EXPECT_TRUE(e.auditionHeld().isEmpty());

    e.previewNote(65);
    e.stopPreview();
    EXPECT_TRUE(e.auditionHeld().isEmpty());
}

TEST_F(AuditionTest, TheAuditionStreamClosesTwoSecondsAfterTheLastRelease) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    double consumed = 0;
    e.auditionNoteOn(60, 100);
    ASSERT_TRUE(e.auditionStreamOpen());
    auto& stream = rig.streaming->current();
    // 40 ms are 1,764 frames of two bytes each.
    EXPECT_EQ(stream.data.size(), 2 * 1764) << "40 ms rendered ahead";
    EXPECT_EQ(stream.buffering, 0.02);
    runFor(rig, 3000, consumed);
    EXPECT_TRUE(e.auditionStreamOpen()) << "a held key keeps it open";
    // 3,000 ms make 300 ticks, each replacing the 441 frames consumed in 10 ms.
    EXPECT_EQ(rig.streaming->current().data.size(), 2 * (1764 + 300 * 441)) << "topped up to 40 ms each tick";
    EXPECT_GT(*std::max_element(reinterpret_cast<const qint16*>(stream.data.constData()),
                                reinterpret_cast<const qint16*>(stream.data.constData()) + 44100),
              300)
        << "the key sounds";
    e.auditionNoteOff(60);
    // At 1,990 ms the stream must still be open; the next 30 ms carry the time past the two-second
    // mark.
    runFor(rig, 1990, consumed);
    EXPECT_TRUE(e.auditionStreamOpen());
    runFor(rig, 30, consumed);
    EXPECT_FALSE(e.auditionStreamOpen());
    EXPECT_EQ(rig.streaming->disposed.size(), 1);
    EXPECT_FALSE(rig.timers->hasPending()) << "the top-up timer ends with the stream";

    e.auditionNoteOn(62, 100);
    EXPECT_TRUE(e.auditionStreamOpen()) << "the next key opens a new stream";
}

TEST_F(AuditionTest, FedAuditionsPrimeTheOutputAndStopFeedingAfterTwoSilentSeconds) {
    EngineRig rig(false);
    AudioEngine& e = *rig.engine;
    e.auditionNoteOn(60, 100);
    EXPECT_TRUE(e.auditionFeeding());
    EXPECT_TRUE(rig.fed->started);
    // 1575 / 512 is 3.1, rounded up to 4 blocks, and two more make 6. The idle threshold applies
    // here, not the larger one for playback.
    EXPECT_EQ(rig.fed->samples.size(), 6 * 512) << "ceil(1575 / 512) + 2 blocks";
    rig.fed->callback();
    EXPECT_EQ(rig.fed->samples.size(), 7 * 512);
    e.auditionNoteOff(60);
    // Silence is counted in frames fed since the release, so the limit can only be passed at a
    // block boundary: 172 blocks are just short, and block 173 brings the count to 88,576.
    for (int i = 0; i < 172; ++i)
        rig.fed->callback();
    EXPECT_TRUE(e.auditionFeeding()) << "172 blocks are 88,064 frames";
    rig.fed->callback();
    EXPECT_FALSE(e.auditionFeeding()) << "173 blocks exceed 88,199 frames";
    const auto fed = rig.fed->samples.size();
    rig.fed->callback();
    EXPECT_EQ(rig.fed->samples.size(), fed) << "the output falls silent";
}

TEST_F(AuditionTest, BarPreviewTimings) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    const QList<int> chord = e.chordPreviewKeys("C");
    ASSERT_FALSE(chord.isEmpty());
    EXPECT_EQ(chord.first(), 48) << "the bass first";
    const QSet<int> chordSet(chord.begin(), chord.end());

    // 3/4 at tempo 0 plays at 120 bpm: the bar lasts 1.5 s.
    BarPreview preview(e);
    // At 0.5 s per beat, beat 2 falls at 1,000 ms. The note of length 0 still sounds for 250 ms,
    // the note of two beats is cut at the bar end at 1,500 ms, and the one on beat 3 would start
    // at that end and never sounds.
    preview.play(0, QStringLiteral("C"),
                 {{.startBeat = 0, .lengthBeats = 2, .isRest = true},
                  {.startBeat = 2, .lengthBeats = 0, .pitchMidi = 72},
                  {.startBeat = 2, .lengthBeats = 2, .pitchMidi = 74},
                  {.startBeat = 3, .lengthBeats = 1, .pitchMidi = 76}},
                 3.0);
    const struct {
        int atMs;
        QSet<int> held;
    } steps[] = {
        {0, chordSet},
        {999, chordSet},
        {1000, chordSet + keys({72, 74})},
        {1249, chordSet + keys({72, 74})},
        {1250, chordSet + keys({74})},
        {1499, chordSet + keys({74})},
        {1500, {}},
    };
    int now = 0;
    for (const auto& s : steps) {
        // The clock takes differences, so the times in the table must not decrease.
        rig.timers->advance(milliseconds(s.atMs - now));
        now = s.atMs;
        EXPECT_EQ(e.auditionHeld(), s.held) << "at " << s.atMs << " ms";
    }
}

TEST_F(AuditionTest, ABarPreviewStopsItsPredecessorAndLeavesOtherKeysAlone) {
    EngineRig rig;
    AudioEngine& e = *rig.engine;
    e.auditionNoteOn(50, 100); // a key held on the MIDI keyboard
    BarPreview preview(e);
    preview.play(120, QStringLiteral("C"), {{.startBeat = 1, .lengthBeats = 1, .pitchMidi = 72}}, 4.0);
    // The note on beat 1 sounds from 500 to 1,000 ms, so at 600 ms the next preview interrupts it.
    rig.timers->advance(milliseconds(600));
    EXPECT_TRUE(e.auditionHeld().contains(72));

    // "N.C." sounds no chord; the note still plays. The first preview's keys and timers are gone.
    preview.play(120, QStringLiteral("N.C."), {{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 67}}, 4.0);
    EXPECT_EQ(e.auditionHeld(), keys({50, 67}));
    rig.timers->advance(milliseconds(500));
    EXPECT_EQ(e.auditionHeld(), keys({50}));
    // Runs past every time the first preview had scheduled, so a timer it left behind would show
    // up as a changed set.
    rig.timers->advance(milliseconds(2000));
    EXPECT_EQ(e.auditionHeld(), keys({50}));
    EXPECT_EQ(preview.sounding(), QSet<int>());

    preview.play(120, QStringLiteral("xyz"), {{.startBeat = 0, .lengthBeats = 4, .pitchMidi = 60}}, 4.0);
    preview.stop();
    EXPECT_EQ(e.auditionHeld(), keys({50})) << "stop releases only the keys the preview sounded";
}

/*
 * Holds the rendering of a song to WAV to exact lengths and bytes through three ways of driving
 * it. renderSongWav does the work in one call, a job does it in slices as step() is called, and
 * WavRenderRunner takes ownership of a job and steps it from the Qt event loop. The one-call
 * result is the reference whose bytes the other two must reproduce. A job yields its samples once
 * step() has returned false without a cancel. Runner tests connect their handlers, call start()
 * and enter app.exec(), which the handler for the end leaves again.
 */
#include "audio/wav_render.h"

#include "audio_engine_fakes.h"

#include "audio/wav_file.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace cv;
using cv::test::kTimGm;
using cv::test::ZeroRandom;

namespace {

ChordBar chord(double start, double len, const QString& text) {
    return {.startBeat = start, .lengthBeats = len, .chord = text};
}

// Four bars of four beats at 120 bpm last 8 s, so each bar spans 88,200 frames at 44,100 Hz. The
// frame and block counts expected below rest on this length.
SongPtr fourBarsOfChords() {
    QList<BarPtr> bars;
    for (const char* c : {"C", "Am", "F", "G7"})
        bars << Bar::make({.chordBars = {chord(0, 4, c)}});
    return Song::make({.tempoBpm = 120, .bars = bars});
}

WavRenderSetup setup() {
    return {.soundFont = SoundFontSource::fromFile(kTimGm)};
}

// Samples are mono and 16 bits wide, hence two bytes per frame after the header. The frame must
// lie inside the file, as nothing here checks it.
int16_t sampleAt(const QByteArray& wav, qsizetype frame) {
    return qFromLittleEndian<qint16>(wav.constData() + kWavHeaderBytes + 2 * frame);
}

// Scans from up to but not including to, and gives 0 for an empty range. Widening to int before
// abs lets -32768 count as 32768.
int wavPeak(const QByteArray& wav, qsizetype from, qsizetype to) {
    int p = 0;
    for (qsizetype f = from; f < to; ++f)
        p = std::max(p, std::abs(int(sampleAt(wav, f))));
    return p;
}

} // namespace

TEST(RenderSongWav, FourBarsAt120HaveTheExactLengthAndHeader) {
    ZeroRandom random;
    const auto wav = renderSongWav(fourBarsOfChords(), setup(), random);
    ASSERT_TRUE(wav.has_value());
    // Last note-off at 352,800 (8 s); ceil((352,800 + 88,200) / 512) × 512 = 441,344 frames.
    constexpr qsizetype frames = 441'344;
    ASSERT_EQ(wav->size(), 44 + 2 * frames);
    const QByteArray header(
        "RIFF\x24\x78\x0d\x00WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0"
        "data\x00\x78\x0d\x00",
        44);
    EXPECT_EQ(wav->left(44).toHex(' '), header.toHex(' '));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav->constData() + 40), 882'688u);
    // The RIFF size is the data length plus 36: 882,688 + 36 = 882,724.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav->constData() + 4), 882'724u);

    // Every bar sounds; the file ends in silence after the release and reverb have died away.
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_GT(wavPeak(*wav, bar * 88200 + 2000, bar * 88200 + 80000), 1000) << "bar " << bar;
    // 4,410 frames are a tenth of a second. A peak of 2 is allowed, so the tail need not be
    // exactly zero.
    EXPECT_LE(wavPeak(*wav, frames - 4410, frames), 2) << "the last 100 ms are silent";
}

TEST(RenderSongWav, NothingToPlayGivesNone) {
    ZeroRandom random;
    // A rest, an "N.C." chord and an empty chord text each take up time in the song but start no
    // note, so a song with bars can still have nothing to render.
    const auto restsAndNoChord =
        Song::make({.bars = {Bar::make({.chordBars = {chord(0, 4, "N.C.")},
                                        .notes = {{.startBeat = 0, .lengthBeats = 4, .isRest = true}}}),
                             Bar::make({.chordBars = {chord(0, 4, "")}})}});
    EXPECT_EQ(renderSongWav(restsAndNoChord, setup(), random), std::nullopt);
    EXPECT_EQ(renderSongWav(Song::make(), setup(), random), std::nullopt);
    EXPECT_EQ(renderSongWav(nullptr, setup(), random), std::nullopt);
}

TEST(RenderSongWav, MelodyAloneAndRepeatsInWrittenOrder) {
    ZeroRandom random;
    // Two bars inside a repeat: rendered once each; only the melody note in bar 1 sounds.
    const auto song =
        Song::make({.tempoBpm = 120,
                    .bars = {Bar::make({.leadingRepeat = true}),
                             Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 2, .pitchMidi = 72}},
                                        .endBarline = Barline::repeatEnd})}});
    const auto wav = renderSongWav(song, setup(), random);
    ASSERT_TRUE(wav.has_value());
    // Last event at beat 6 (132,300) + 88,200 → 220,672 frames (431 blocks).
    EXPECT_EQ(wav->size(), 44 + 2 * 220'672);
    // Bar 1 starts at frame 88,200 and its two-beat note ends at 132,300. Both windows stay clear
    // of these edges: the first stops 200 frames early, the second lies wholly inside the note.
    EXPECT_LE(wavPeak(*wav, 0, 88000), 2) << "bar 0 is empty";
    EXPECT_GT(wavPeak(*wav, 89000, 130000), 1000);
}

TEST(RenderSongWav, UsesAFreshSynthesiserOfItsOwn) {
    // A live synthesiser holding a note is neither cut nor heard in the file.
    auto live = createSoundFontSynth(SoundFontSource::fromFile(kTimGm));
    live->selectPreset(0, 0);
    live->noteOn(0, 40, 127);
    std::vector<int16_t> block(512);
    live->render(block.data(), 512);

    ZeroRandom random;
    const auto song = Song::make({.tempoBpm = 240, .bars = {Bar::make({.chordBars = {chord(0, 1, "C")}})}});
    const auto first = renderSongWav(song, setup(), random);
    const auto second = renderSongWav(song, setup(), random);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second) << "no state carries over from one rendering to the next";

    // The same note is rendered on without a new noteOn, so sound in this block shows that the two
    // renderings did not release it.
    live->render(block.data(), 512);
    EXPECT_GT(*std::max_element(block.begin(), block.end()), 300) << "the live note still sounds";
}

TEST(RenderSongWav, ReportsFailures) {
    ZeroRandom random;
    auto s = setup();
    s.soundFont = SoundFontSource::fromFile("/nonexistent.sf2");
    EXPECT_THROW(renderSongWav(fourBarsOfChords(), s, random), SoundFontError);

    // At 20 bpm, the slowest tempo, a bar of 4/4 lasts twelve seconds; 5,000 bars exceed what a
    // WAV header can hold.
    const auto huge = Song::make(
        {.tempoBpm = 20, .bars = QList<BarPtr>(5000, Bar::make({.chordBars = {chord(0, 4, "C")}}))});
    // 5,000 bars of 12 s are 60,000 s, or 5,292,000,000 bytes at 88,200 bytes a second, above the
    // 4,294,967,295 that a 32-bit size field can hold.
    EXPECT_THROW(renderSongWav(huge, setup(), random), std::length_error);
}

TEST(WavRenderJob, AdvancesOneSliceOfBlocksPerStepToTheSameBytes) {
    ZeroRandom random;
    const auto whole = renderSongWav(fourBarsOfChords(), setup(), random);
    ASSERT_TRUE(whole);

    auto job = makeSongWavJob(fourBarsOfChords(), setup(), random);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->totalBlocks(), 862);
    EXPECT_EQ(job->progress(), 0.0);
    EXPECT_TRUE(job->takePcm().isEmpty()) << "no result before the last block";
    std::int64_t rendered = 0;
    bool more = true;
    while (more) {
        more = job->step();
        // The last slice is short: six steps of 128 blocks reach 768 and the seventh renders the
        // remaining 94, so the count is capped at 862 instead of reaching 896.
        rendered = std::min<std::int64_t>(rendered + kRenderBlocksPerTurn, 862);
        EXPECT_DOUBLE_EQ(job->progress(), double(rendered) / 862);
        // The step that renders the last block already returns false; no extra call is needed to
        // learn that the job is done.
        EXPECT_EQ(more, rendered < 862);
    }
    EXPECT_TRUE(job->isFinished());
    EXPECT_FALSE(job->step()) << "a finished job stays finished";
    EXPECT_EQ(wavFromPcm(job->takePcm()), *whole);
    EXPECT_EQ(makeSongWavJob(Song::make(), setup(), random), nullptr);
}

TEST(WavRenderJob, CancelStopsBeforeTheNextBlockAndLeavesNoResult) {
    ZeroRandom random;
    auto job = makeSongWavJob(fourBarsOfChords(), setup(), random);
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->step());
    job->cancel();
    EXPECT_FALSE(job->step());
    // Progress keeps the value of the one slice rendered before the cancel, so it does not fall
    // back to 0 or jump to 1.
    EXPECT_DOUBLE_EQ(job->progress(), 128.0 / 862);
    EXPECT_TRUE(job->isCancelled());
    EXPECT_FALSE(job->isFinished());
    EXPECT_TRUE(job->takePcm().isEmpty());

    // From another thread while a worker runs it through: whenever the cancel lands, the worker
    // returns and the job holds no result.
    auto threaded = makeSongWavJob(fourBarsOfChords(), setup(), random);
    std::thread worker([&] {
        while (threaded->step()) {
        }
    });
    threaded->cancel();
    // Joining first means no step() is running when the result is read, and a std::thread
    // destroyed while still joinable would end the program.
    worker.join();
    EXPECT_TRUE(threaded->isCancelled());
    EXPECT_TRUE(threaded->takePcm().isEmpty());
}

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both are
// members, declared before app to be built earlier and destroyed later.
class WavRenderRunnerTest : public ::testing::Test {
  protected:
    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QCoreApplication app{argc, argv};
};

TEST_F(WavRenderRunnerTest, TheEventLoopTurnsBetweenStepsUntilFinished) {
    ZeroRandom random;
    const auto whole = renderSongWav(fourBarsOfChords(), setup(), random);
    WavRenderRunner runner(makeSongWavJob(fourBarsOfChords(), setup(), random));
    QList<double> progress;
    std::optional<QByteArray> result;
    int turnsSeen = 0;
    // Another event source: it must get turns while the rendering runs.
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++turnsSeen; });
    QObject::connect(&runner, &WavRenderRunner::progressChanged, [&](double p) { progress << p; });
    QObject::connect(&runner, &WavRenderRunner::finished, [&](const QByteArray& wav) {
        result = wav;
        other.stop();
        app.quit();
    });
    // A zero-interval timer fires whenever the loop is otherwise free, so turnsSeen stays low if
    // the runner does not return to the loop between steps.
    other.start(0);
    runner.start();
    EXPECT_TRUE(runner.isRunning());
    EXPECT_TRUE(progress.isEmpty()) << "start returns before rendering";
    app.exec();

    ASSERT_TRUE(result);
    EXPECT_EQ(*result, *whole);
    ASSERT_EQ(progress.size(), 7); // ceil(862 / 128) steps
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(turnsSeen, progress.size() - 1) << "other events ran between the steps";
    EXPECT_FALSE(runner.isRunning());
}

TEST_F(WavRenderRunnerTest, CancelEndsWithCancelledAndNoFile) {
    ZeroRandom random;
    WavRenderRunner runner(makeSongWavJob(fourBarsOfChords(), setup(), random));
    int finished = 0, cancelled = 0, steps = 0;
    QObject::connect(&runner, &WavRenderRunner::progressChanged, [&] {
        // The cancel comes from inside the runner's own signal, so the runner must cope with being
        // cancelled while it is still reporting a step.
        if (++steps == 2) runner.cancel();
    });
    QObject::connect(&runner, &WavRenderRunner::finished, [&] { ++finished; });
    QObject::connect(&runner, &WavRenderRunner::cancelled, [&] {
        ++cancelled;
        app.quit();
    });
    runner.start();
    app.exec();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(finished, 0);
    // Two slices of 128 blocks were rendered before the cancel took effect, and the runner still
    // reports them afterwards.
    EXPECT_DOUBLE_EQ(runner.progress(), 256.0 / 862);
}

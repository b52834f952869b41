// The WAV rendering on a worker thread: the same bytes as rendering at once, progress and the end
// heard through the starting thread's event loop, cancel and failures, and a safe early end.
#include "audio/wav_render_thread.h"

#include "audio_engine_fakes.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace cv;
using cv::test::kTimGm;
using cv::test::ZeroRandom;

namespace {

// Chords alternate from C, so four bars give C, G7, C, G7. Each bar lasts 2 s, which makes count
// the way to choose how long a rendering takes.
SongPtr chordBars(int count) {
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i)
        bars << Bar::make({.chordBars = {{.lengthBeats = 4, .chord = i % 2 ? "G7" : "C"}}});
    return Song::make({.tempoBpm = 120, .bars = bars});
}

WavRenderSetup renderSetup(const QString& soundFont = kTimGm) {
    return {.soundFont = SoundFontSource::fromFile(soundFont)};
}

class WavRenderThreadTest : public ::testing::Test {
  protected:
    // Runs the event loop until the rendering ended or 60 s passed.
    void runUntilEnded(WavRenderThread& render) {
        // A rendering that never ends makes the loop quit after the timeout without failing here,
        // so callers must check afterwards which signals arrived.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &app, &QCoreApplication::quit);
        guard.start(60000);
        // Queued, so quit runs in a later turn of the loop, after the handlers that the test
        // connected directly have recorded the outcome. These connections may follow start(),
        // because the signals wait for the loop to turn.
        QObject::connect(&render, &WavRenderThread::cancelled, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QObject::connect(&render, &WavRenderThread::finished, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QObject::connect(&render, &WavRenderThread::failed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        app.exec();
    }

    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QCoreApplication app{argc, argv};
};

} // namespace

TEST_F(WavRenderThreadTest, RendersTheSameBytesAsAtOnceAndReportsProgressInOrder) {
    ZeroRandom random;
    const auto whole = renderSongWav(chordBars(4), renderSetup(), random);
    ASSERT_TRUE(whole);
    // The render owns this random source, separate from the one used for the reference above, so
    // the worker shares no random object with the test.
    WavRenderThread render(chordBars(4), renderSetup(), std::make_unique<ZeroRandom>());
    QList<double> progress;
    std::vector<std::optional<QByteArray>> results;
    QObject::connect(&render, &WavRenderThread::progressChanged, [&](double p) { progress << p; });
    QObject::connect(&render, &WavRenderThread::finished,
                     [&](const std::optional<QByteArray>& wav) { results.push_back(wav); });
    render.start();
    EXPECT_TRUE(render.isRunning());
    EXPECT_TRUE(progress.isEmpty()) << "nothing arrives before the event loop turns";
    runUntilEnded(render);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(*results[0], *whole);
    ASSERT_EQ(progress.size(), 7); // ceil(862 / 128) slices
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_FALSE(render.isRunning());
}

TEST_F(WavRenderThreadTest, CancelEndsWithCancelledAndNoResult) {
    // 200 bars last 400 s, about 34,600 blocks or 271 slices. The first report is near 0.004,
    // which leaves the cancel ample time to take effect before half the work is done.
    WavRenderThread render(chordBars(200), renderSetup());
    int finished = 0, cancelled = 0;
    double lastProgress = 0;
    QObject::connect(&render, &WavRenderThread::progressChanged, [&](double p) {
        lastProgress = p;
        // Each report that arrives repeats the cancel, so calling it more than once must be
        // harmless and still give a single cancelled signal.
        render.cancel();
    });
    QObject::connect(&render, &WavRenderThread::finished, [&] { ++finished; });
    QObject::connect(&render, &WavRenderThread::cancelled, [&] { ++cancelled; });
    render.start();
    runUntilEnded(render);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_LT(lastProgress, 0.5) << "the rendering stopped early";
}

TEST_F(WavRenderThreadTest, NothingToPlayFinishesWithNoneAndFailuresCarryTheirMessage) {
    WavRenderThread silent(Song::make({.bars = {Bar::make({.notes = {{.lengthBeats = 4, .isRest = true}}})}}),
                           renderSetup());
    std::vector<std::optional<QByteArray>> results;
    QObject::connect(&silent, &WavRenderThread::finished,
                     [&](const std::optional<QByteArray>& wav) { results.push_back(wav); });
    silent.start();
    runUntilEnded(silent);
    ASSERT_EQ(results.size(), 1u);
    // A song without notes is a normal end: finished arrives with an empty optional, and callers
    // must test it before using the bytes.
    EXPECT_FALSE(results[0].has_value());

    WavRenderThread broken(chordBars(1), renderSetup(QStringLiteral("/nonexistent.sf2")));
    QStringList failures;
    QObject::connect(&broken, &WavRenderThread::failed, [&](const QString& m) { failures << m; });
    broken.start();
    runUntilEnded(broken);
    // The SoundFont error arises after start() and reaches the caller as one failed signal with a
    // text, not as an exception.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures[0].isEmpty());
}

TEST_F(WavRenderThreadTest, DestroyingItWhileRenderingStopsTheWorkerFirst) {
    auto render = std::make_unique<WavRenderThread>(chordBars(200), renderSetup());
    int heard = 0;
    QObject::connect(render.get(), &WavRenderThread::finished, [&] { ++heard; });
    render->start();
    render.reset(); // AddressSanitizer reports a worker that outlives it
    // Turning the loop a few times delivers events still queued from the worker, so a finished
    // signal surviving the destruction would be counted. heard is declared after render but
    // outlives the object, which reset() has already destroyed.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(heard, 0);
}

// The real outputs on SDL's audio drivers: "disk" writes what the device plays into a file,
// "dummy" plays into nothing at the speed of a sound card.
#include "audio/sdl_audio.h"

#include "audio/audio_engine.h"
#include "audio/pcm_ring.h"
#include "audio_engine_fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <array>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

using namespace cv;
using namespace cv::test;

namespace {

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override { savedDriver_ = qgetenv("SDL_AUDIODRIVER"); }
    void TearDown() override { qputenv("SDL_AUDIODRIVER", savedDriver_); }

    void runEventLoop(int ms) {
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
        app.exec();
    }
    // Runs the event loop until `done` holds, checked every 10 ms, or `ms` have passed.
    void runUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            runEventLoop(10);
    }

    // Runs the event loop until the disk driver's file at `path` holds `seconds` of `channels` 16-bit
    // samples at 44.1 kHz: the device has played that long, however busy the machine is.
    void playUntilTheFileHolds(const QString& path, double seconds, int channels) {
        const qint64 bytes = qint64(seconds * 44100) * 2 * channels;
        runUntil([&] { return QFileInfo(path).size() >= bytes; }, 60'000);
    }

    // Plays restThenNote() on SDL's disk driver until 2.3 s were played and returns what it wrote.
    QByteArray playToDisk(const QString& path, AudioEngineParts parts, bool& streamed);

    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QCoreApplication app{argc, argv};
    QByteArray savedDriver_;
};

// One second of rest, then a melody note for a second, at 120 bpm.
SongPtr restThenNote() {
    return Song::make(
        {.tempoBpm = 120,
         .bars = {Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 2, .isRest = true},
                                       {.startBeat = 2, .lengthBeats = 2, .pitchMidi = 72}}})}});
}

// Peak of the samples in [from, to) seconds of an interleaved 16-bit file.
int peak(const QByteArray& file, int channels, double from, double to) {
    const qsizetype frames = file.size() / 2 / channels;
    int p = 0;
    for (qsizetype f = qsizetype(from * 44100); f < std::min(frames, qsizetype(to * 44100)); ++f) {
        for (int c = 0; c < channels; ++c) {
            p = std::max(p,
                         std::abs(int(qFromLittleEndian<qint16>(file.constData() + 2 * (f * channels + c)))));
        }
    }
    return p;
}

} // namespace

QByteArray SdlAudioTest::playToDisk(const QString& path, AudioEngineParts parts, bool& streamed) {
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(path));
    {
        parts.soundFont = SoundFontSource::fromFile(kTimGm);
        AudioEngine engine(std::move(parts));
        engine.song = restThenNote();
        engine.play(false, 0);
        EXPECT_TRUE(engine.isPlaying());
        streamed = engine.streaming();
        // The streamed output plays stereo, the fed one mono.
        playUntilTheFileHolds(path, 2.3, streamed ? 2 : 1);
        engine.stop();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

TEST_F(SdlAudioTest, TheStreamedOutputPlaysTheSongIntoTheDevice) {
    QTemporaryDir dir;
    bool streamed = false;
    const QByteArray file = playToDisk(dir.filePath("stream.raw"), {}, streamed);
    EXPECT_TRUE(streamed);
    ASSERT_GE(file.size(), 2 * 2 * 44100 * 3 / 2) << "at least 1.5 s of stereo";
    EXPECT_LE(peak(file, 2, 0.0, 0.9), 2) << "the song's first second is a rest";
    EXPECT_GT(peak(file, 2, 0.9, 2.2), 1000) << "the note sounds";
}

TEST_F(SdlAudioTest, TheFedOutputPlaysTheSongIntoTheDevice) {
    QTemporaryDir dir;
    bool streamed = true;
    AudioEngineParts parts;
    auto failing = std::make_unique<FakeStreaming>();
    failing->failInit = true;
    parts.streaming = std::move(failing);
    const QByteArray file = playToDisk(dir.filePath("fed.raw"), std::move(parts), streamed);
    EXPECT_FALSE(streamed);
    ASSERT_GE(file.size(), 2 * 44100 * 3 / 2) << "at least 1.5 s of mono";
    EXPECT_LE(peak(file, 1, 0.0, 0.9), 2) << "the song's first second is a rest";
    EXPECT_GT(peak(file, 1, 0.9, 2.2), 1000) << "the note sounds";
}

TEST_F(SdlAudioTest, DestroyingAPlayingEngineStopsTheAudioThreadsFirst) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    for (bool streamingWorks : {true, false}) {
        AudioEngineParts parts{.soundFont = SoundFontSource::fromFile(kTimGm)};
        if (!streamingWorks) {
            auto failing = std::make_unique<FakeStreaming>();
            failing->failInit = true;
            parts.streaming = std::move(failing);
        }
        auto engine = std::make_unique<AudioEngine>(std::move(parts));
        engine->song = Song::make(
            {.tempoBpm = 120, .bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "C"}}})}});
        engine->play(true, 1);
        ASSERT_TRUE(engine->isPlaying());
        // The audio threads are at work once the position moves.
        QSignalSpy moved(engine.get(), &AudioEngine::positionChanged);
        runUntil([&] { return !moved.isEmpty(); }, 60'000);
        EXPECT_FALSE(moved.isEmpty());
        EXPECT_TRUE(engine->isPlaying());
        engine.reset(); // AddressSanitizer reports any read of freed state by an audio thread
    }
}

TEST_F(SdlAudioTest, WithoutAnyDeviceTheEngineIsUnavailableAndPlayDoesNothing) {
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    AudioEngine engine(AudioEngineParts{.soundFont = SoundFontSource::fromFile(kTimGm)});
    QSignalSpy unavailable(&engine, &AudioEngine::unavailableChanged);
    engine.prewarm();
    ASSERT_TRUE(unavailable.wait(30'000)) << "the outputs are set up once the SoundFont is loaded";
    EXPECT_TRUE(engine.unavailable());
    EXPECT_FALSE(engine.isReady());
    EXPECT_EQ(unavailable.count(), 1);
    engine.song = restThenNote();
    engine.play(false, 0);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(engine.position(), 0.0);
}

TEST_F(SdlAudioTest, AStreamLimitsWhatWaitsNotWhatWasPlayed) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    SdlStreamingAudio audio;
    audio.init(44100, 512);
    // Room for 0.2 s waiting; a second of audio goes through it in tenths.
    const StreamId stream = audio.createStream(2 * 8820, 0.0);
    const VoiceHandle voice = audio.play(stream);
    const QByteArray tenth(2 * 4410, '\0');
    EXPECT_THROW(audio.append(stream, tenth + tenth + tenth), AudioDeviceError) << "0.3 s do not fit";
    for (int i = 1; i <= 10; ++i) {
        ASSERT_NO_THROW(audio.append(stream, tenth)) << "tenth " << i;
        // Wait until less than a tenth is left waiting.
        runUntil([&] { return audio.consumedSeconds(stream) >= (i - 1) * 0.1; }, 10'000);
    }
    audio.markEnded(stream);
    runUntil([&] { return !audio.isValidVoice(voice); }, 10'000);
    EXPECT_FALSE(audio.isValidVoice(voice)) << "an ended stream's voice ends when it has played out";
    EXPECT_DOUBLE_EQ(audio.consumedSeconds(stream), 1.0);
    EXPECT_THROW(audio.consumedSeconds(stream + 1), AudioDeviceError);
}

TEST_F(SdlAudioTest, TheFedOutputRestsOnceEverythingFedWasPlayedAndWakesOnStart) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    SdlPcmOutput out;
    const std::vector<std::int16_t> block(512, 1000);
    int asked = 0;
    int blocksToGive = 0;
    out.setFeedCallback([&] {
        ++asked;
        if (blocksToGive > 0) {
            --blocksToGive;
            out.feed(block.data(), int(block.size()));
        }
    });
    out.setup(1, 1575, 44100);
    // The second round: a device that rested plays again when started.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        blocksToGive = 20; // about a quarter of a second
        out.feed(block.data(), int(block.size()));
        out.start();
        EXPECT_TRUE(out.deviceRunning());
        runUntil([&] { return !out.deviceRunning(); }, 5000);
        EXPECT_FALSE(out.deviceRunning()) << "nothing left to feed: the device rests";
        EXPECT_EQ(blocksToGive, 0) << "every block was asked for";
        EXPECT_EQ(out.buffered(), 0u) << "and played before the device rested";
        // A running device would ask about 43 times in half a second, waking this thread each time.
        const int before = asked;
        // What must not happen has no event to wait for: the test watches for half a second.
        runEventLoop(500);
        EXPECT_EQ(asked, before) << "a resting device asks for nothing";
    }
}

TEST_F(SdlAudioTest, AfterPlaybackOnTheFedOutputItsDeviceRests) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    auto fed = std::make_unique<SdlPcmOutput>();
    SdlPcmOutput* device = fed.get();
    auto failing = std::make_unique<FakeStreaming>();
    failing->failInit = true;
    AudioEngine engine(AudioEngineParts{.streaming = std::move(failing),
                                        .fedOutput = std::move(fed),
                                        .soundFont = SoundFontSource::fromFile(kTimGm)});
    // Half a second: one bar of 2/4 at 240 bpm.
    engine.song = Song::make({.tempoBpm = 240,
                              .timeSigNumerator = 2,
                              .bars = {Bar::make({.chordBars = {{.lengthBeats = 2, .chord = "C"}}})}});
    engine.play(false, 0);
    ASSERT_TRUE(engine.isPlaying());
    EXPECT_FALSE(engine.streaming());
    EXPECT_TRUE(device->deviceRunning());
    runUntil([&] { return !engine.isPlaying(); }, 5000);
    EXPECT_FALSE(engine.isPlaying());
    runUntil([&] { return !device->deviceRunning(); }, 3000);
    EXPECT_FALSE(device->deviceRunning()) << "the played-out song leaves the device resting";
}

TEST_F(SdlAudioTest, OpeningTheDevicesLeavesTheProgramsSignalHandlersAlone) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    const std::array<int, 2> asked{SIGINT, SIGTERM};
    std::array<struct sigaction, 2> before{};
    for (size_t i = 0; i < asked.size(); ++i)
        sigaction(asked[i], nullptr, &before[i]);
    const auto expectUntouched = [&](const char* device) {
        for (size_t i = 0; i < asked.size(); ++i) {
            struct sigaction now {};
            sigaction(asked[i], nullptr, &now);
            EXPECT_EQ(now.sa_handler, before[i].sa_handler)
                << "signal " << asked[i] << " stays the program's with the " << device << " output open";
        }
    };
    // One device at a time: the dummy driver opens no second one.
    {
        SdlStreamingAudio streamed;
        streamed.init(44100, 512);
        expectUntouched("streamed");
    }
    SdlPcmOutput fed;
    fed.setup(1, 1575, 44100);
    fed.start();
    expectUntouched("fed");
}

TEST(PcmRing, CarriesAnyAmountThroughItsFixedRoomInOrder) {
    PcmRing ring(7);
    std::vector<std::int16_t> in(100), out;
    std::iota(in.begin(), in.end(), std::int16_t(0));
    std::size_t pushed = 0;
    std::int16_t buf[5];
    while (out.size() < in.size()) {
        pushed += ring.push(in.data() + pushed, std::min<std::size_t>(5, in.size() - pushed));
        EXPECT_LE(ring.queued(), 7u);
        const std::size_t got = ring.pop(buf, 3);
        out.insert(out.end(), buf, buf + got);
    }
    EXPECT_EQ(out, in);
    EXPECT_EQ(ring.push(in.data(), 10), 7u) << "a full ring takes only what fits";
    EXPECT_EQ(ring.space(), 0u);
}

namespace {

// A short note, then rests: whatever sounds after the note has ended is its tail.
SongPtr shortNoteThenRests() {
    return Song::make(
        {.tempoBpm = 120,
         .bars = {Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 0.5, .pitchMidi = 72},
                                       {.startBeat = 0.5, .lengthBeats = 3.5, .isRest = true}}}),
                  Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 4, .isRest = true}}})}});
}

SongPtr restsOnly() {
    return Song::make({.tempoBpm = 120,
                       .bars = {Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 4, .isRest = true}}})}});
}

// Mean absolute level of the samples in [from, to) seconds of an interleaved 16-bit file.
double level(const QByteArray& file, int channels, double from, double to) {
    const qsizetype frames = file.size() / 2 / channels;
    double sum = 0;
    qsizetype n = 0;
    for (qsizetype f = qsizetype(from * 44100); f < std::min(frames, qsizetype(to * 44100)); ++f) {
        for (int c = 0; c < channels; ++c) {
            sum += std::abs(int(qFromLittleEndian<qint16>(file.constData() + 2 * (f * channels + c))));
            ++n;
        }
    }
    return n ? sum / double(n) : 0;
}

// Seconds from the file's start to its first sound: on a busy machine the device writes silence for a
// while before the engine's first buffer reaches it.
double onsetSeconds(const QByteArray& file, int channels) {
    const qsizetype samples = file.size() / 2;
    for (qsizetype i = 0; i < samples; ++i)
        if (std::abs(int(qFromLittleEndian<qint16>(file.constData() + 2 * i))) > 30)
            return double(i / channels) / 44100;
    return 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(SdlAudioTest, TheReverbTailSoundsOnlyWithTheReverbOn) {
    QTemporaryDir dir;
    qputenv("SDL_AUDIODRIVER", "disk");
    double tail[2] = {0, 0};
    double note[2] = {0, 0};
    for (const bool on : {false, true}) {
        const QString path = dir.filePath(on ? "wet.raw" : "dry.raw");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(path));
        {
            AudioEngineParts parts;
            parts.soundFont = SoundFontSource::fromFile(kTimGm);
            AudioEngine engine(std::move(parts));
            ASSERT_TRUE(prewarmAndWait(engine));
            engine.setReverb(on, 0.95, 0.1, 0.9);
            engine.song = shortNoteThenRests();
            engine.play(false, 0);
            ASSERT_TRUE(engine.streaming());
            // The note and 2 s of its tail, with room for a late first buffer.
            playUntilTheFileHolds(path, 3, 2);
            engine.stop();
        }
        const QByteArray file = readAll(path);
        // The note and its tail, timed from the note's first sound.
        const double start = onsetSeconds(file, 2);
        ASSERT_GE(file.size(), qsizetype((start + 2) * 44100) * 2 * 2)
            << "2 s of stereo after the note began";
        note[on] = level(file, 2, start, start + 0.25);
        tail[on] = level(file, 2, start + 0.9, start + 1.9);
    }
    RecordProperty("dry_tail", std::to_string(tail[false]));
    RecordProperty("wet_tail", std::to_string(tail[true]));
    EXPECT_GT(note[false], 100) << "the note sounds";
    EXPECT_GT(tail[true], 4 * tail[false] + 5) << "dry tail " << tail[false] << ", wet tail " << tail[true];
}

TEST_F(SdlAudioTest, ANewBufferSizeOpensTheDeviceAgainAndItStillPlays) {
    QTemporaryDir dir;
    const QString path = dir.filePath("reopened.raw");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(path));
    {
        AudioEngineParts parts;
        parts.soundFont = SoundFontSource::fromFile(kTimGm);
        AudioEngine engine(std::move(parts));
        engine.song = restsOnly();
        engine.play(false, 0);
        ASSERT_TRUE(engine.streaming());
        playUntilTheFileHolds(path, 1.5, 2);
        engine.stop();
        // Stopped: the device is closed and opened again with the new size at once.
        engine.setBufferFrames(2048);
        EXPECT_EQ(engine.bufferFrames(), 2048);
        engine.song = restThenNote();
        engine.play(false, 0);
        EXPECT_TRUE(engine.streaming());
        // The device opened again starts its file anew.
        playUntilTheFileHolds(path, 2.3, 2);
        engine.stop();
    }
    // The device opened again starts its file anew: what it holds is the second playback.
    const QByteArray file = readAll(path);
    ASSERT_GE(file.size(), 2 * 2 * 44100 * 3 / 2);
    EXPECT_LE(peak(file, 2, 0.0, 0.9), 2) << "the song's first second is a rest";
    EXPECT_GT(peak(file, 2, 0.9, 2.2), 1000) << "the note sounds through the device opened again";
}

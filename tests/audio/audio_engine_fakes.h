/*
 * Replaces the audio engine's devices, clock and random source by fakes whose state lies in public
 * fields. A test sets a failure flag or the time, drives the engine, and then reads what arrived.
 * EngineRig hands the fakes over to an engine and keeps plain pointers to them, and prewarmAndWait
 * brings that engine to readiness.
 */
#pragma once
// Devices that record what the engine does with them, and a clock the test sets, so the engine
// runs with the real FluidSynth and nothing else real.

#include "audio/audio_engine.h"
#include "platform/timer_source.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <map>

namespace cv::test {

// A real file on the machine: tests that load the sound font need it installed at this path.
inline const QString kTimGm = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");

struct FakeStreaming final : StreamingAudioEngine {
    struct Stream {
        QByteArray data;
        bool ended = false;
        std::int64_t maxBytes = 0;
        double buffering = 0;
        double consumed = 0;
    };
    bool failInit = false;
    QList<int> initFrames; // buffer size of every successful init
    int deinits = 0;
    std::map<StreamId, Stream> streams;
    // Disposing also erases the stream from the map, so this list is the only trace left of it.
    QList<StreamId> disposed;
    std::map<VoiceHandle, StreamId> voices;
    QList<VoiceHandle> stopped;
    bool reverbActive = false;
    // The starting values differ from ordinary settings, so a call of the setter can be seen;
    // likewise freeze starts true to show when it is switched off.
    double roomSize = -1, damp = -1, wet = -1;
    bool freeze = true;
    StreamId next = 1;

    void init(int, int frames) override {
        // Thrown before anything is recorded, so a failed init leaves no entry in initFrames.
        if (failInit) throw AudioDeviceError("no device");
        initFrames << frames;
    }
    void deinit() override { ++deinits; }
    StreamId createStream(std::int64_t maxBytes, double buffering) override {
        // Ids count up from 1 and are not reused, so an entry in disposed names exactly one
        // stream.
        streams[next] = {.maxBytes = maxBytes, .buffering = buffering};
        return next++;
    }
    // at() throws for an unknown or disposed stream, so audio sent too late fails the test instead
    // of creating a new entry.
    void append(StreamId s, const QByteArray& pcm) override { streams.at(s).data += pcm; }
    void markEnded(StreamId s) override { streams.at(s).ended = true; }
    VoiceHandle play(StreamId s) override {
        // Stream 1 gets voice 101, which keeps handles and ids apart; playing the same stream
        // again yields the same handle.
        voices[100 + s] = s;
        return 100 + s;
    }
    void stopVoice(VoiceHandle v) override {
        stopped << v;
        // This is what makes isValidVoice false. Disposing a stream leaves its voice valid until
        // it is stopped.
        voices.erase(v);
    }
    void disposeStream(StreamId s) override {
        disposed << s;
        streams.erase(s);
    }
    bool isValidVoice(VoiceHandle v) const override { return voices.count(v) > 0; }
    double consumedSeconds(StreamId s) const override { return streams.at(s).consumed; }
    std::optional<double> takeUnderrun(StreamId) override { return std::nullopt; }
    bool isReverbActive() const override { return reverbActive; }
    void setReverbActive(bool a) override { reverbActive = a; }
    void setReverbFreeze(bool f) override { freeze = f; }
    void setReverbRoomSize(double v) override { roomSize = v; }
    void setReverbDamp(double v) override { damp = v; }
    void setReverbWet(double v) override { wet = v; }

    // The one stream of the running playback.
    Stream& current() { return streams.begin()->second; }
    // Counts two bytes, one 16-bit sample, as a frame: 4096 bytes are 2048 frames. At least one
    // stream must exist, since current() takes the first in the map.
    qsizetype framesPushed() { return current().data.size() / 2; }
};

struct FakeFed final : PcmSoundOutput {
    bool failSetup = false;
    bool setUp = false;
    bool started = false;
    // The first entry comes from setup, later ones from setFeedThreshold as well.
    QList<int> thresholds;
    QList<std::int16_t> samples;
    // Nothing here calls it; a test does so itself to ask for samples as a device would.
    std::function<void()> callback;

    void setFeedCallback(std::function<void()> cb) override { callback = std::move(cb); }
    void setup(int, int threshold, int) override {
        if (failSetup) throw AudioDeviceError("no device");
        setUp = true;
        thresholds << threshold;
    }
    void feed(const std::int16_t* s, int n) override {
        for (int i = 0; i < n; ++i)
            samples << s[i];
    }
    void start() override { started = true; }
    void setFeedThreshold(int frames) override { thresholds << frames; }
    void release() override {}
};

// Time stands still until a test writes seconds. start() sets it back to zero, so a value written
// earlier is lost.
struct FakeClock final : PlaybackClock {
    double seconds = 0;
    void start() override { seconds = 0; }
    double elapsedSeconds() const override { return seconds; }
};

// Draws the lowest value each time, which makes anything random come out the same in every run.
struct ZeroRandom final : RandomSource {
    double nextDouble() override { return 0.0; }
    int nextInt(int) override { return 0; }
};

// An engine on the fakes; the pointers stay valid while the engine lives.
struct EngineRig {
    // Owned by the engine once the constructor has wrapped them, so the rig must not delete them.
    FakeStreaming* streaming = new FakeStreaming;
    FakeFed* fed = new FakeFed;
    FakeClock* clock = new FakeClock;
    ManualTimerSource* timers = new ManualTimerSource;
    std::unique_ptr<AudioEngine> engine;

    explicit EngineRig(bool streamingWorks = true, const QString& soundFont = kTimGm) {
        // Set before the engine receives the fake, so that its very first init already fails.
        streaming->failInit = !streamingWorks;
        engine = std::make_unique<AudioEngine>(AudioEngineParts{
            .streaming = std::unique_ptr<StreamingAudioEngine>(streaming),
            .fedOutput = std::unique_ptr<PcmSoundOutput>(fed),
            .clock = std::unique_ptr<PlaybackClock>(clock),
            .random = std::make_unique<ZeroRandom>(),
            .soundFont = SoundFontSource::fromFile(soundFont),
            .timers = std::unique_ptr<TimerSource>(timers),
        });
    }
};

// Prewarms and runs the event loop until the load's completion has set the engine up; false when it
// did not within 30 s.
inline bool prewarmAndWait(AudioEngine& engine) {
    // Created before prewarm so that no emission is missed. wait() reacts only to a new signal,
    // hence the isReady check first for an engine that is ready by then.
    QSignalSpy ready(&engine, &AudioEngine::readyChanged);
    engine.prewarm();
    return engine.isReady() || ready.wait(30'000);
}

} // namespace cv::test

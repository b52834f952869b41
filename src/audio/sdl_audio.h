#pragma once
// The streamed and the fed output on SDL2 audio devices, with STK's FreeVerb as the streamed
// output's global reverb. SDL runs the device callbacks on its audio thread; they only read
// lock-free rings and atomics, and the UI thread holds the device lock only to add or remove a
// voice, so a stalled UI thread lets the sound run dry into silence, never into old data.

#include "audio/audio_output.h"
#include "audio/pcm_ring.h"

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace stk {
class FreeVerb;
}

namespace cv {

class SdlStreamingAudio final : public StreamingAudioEngine {
  public:
    SdlStreamingAudio();
    ~SdlStreamingAudio() override;

    void init(int sampleRate, int bufferFrames) override;
    void deinit() override;
    StreamId createStream(std::int64_t maxBytes, double bufferingSeconds) override;
    void append(StreamId stream, const QByteArray& pcm) override;
    void markEnded(StreamId stream) override;
    VoiceHandle play(StreamId stream) override;
    void stopVoice(VoiceHandle voice) override;
    void disposeStream(StreamId stream) override;
    bool isValidVoice(VoiceHandle voice) const override;
    double consumedSeconds(StreamId stream) const override;
    std::optional<double> takeUnderrun(StreamId stream) override;
    bool isReverbActive() const override { return reverbActive_.load(); }
    void setReverbActive(bool active) override;
    void setReverbFreeze(bool frozen) override;
    void setReverbRoomSize(double value) override;
    void setReverbDamp(double value) override;
    void setReverbWet(double value) override;

    // One device period: mixes the playing voices into `frames` stereo frames. The SDL callback;
    // public so the benchmark measures exactly what the audio thread does.
    void mix(std::int16_t* stereoOut, int frames);

    struct Stream;

  private:
    struct Voice {
        VoiceHandle handle = 0;
        Stream* stream = nullptr;
        bool done = false; // written by the audio thread under the device lock
    };
    struct ReverbParams {
        std::atomic<bool> dirty{false};
        std::atomic<bool> freeze{false};
        std::atomic<double> roomSize{0.5}, damp{0.5}, wet{0.3};
    };

    Stream& stream(StreamId id) const;
    void lock() const;
    void unlock() const;

    unsigned device_ = 0;
    int sampleRate_ = 44100;
    std::map<StreamId, std::unique_ptr<Stream>> streams_;
    std::vector<Voice> voices_; // guarded by the device lock
    StreamId nextStream_ = 1;
    VoiceHandle nextVoice_ = 1;
    std::unique_ptr<stk::FreeVerb> reverb_;
    std::atomic<bool> reverbActive_{false};
    ReverbParams params_;
    // Sized on construction; the audio thread never allocates.
    std::vector<float> mixBuffer_;
    std::vector<std::int16_t> pullBuffer_;
};

class SdlPcmOutput final : public PcmSoundOutput {
  public:
    SdlPcmOutput();
    ~SdlPcmOutput() override;

    void setFeedCallback(std::function<void()> callback) override { callback_ = std::move(callback); }
    void setup(int channels, int feedThreshold, int sampleRate) override;
    void feed(const std::int16_t* samples, int count) override;
    void start() override;
    void setFeedThreshold(int frames) override { threshold_.store(frames); }
    void release() override;

    std::size_t buffered() const { return ring_ ? ring_->queued() : 0; }
    // Whether the device is open and calling for data. It rests once the application had nothing
    // more to give and everything fed was played, so an idle device wakes no one; start() wakes it.
    bool deviceRunning() const;

  private:
    static void callback(void* self, unsigned char* stream, int len);
    void openDevice();
    void serviceFeed();
    void rest();

    unsigned device_ = 0;
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::unique_ptr<PcmRing> ring_;
    std::function<void()> callback_;
    std::atomic<int> threshold_{1575};
    std::atomic<bool> requestPending_{false};
    std::size_t fedSamples_ = 0;
    // Receives the audio thread's feed requests on the UI thread; requests still queued when
    // the output goes away die with it.
    std::unique_ptr<QObject> context_;
};

class SteadyPlaybackClock final : public PlaybackClock {
  public:
    void start() override { timer_.start(); }
    double elapsedSeconds() const override { return timer_.isValid() ? timer_.nsecsElapsed() / 1e9 : 0.0; }

  private:
    QElapsedTimer timer_;
};

} // namespace cv

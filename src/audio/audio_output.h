#pragma once
// The two ways sound reaches the audio device, as the engine sees them: a streaming audio engine
// that plays buffer streams of rendered PCM (with a global reverb), and a fed PCM output that
// asks for blocks whenever it runs low. Both take 16-bit mono PCM at 44,100 Hz. The SDL
// implementations are in sdl_audio.h; tests put fakes in their place.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace cv {

// An audio device or stream that cannot be opened or used.
class AudioDeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Prints an audio failure as one "[AudioEngine] " line: what failed, then the error.
void logAudioFailure(const char* what, const std::exception& e);

using StreamId = int;
using VoiceHandle = int;

class StreamingAudioEngine {
  public:
    virtual ~StreamingAudioEngine() = default;

    // Opens the default output device (stereo) with this buffer size; throws AudioDeviceError.
    virtual void init(int sampleRate, int bufferFrames) = 0;
    // Closes the device; every stream and voice is gone afterwards.
    virtual void deinit() = 0;

    // A stream of 16-bit mono PCM: at most maxBytes queued and not yet played (played data is
    // released), and `bufferingSeconds` collected before it starts sounding.
    virtual StreamId createStream(std::int64_t maxBytes, double bufferingSeconds) = 0;
    // Throws AudioDeviceError for an unknown stream or when the data would exceed its room.
    virtual void append(StreamId stream, const QByteArray& pcm) = 0;
    virtual void markEnded(StreamId stream) = 0;
    virtual VoiceHandle play(StreamId stream) = 0;
    virtual void stopVoice(VoiceHandle voice) = 0;
    virtual void disposeStream(StreamId stream) = 0;
    // False once the voice was stopped or its ended stream has played out.
    virtual bool isValidVoice(VoiceHandle voice) const = 0;
    // Seconds of the stream's audio played so far; throws AudioDeviceError for an unknown stream.
    virtual double consumedSeconds(StreamId stream) const = 0;
    // The stream time of the last time the stream ran dry before its end, once, then none.
    virtual std::optional<double> takeUnderrun(StreamId stream) = 0;

    virtual bool isReverbActive() const = 0;
    virtual void setReverbActive(bool active) = 0;
    virtual void setReverbFreeze(bool frozen) = 0;
    virtual void setReverbRoomSize(double value) = 0;
    virtual void setReverbDamp(double value) = 0;
    virtual void setReverbWet(double value) = 0;
};

// The fed output (its buffer is filled block by block by the application).
class PcmSoundOutput {
  public:
    virtual ~PcmSoundOutput() = default;

    // Called on the UI thread whenever fewer than the threshold's frames are buffered.
    virtual void setFeedCallback(std::function<void()> callback) = 0;
    // Makes sure a device can be opened; throws AudioDeviceError.
    virtual void setup(int channels, int feedThreshold, int sampleRate) = 0;
    virtual void feed(const std::int16_t* samples, int count) = 0;
    // Starts playing what is fed; throws AudioDeviceError when the device cannot be opened.
    virtual void start() = 0;
    virtual void setFeedThreshold(int frames) = 0;
    virtual void release() = 0;
};

// The stopwatch that estimates the playback position when a stream cannot tell its time.
class PlaybackClock {
  public:
    virtual ~PlaybackClock() = default;
    virtual void start() = 0;
    virtual double elapsedSeconds() const = 0;
};

} // namespace cv

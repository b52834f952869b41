/*
 * Plays 16-bit sound in two ways. The streaming side queues mono samples in a ring per stream; the
 * device callback pops them, sums the playing voices, optionally adds reverb and writes stereo. A
 * stream is created, filled and played, and marking it ended tells the callback that a dry ring is
 * the end rather than an underrun. The fed side drains a single ring and, below a threshold, posts
 * a request to the UI thread, where the application is asked for more.
 */
#include "audio/sdl_audio.h"

#include <QDebug>
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <stk/FreeVerb.h>

namespace cv {
namespace {

// The longest audio a stream holds queued, whatever its byte limit: far more than any lead.
constexpr std::size_t kStreamRingSeconds = 16;
constexpr std::size_t kFedRingFrames = 32768;

// SDL counts these calls, so each success needs one SDL_QuitSubSystem; this lets both outputs use
// the subsystem independently.
void openAudioSubsystem() {
    // SDL would take SIGINT and SIGTERM for itself and turn them into quit events nobody reads: the
    // program could no longer be ended politely. The program handles its own signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw AudioDeviceError(std::string("SDL audio could not start: ") + SDL_GetError());
    }
}

// Full scale 1.0 gives 32767; a sum of voices reaching 1.5 is clipped to 32767 instead of wrapping
// to a negative sample.
std::int16_t toSample(float v) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(v * 32767.0f, -32768.0f, 32767.0f)));
}

} // namespace

// Shared between the UI thread, which fills and ends it, and the audio thread, which drains it;
// hence the atomics. Samples are mono, so one sample is one frame. It starts in the buffering
// state, so a new voice stays silent until bufferingFrames are queued.
struct SdlStreamingAudio::Stream {
    Stream(std::size_t capacity, std::int64_t maxBytes, std::size_t bufferingFrames)
        : ring(capacity), maxBytes(maxBytes), bufferingFrames(bufferingFrames) {}
    PcmRing ring;
    std::int64_t maxBytes;
    std::size_t bufferingFrames;
    std::atomic<bool> ended{false};
    std::atomic<bool> buffering{true};
    std::atomic<std::int64_t> consumed{0};
    std::atomic<std::int64_t> underrunAt{-1}; // frames consumed when it last ran dry
};

SdlStreamingAudio::SdlStreamingAudio()
    : reverb_(std::make_unique<stk::FreeVerb>()), mixBuffer_(8192, 0.0f), pullBuffer_(8192, 0) {}

SdlStreamingAudio::~SdlStreamingAudio() {
    deinit();
}

void SdlStreamingAudio::init(int sampleRate, int bufferFrames) {
    deinit();
    openAudioSubsystem();
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 64, 8192));
    want.callback = [](void* self, Uint8* out, int len) {
        // A stereo frame of 16-bit samples is 4 bytes, so 4096 bytes are 1024 frames.
        static_cast<SdlStreamingAudio*>(self)->mix(reinterpret_cast<std::int16_t*>(out), len / 4);
    };
    want.userdata = this;
    SDL_AudioSpec have{};
    sampleRate_ = sampleRate;
    // Allowing no changes makes SDL convert for the hardware, so the callback gets exactly the
    // wanted format and sampleRate_ holds for all time calculations.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioDeviceError("no audio output device: " + error);
    }
    SDL_PauseAudioDevice(device_, 0);
}

void SdlStreamingAudio::deinit() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_); // waits for a running callback
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The voices point into the streams and the callback walks both, so they go only after the
    // device is closed.
    voices_.clear();
    streams_.clear();
}

// Without a device no callback runs, so there is nothing to lock out.
void SdlStreamingAudio::lock() const {
    if (device_) SDL_LockAudioDevice(device_);
}

void SdlStreamingAudio::unlock() const {
    if (device_) SDL_UnlockAudioDevice(device_);
}

SdlStreamingAudio::Stream& SdlStreamingAudio::stream(StreamId id) const {
    const auto it = streams_.find(id);
    if (it == streams_.end()) throw AudioDeviceError("unknown audio stream");
    return *it->second;
}

StreamId SdlStreamingAudio::createStream(std::int64_t maxBytes, double bufferingSeconds) {
    // Two bytes per sample: at 44,100 Hz a limit of 1,000,000 bytes gives 500,000 samples, while
    // 10,000,000 bytes is cut to 16 s, or 705,600 samples.
    const std::size_t capacity = static_cast<std::size_t>(
        std::clamp<std::int64_t>(maxBytes / 2, 0, std::int64_t(kStreamRingSeconds) * sampleRate_));
    const auto buffering = static_cast<std::size_t>(std::max(0.0, bufferingSeconds) * sampleRate_);
    const StreamId id = nextStream_++;
    // The buffering level is capped at the capacity; a higher one could not be reached, and the
    // voice would wait until the stream ended.
    streams_.emplace(id, std::make_unique<Stream>(capacity, maxBytes, std::min(buffering, capacity)));
    return id;
}

void SdlStreamingAudio::append(StreamId id, const QByteArray& pcm) {
    // All or nothing: the checks come before the push, so a refused block leaves the queue
    // unchanged.
    Stream& s = stream(id);
    const std::size_t samples = static_cast<std::size_t>(pcm.size()) / 2;
    // Only what waits to be played counts against the room: played data is released.
    if (samples > s.ring.space() || std::int64_t((s.ring.queued() + samples) * 2) > s.maxBytes) {
        throw AudioDeviceError("audio stream full");
    }
    s.ring.push(reinterpret_cast<const std::int16_t*>(pcm.constData()), samples);
}

void SdlStreamingAudio::markEnded(StreamId id) {
    stream(id).ended.store(true);
}

VoiceHandle SdlStreamingAudio::play(StreamId id) {
    // Looked up before locking, so an unknown id throws without leaving the device locked.
    Stream& s = stream(id);
    const VoiceHandle handle = nextVoice_++;
    lock();
    voices_.push_back({handle, &s, false});
    unlock();
    return handle;
}

void SdlStreamingAudio::stopVoice(VoiceHandle voice) {
    lock();
    std::erase_if(voices_, [voice](const Voice& v) { return v.handle == voice; });
    unlock();
}

// Voices are removed under the lock first; after that the audio thread has no pointer to the
// stream and it can be freed. An unknown id is ignored.
void SdlStreamingAudio::disposeStream(StreamId id) {
    const auto it = streams_.find(id);
    if (it == streams_.end()) return;
    lock();
    std::erase_if(voices_, [&](const Voice& v) { return v.stream == it->second.get(); });
    unlock();
    streams_.erase(it);
}

bool SdlStreamingAudio::isValidVoice(VoiceHandle voice) const {
    lock();
    // A voice that played to its end stays in the list marked done, and counts as invalid here
    // until it is stopped or its stream disposed.
    const bool valid = std::any_of(voices_.begin(), voices_.end(),
                                   [voice](const Voice& v) { return v.handle == voice && !v.done; });
    unlock();
    return valid;
}

double SdlStreamingAudio::consumedSeconds(StreamId id) const {
    return double(stream(id).consumed.load()) / sampleRate_;
}

std::optional<double> SdlStreamingAudio::takeUnderrun(StreamId id) {
    // Reads and resets in one step, so an underrun is reported once; of several since the last
    // call only the latest position remains.
    const std::int64_t at = stream(id).underrunAt.exchange(-1);
    if (at < 0) return std::nullopt;
    return double(at) / sampleRate_;
}

void SdlStreamingAudio::setReverbActive(bool active) {
    // Only switching from on to off raises the flag: the mixer then clears the reverb, so an old
    // tail does not sound when it is switched on again.
    if (reverbActive_.exchange(active) != active && !active) params_.dirty.store(true);
}
void SdlStreamingAudio::setReverbFreeze(bool frozen) {
    // The value is stored before the flag, here and in the setters below, so a mixer that sees the
    // flag also sees the value.
    params_.freeze.store(frozen);
    params_.dirty.store(true);
}
void SdlStreamingAudio::setReverbRoomSize(double value) {
    params_.roomSize.store(value);
    params_.dirty.store(true);
}
void SdlStreamingAudio::setReverbDamp(double value) {
    params_.damp.store(value);
    params_.dirty.store(true);
}
void SdlStreamingAudio::setReverbWet(double value) {
    params_.wet.store(value);
    params_.dirty.store(true);
}

void SdlStreamingAudio::mix(std::int16_t* out, int frames) {
    while (frames > 0) {
        // Larger periods are mixed in pieces of the buffer's size, 8192 frames, so no allocation
        // is needed.
        const int n = std::min<int>(frames, static_cast<int>(mixBuffer_.size()));
        std::fill_n(mixBuffer_.begin(), n, 0.0f);
        for (Voice& v : voices_) {
            if (v.done) continue;
            Stream& s = *v.stream;
            if (s.buffering.load(std::memory_order_relaxed)) {
                // An ended stream skips the wait; otherwise a sound shorter than the buffering
                // level would never start.
                if (s.ring.queued() < s.bufferingFrames && !s.ended.load()) continue;
                s.buffering.store(false, std::memory_order_relaxed);
            }
            const std::size_t got = s.ring.pop(pullBuffer_.data(), static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < got; ++i)
                mixBuffer_[i] += pullBuffer_[i] / 32768.0f;
            // Counts frames handed to the device, which runs ahead of what is heard.
            const std::int64_t consumed = s.consumed.fetch_add(std::int64_t(got)) + std::int64_t(got);
            if (got < static_cast<std::size_t>(n)) {
                // The ended flag is read after the ring ran dry, so no data appended before it is lost.
                if (s.ended.load() && s.ring.queued() == 0) {
                    v.done = true;
                } else {
                    // Goes back to buffering, so the voice resumes with a full reserve instead of
                    // stuttering on each small block.
                    s.buffering.store(true, std::memory_order_relaxed);
                    s.underrunAt.store(consumed);
                }
            }
        }
        // The flag is cleared before the values are read, so a change arriving meanwhile raises it
        // again for the next pass. The reverb is adjusted here because this thread is the one
        // ticking it.
        if (reverb_ && params_.dirty.exchange(false)) {
            reverb_->setMode(params_.freeze.load());
            reverb_->setRoomSize(params_.roomSize.load());
            reverb_->setDamping(params_.damp.load());
            reverb_->setEffectMix(params_.wet.load());
            if (!reverbActive_.load()) reverb_->clear();
        }
        const bool reverb = reverb_ && reverbActive_.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i) {
            const float in = mixBuffer_[i];
            float left = in, right = in;
            if (reverb) {
                left = static_cast<float>(reverb_->tick(in, in));
                // tick() returns the left channel; the right one is read from the same step's
                // output.
                right = static_cast<float>(reverb_->lastOut(1));
            }
            out[2 * i] = toSample(left);
            out[2 * i + 1] = toSample(right);
        }
        out += 2 * n;
        frames -= n;
    }
}

SdlPcmOutput::SdlPcmOutput() : context_(std::make_unique<QObject>()) {}

SdlPcmOutput::~SdlPcmOutput() {
    release();
}

void SdlPcmOutput::setup(int channels, int feedThreshold, int sampleRate) {
    release();
    threshold_.store(feedThreshold);
    channels_ = std::max(1, channels);
    sampleRate_ = sampleRate;
    // Replaced while the device is closed, because the callback reads it. Two channels give 65,536
    // samples, and anything left from an earlier setup is dropped.
    ring_ = std::make_unique<PcmRing>(kFedRingFrames * channels_);
    // Proves a device can be opened, then gives it back until the first start: drivers that
    // allow one device at a time keep it for the streamed output, which is preferred.
    openDevice();
    release();
}

void SdlPcmOutput::openDevice() {
    openAudioSubsystem();
    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels_);
    want.samples = 512;
    want.callback = &SdlPcmOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioDeviceError("no audio output device: " + error);
    }
}

void SdlPcmOutput::release() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // A request of the closed device must not block the first one of the next. The ring is kept,
    // so its remaining samples play after another start().
    requestPending_.store(false);
}

void SdlPcmOutput::feed(const std::int16_t* samples, int count) {
    if (!ring_ || count <= 0) return;
    const std::size_t written = ring_->push(samples, static_cast<std::size_t>(count));
    // Counts accepted samples only; serviceFeed() compares this total to see whether the
    // application gave anything.
    fedSamples_ += written;
    if (written < static_cast<std::size_t>(count)) {
        qWarning().noquote() << "[AudioEngine] Ausgabepuffer voll:" << (count - written)
                             << "Samples verworfen";
    }
}

void SdlPcmOutput::start() {
    if (!ring_) throw AudioDeviceError("audio output not set up");
    if (device_ == 0) openDevice();
    SDL_PauseAudioDevice(device_, 0);
}

bool SdlPcmOutput::deviceRunning() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

void SdlPcmOutput::rest() {
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 1);
}

void SdlPcmOutput::callback(void* raw, unsigned char* stream, int len) {
    auto* self = static_cast<SdlPcmOutput*>(raw);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t want = static_cast<std::size_t>(len) / 2;
    const std::size_t got = self->ring_->pop(out, want);
    // Fills the shortfall with silence, since SDL's buffer would otherwise keep undefined content.
    std::fill(out + got, out + want, std::int16_t(0));
    // The threshold is in frames, the ring in samples: 1575 frames in stereo are 3150 samples.
    const auto threshold = static_cast<std::size_t>(std::max(0, self->threshold_.load())) * self->channels_;
    // The exchange lets one request wait at a time, however many periods pass before the UI thread
    // answers it.
    if (self->ring_->queued() < threshold && !self->requestPending_.exchange(true)) {
        QMetaObject::invokeMethod(
            self->context_.get(), [self] { self->serviceFeed(); }, Qt::QueuedConnection);
    }
}

void SdlPcmOutput::serviceFeed() {
    // Cleared before feeding, so the audio thread can ask again if the level drops during or after
    // the refill.
    requestPending_.store(false);
    if (!callback_ || !ring_) return;
    const auto threshold = [this] {
        return static_cast<std::size_t>(std::max(0, threshold_.load())) * channels_;
    };
    // Asks until the buffer holds the threshold again or the application has nothing to give.
    bool gaveNothing = false;
    // device_ is tested on each pass, so a feed callback that releases the output ends the loop.
    while (device_ && ring_->queued() < threshold()) {
        const std::size_t before = fedSamples_;
        callback_();
        if (fedSamples_ == before) {
            gaveNothing = true;
            break;
        }
    }
    // Nothing to play and nothing more coming: the device rests instead of asking every period.
    if (gaveNothing && ring_->queued() == 0) rest();
}

} // namespace cv

/*
 * Plays a song through one of two outputs and keeps the position in beats for the views.
 * ensureReady loads the synthesisers and sets up the outputs on first use, or prewarm has the
 * SoundFont loaded on another thread beforehand. play turns the song into events timed in samples;
 * then either a renderer fills a stream that refillTick tops up and positionTick watches, or, when
 * streaming could not be set up, onFeed renders block after block for the fed output. Both ways
 * share the event list, the count-in and the end sample that play sets, and both finish in stop,
 * which also carries out a postponed change of the buffer size.
 */
#include "audio/audio_engine.h"

#include "audio/sdl_audio.h"
#include "audio/sound_font_asset.h"
#include "model/playback_order.h"
#include "model/song_geometry.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace cv {
namespace {

constexpr int kPushSliceBytes = 65536;

// Infinity becomes 0 just as NaN does, not 1. With NaN gone, setReverb can compare new values with
// stored ones; a NaN would differ from itself on every call.
double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

std::int64_t framesOf(double seconds) {
    return std::llround(seconds * kSampleRate);
}

} // namespace

void logAudioFailure(const char* what, const std::exception& e) {
    qWarning().noquote() << "[AudioEngine]" << what << e.what();
}

// Each part left empty gets its real implementation here, except the SoundFont: an empty one is
// resolved to the General MIDI file when it is loaded.
AudioEngine::AudioEngine(AudioEngineParts parts, QObject* parent)
    : QObject(parent), streamingAudio_(std::move(parts.streaming)), fedOutput_(std::move(parts.fedOutput)),
      clock_(std::move(parts.clock)), random_(std::move(parts.random)),
      soundFont_(std::move(parts.soundFont)), timers_(std::move(parts.timers)) {
    if (!streamingAudio_) streamingAudio_ = std::make_unique<SdlStreamingAudio>();
    if (!fedOutput_) fedOutput_ = std::make_unique<SdlPcmOutput>();
    if (!clock_) clock_ = std::make_unique<SteadyPlaybackClock>();
    if (!random_) random_ = std::make_unique<SystemRandomSource>();
    if (!timers_) timers_ = std::make_unique<QtTimerSource>();
    // The position is read about 60 times a second for smooth display; topping up the stream four
    // times a second is enough because it is filled well ahead.
    positionTimer_.setInterval(16);
    refillTimer_.setInterval(250);
    connect(&positionTimer_, &QTimer::timeout, this, &AudioEngine::positionTick);
    connect(&refillTimer_, &QTimer::timeout, this, &AudioEngine::refillTick);
}

AudioEngine::~AudioEngine() {
    if (load_.valid()) load_.wait(); // the loading thread posts back to this object
    positionTimer_.stop();
    refillTimer_.stop();
    auditionTimer_.reset();
    previewRelease_.reset();
    // The audio threads stop here; the synthesisers and streams they were fed from go after.
    streamingAudio_->deinit();
    fedOutput_->release();
}

// The fed position counts frames handed over, which are ahead of what is heard by about the frames
// still queued; this is that distance in beats. Streaming needs no correction, as its position
// comes from the time consumed. The tempo check avoids a division by zero.
double AudioEngine::outputLeadBeats() const {
    if (streaming_ || secondsPerBeat_ <= 0.0) return 0.0;
    return (feedThreshold_ + 256) / double(kSampleRate) / secondsPerBeat_;
}

// Touches no member of the engine, so it can run on the loading thread; adoptSynths takes the
// result over on the engine's own thread. Auditioned notes get a synthesiser of their own, so that
// they can sound apart from the one that renders the song.
AudioEngine::LoadedSynths AudioEngine::loadSynths(const SoundFontSource& source) {
    const SynthOptions options{.polyphony = 64, .reverb = true, .chorus = true};
    LoadedSynths loaded;
    loaded.synth = createSoundFontSynth(source, options);
    loaded.audition = createSoundFontSynth(source, options);
    return loaded;
}

// Both synthesisers must be in place before applyInstrument, which sets the patch on each. A patch
// chosen before loading takes effect here.
void AudioEngine::adoptSynths(LoadedSynths loaded) {
    synth_ = std::move(loaded.synth);
    auditionSynth_ = std::move(loaded.audition);
    selectClickKit(*synth_);
    applyInstrument();
}

// Each step has its own mark (synth_, fedSetUp_, streamReady_) and ready_ is set last. When a step
// throws, the next call resumes there and does not load the SoundFont again. The fed output is set
// up even if streaming works.
void AudioEngine::ensureReady() {
    if (ready_) return;
    if (!synth_) {
        if (load_.valid()) {
            // A prewarm is loading: wait for it; its failure reaches this caller, and the next call
            // loads again.
            adoptSynths(load_.get());
        } else {
            adoptSynths(
                loadSynths(soundFont_ ? *soundFont_ : SoundFontSource::fromFile(generalMidiSoundFontPath())));
        }
    }
    if (!fedSetUp_) {
        fedOutput_->setFeedCallback([this] { onFeed(); });
        try {
            fedOutput_->setup(1, kFeedThresholdIdle, kSampleRate);
        } catch (const AudioDeviceError&) {
            // Without any device there is nothing to play on; the next call tries again.
            setUnavailable(true);
            throw;
        }
        fedSetUp_ = true;
    }
    // A failure here does not throw: streamReady_ stays false, the engine still becomes ready, and
    // play takes the fed output.
    if (!streamReady_) initStreaming();
    setUnavailable(false);
    ready_ = true;
    emit readyChanged(true);
}

WavRenderSetup AudioEngine::wavRenderSetup() const {
    return {.soundFont = soundFont_ ? *soundFont_ : SoundFontSource::fromFile(generalMidiSoundFontPath()),
            .voicing = voicingStyle,
            .instrumentPatch = instrumentPatch_};
}

// Does nothing while a load is under way: load_ stays valid until ensureReady takes its result. If
// play comes first, it waits for that result, and the finishPrewarm queued later finds the engine
// ready and returns.
void AudioEngine::prewarm() {
    if (ready_ || load_.valid()) return;
    if (synth_) {
        finishPrewarm(); // the SoundFont is there; an output failed before
        return;
    }
    // Reading a large SoundFont takes a while: it happens beside the interface, and the outputs are
    // set up back on this thread once it is done.
    const SoundFontSource source =
        soundFont_ ? *soundFont_ : SoundFontSource::fromFile(generalMidiSoundFontPath());
    AudioEngine* engine = this;
    load_ = std::async(std::launch::async, [source, engine] {
        // The engine waits for this thread before it goes, so the queued call either finds it or is
        // dropped with it.
        auto finish = qScopeGuard([engine] {
            QMetaObject::invokeMethod(
                engine, [engine] { engine->finishPrewarm(); }, Qt::QueuedConnection);
        });
        return loadSynths(source);
    });
}

void AudioEngine::finishPrewarm() {
    if (ready_) return;
    try {
        ensureReady();
    } catch (const std::exception& e) {
        logAudioFailure("prewarm-Fehler:", e);
    }
}

void AudioEngine::applyInstrument() {
    if (!synth_) return;
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    cv::applyInstrument(*synth_, instrumentPatch_);
    if (auditionSynth_) {
        auditionSynth_->selectPreset(kAuditionChannel,
                                     presetIndexForPatch(auditionSynth_->presets(), instrumentPatch_));
    }
}

void AudioEngine::setUnavailable(bool value) {
    if (unavailable_ == value) return;
    unavailable_ = value;
    emit unavailableChanged(value);
}

// Values below zero belong to the count-in and do not touch lastPosition_, which thus holds the
// last beat reached in the song itself.
void AudioEngine::publishPosition(double value) {
    if (value >= 0.0) lastPosition_ = value;
    if (value == position_) return;
    position_ = value;
    emit positionChanged(value);
}

void AudioEngine::setFeedThresholdTo(int frames) {
    feedThreshold_ = frames;
    if (fedSetUp_) fedOutput_->setFeedThreshold(frames);
}

double AudioEngine::clockSeconds() const {
    return clockRunning_ ? clock_->elapsedSeconds() : 0.0;
}

// The fed path asks for these again with each block, so a change of muting is heard from the next
// block on.
DispatchRules AudioEngine::liveRules() const {
    return {.chordsMuted = chordsMuted_, .clicksMuted = metronomeMuted, .countInSamples = countInSamples_};
}

// Does nothing without a song or while playing. Exceptions end here in the log, so callers learn
// of a failed start only through the engine's state.
void AudioEngine::play(bool metronome, double countInBars) {
    if (!song || isPlaying_) return;
    try {
        ensureReady();
        if (unavailable_) return;
        const Song& s = *song;
        const int barCount = static_cast<int>(s.bars.size());
        // A loop needs both ends and a length above 0.001 beats; otherwise playback runs as if no
        // loop were set.
        const bool looping = loopEnabled_ && loopStart_ && loopEnd_ && *loopEnd_ > *loopStart_ + 0.001;

        // After this step: the order (none while looping) and the start along it.
        std::optional<QList<int>> order;
        // The start is measured along the playing order, not along the song. With four-beat bars
        // in the order 0, 1, 0, 1, 2 and a start in bar 2, four bars come before it and start is
        // 16, although bar 2 lies at beat 8 of the song. A start inside a bar moves back to the
        // beginning of that bar.
        double start = 0.0;
        if (looping) {
            start = *loopStart_;
        } else {
            QList<int> base;
            if (repeatPlayback_ && !recordMode) {
                base = expandPlaybackOrder(s);
            } else {
                for (int b = 0; b < barCount; ++b)
                    base.append(b);
            }
            // Hidden bars are dropped before the start bar is looked up. If that bar is itself
            // hidden, indexOf gives -1 and playback starts at the beginning of the order.
            base.removeIf([&](int b) { return b < 0 || b >= barCount || s.bars[b]->hidden; });
            const int startBar = barIndexAtBeat(s, requestedStartBeat_);
            const qsizetype at = base.indexOf(startBar);
            if (at > 0) {
                for (qsizetype i = 0; i < at; ++i)
                    start += barLengthInBeatsAt(s, base[i]);
            }
            order = std::move(base);
        }

        const double countIn = std::isfinite(countInBars) && countInBars > 0.0 ? countInBars : 0.0;
        // Clicks are put in even with the metronome off; metronomeMuted holds them back when
        // events are dispatched. While recording, the melody is left out so that only the
        // accompaniment sounds.
        QList<SeqEvent> events = buildEvents(s,
                                             {.metronome = true,
                                              .countInBars = countIn,
                                              .muteMelody = recordMode,
                                              .order = order,
                                              .startBeat = start,
                                              .voicing = voicingStyle},
                                             *random_);
        // Nothing to play leaves the engine exactly as it was.
        if (events.isEmpty()) return;

        setFeedThresholdTo(kFeedThresholdPlaying);
        playbackOrder_ = order;
        playStartBeat_ = start;
        metronomeMuted = !metronome;
        synth_->allSoundsOff();
        events_ = std::move(events);
        eventIndex_ = 0;
        fedSample_ = 0;
        secondsPerBeat_ = cv::secondsPerBeat(s);
        const int firstBar = order && !order->isEmpty() ? order->first() : 0;
        // With one bar of four beats at 0.5 s a beat, the count-in is 4 beats, or 2 s of samples.
        // Events carry this offset: the song itself begins after it.
        countInBeats_ = countIn * barLengthInBeatsAt(s, firstBar);
        countInSamples_ = countInBeats_ * secondsPerBeat_ * kSampleRate;
        looping_ = looping;
        if (looping) {
            // The loop begins where the count-in ends. A loop from beat 8 to 16 at 0.5 s a beat
            // after a count-in of 4 beats runs from 2 s to 6 s. The event index skips the
            // count-in, so it is heard once and not on each pass; finding it relies on events
            // sorted by sample.
            loopStartSample_ = std::llround(countInSamples_);
            endSample_ = framesOf((*loopEnd_ - *loopStart_) * secondsPerBeat_) + loopStartSample_;
            loopEventIndex_ = std::find_if(events_.begin(), events_.end(),
                                           [&](const SeqEvent& e) { return e.sample >= loopStartSample_; }) -
                              events_.begin();
        } else {
            endSample_ = events_.last().sample + kTailFrames;
            // With the melody muted, the last event may come long before the last bar ends.
            // Recording must still run through every bar of the order, so the later of the two
            // ends counts. The order exists here because only a loop leaves it empty.
            if (recordMode) {
                double orderBeats = 0.0;
                for (int b : *order)
                    orderBeats += barLengthInBeatsAt(s, b);
                endSample_ = std::max(
                    endSample_,
                    framesOf((countInBeats_ + orderBeats - playStartBeat_) * secondsPerBeat_) + kTailFrames);
            }
        }

        // Set before either start: startStreamingPlayback gives up when it is false, and onFeed
        // renders the song only while it is true.
        isPlaying_ = true;
        if (streamReady_) {
            streaming_ = true;
            startStreamingPlayback();
        } else {
            streaming_ = false;
            startFedPlayback();
        }
        emit changed();
    } catch (const std::exception& e) {
        logAudioFailure("play-Fehler:", e);
    }
}

// Hands the bytes over in slices of at most 65536: 150000 bytes become two full slices and one of
// 18928, as mid() stops at the end of the data.
void AudioEngine::pushChunk(StreamId stream, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size(); at += kPushSliceBytes) {
        streamingAudio_->append(stream, bytes.mid(at, kPushSliceBytes));
    }
}

void AudioEngine::startStreamingPlayback() {
    const std::optional<std::int64_t> loopStart = looping_ ? std::optional(loopStartSample_) : std::nullopt;
    renderer_ = std::make_unique<StreamRenderer>(*synth_, events_, endSample_,
                                                 DispatchRules{.chordsMuted = chordsMuted_,
                                                               .clicksMuted = metronomeMuted,
                                                               .countInSamples = countInSamples_},
                                                 loopStart, loopEventIndex_);
    streaming_ = true;
    endSeconds_ = double(endSample_) / kSampleRate;
    streamSource_ = streamingAudio_->createStream(kStreamMaxBytes, kStreamBufferingSeconds);
    // One second is rendered before the voice starts, so there is sound at once; refillTick builds
    // up the full lead afterwards.
    pushChunk(*streamSource_, renderer_->renderFrames(kSampleRate));
    if (!isPlaying_) return;
    if (renderer_->isDone()) streamingAudio_->markEnded(*streamSource_);
    QElapsedTimer started;
    started.start();
    streamHandle_ = streamingAudio_->play(*streamSource_);
    if (started.elapsed() > 50) {
        qWarning().noquote() << "[AudioEngine] Start der Wiedergabe dauerte" << started.elapsed()
                             << "ms (Song)";
    }
    // During a count-in the position runs from minus its length up to zero, then goes on from
    // playStartBeat_.
    publishPosition(countInBeats_ > 0.0 ? -countInBeats_ : playStartBeat_);
    // The clock starts right after the voice because it stands in for the stream's consumed time
    // when that cannot be read.
    clock_->start();
    clockRunning_ = true;
    positionTimer_.start();
    refillTimer_.start();
}

void AudioEngine::startFedPlayback() {
    // Enough blocks to cover the threshold, rounded up, and two more, so the queue starts above
    // the level at which new data is asked for. If a block had 512 frames and the threshold were
    // 2000, this would give 4 + 2 = 6 blocks.
    const int blocks = (feedThreshold_ + kPlaybackBlockFrames - 1) / kPlaybackBlockFrames + 2;
    std::int16_t block[kPlaybackBlockFrames];
    for (int i = 0; i < blocks && fedSample_ < endSample_; ++i) {
        // Events due before the block's end are dispatched first, so that the render call that
        // follows contains them.
        dispatchEvents(events_, eventIndex_, fedSample_ + kPlaybackBlockFrames, *synth_, liveRules());
        synth_->render(block, kPlaybackBlockFrames);
        fedOutput_->feed(block, kPlaybackBlockFrames);
        fedSample_ += kPlaybackBlockFrames;
    }
    const double e = double(fedSample_) / kSampleRate / secondsPerBeat_ - countInBeats_;
    publishPosition(e >= 0.0 ? playStartBeat_ + e : e);
    fedOutput_->start();
    fedStarted_ = true;
}

// Keeps the rendered sound ahead of playback by kStreamLeadSeconds. It stops its own timer once
// there is nothing left to render; a looping stream has no end and is topped up until stop.
void AudioEngine::refillTick() {
    if (!renderer_ || !streamSource_ || !isPlaying_) {
        refillTimer_.stop();
        return;
    }
    try {
        if (const auto at = streamingAudio_->takeUnderrun(*streamSource_)) {
            qWarning().noquote() << "[AudioEngine] Stream puffert bei" << *at
                                 << "s: Vorlauf zu klein oder UI-Thread blockiert";
        }
        if (looping_ || !renderer_->isDone()) {
            double consumed = 0.0;
            try {
                consumed = streamingAudio_->consumedSeconds(*streamSource_);
            } catch (const std::exception& e) {
                qWarning().noquote() << "[AudioEngine] Verbrauchte Zeit nicht verfügbar:" << e.what()
                                     << "- die Wiedergabeuhr dient als Schätzung";
                consumed = clockSeconds();
            }
            // The lead is what has been rendered minus what has been consumed, and only the
            // shortfall is rendered. With 10 s rendered, 7.5 s consumed and a target of 4 s, the
            // lead is 2.5 s and 1.5 s are added.
            const double lead = double(renderer_->framesRendered()) / kSampleRate - consumed;
            if (lead < kStreamLeadSeconds)
                pushChunk(*streamSource_, renderer_->renderFrames(framesOf(kStreamLeadSeconds - lead)));
        }
        if (!looping_ && renderer_->isDone()) {
            streamingAudio_->markEnded(*streamSource_);
            refillTimer_.stop();
        }
    } catch (const std::exception& e) {
        // A failure ends only the refilling. The position timer goes on and stops playback when
        // the voice is no longer valid or the end is reached.
        logAudioFailure("Streaming-Nachfüllen fehlgeschlagen:", e);
        refillTimer_.stop();
    }
}

void AudioEngine::positionTick() {
    if (!streaming_) return;
    try {
        if (!streamHandle_ || !streamingAudio_->isValidVoice(*streamHandle_)) {
            stop();
            return;
        }
        double t = 0.0;
        try {
            t = streamingAudio_->consumedSeconds(*streamSource_);
        } catch (const std::exception&) {
            t = clockSeconds();
        }
        const double s0 = double(loopStartSample_) / kSampleRate;
        // Consumed time keeps growing across passes and is folded back into the loop, leaving out
        // the count-in. For a loop from 2 s to 6 s, t = 11 becomes 2 + fmod(9, 4) = 3 s. At 0.5 s
        // a beat and 4 beats of count-in that is beat 2 of the loop.
        if (looping_ && endSeconds_ - s0 > 0.0 && t > endSeconds_)
            t = s0 + std::fmod(t - s0, endSeconds_ - s0);
        const double e = t / secondsPerBeat_ - countInBeats_;
        publishPosition(e >= 0.0 ? playStartBeat_ + e : e);
        // The end counts as reached 5 ms early, so a consumed time that halts just short of it
        // still ends playback.
        if (!looping_ && t >= endSeconds_ - 0.005) stop();
    } catch (const std::exception& e) {
        logAudioFailure("Positions-Fehler:", e);
        stop();
    }
}

// Serves the song, auditioned notes, or both at once, as they share one rendered block. While a
// song is streamed, its events are not touched here, and only an audition can ask for a block.
void AudioEngine::onFeed() {
    if (!synth_) return;
    const bool feedingPlayback = isPlaying_ && !streaming_;
    if (!feedingPlayback && !auditionFeeding_) return;
    try {
        if (feedingPlayback) {
            dispatchEvents(events_, eventIndex_, fedSample_ + kPlaybackBlockFrames, *synth_, liveRules());
        }
        std::int16_t block[kPlaybackBlockFrames];
        synth_->render(block, kPlaybackBlockFrames);
        if (feedingPlayback) {
            fedSample_ += kPlaybackBlockFrames;
            const double e = double(fedSample_) / kSampleRate / secondsPerBeat_ - countInBeats_;
            publishPosition(e >= 0.0 ? playStartBeat_ + e : e);
        }
        fedOutput_->feed(block, kPlaybackBlockFrames);
        // Checked after the block is fed, so the last block is still heard. The loop wraps only at
        // a block boundary; ringing notes are cut first, since their note-offs may be in the list
        // that is replaced.
        if (feedingPlayback && fedSample_ >= endSample_) {
            if (looping_) {
                synth_->allSoundsOff();
                rebuildLoopEvents();
                fedSample_ = loopStartSample_;
                eventIndex_ = loopEventIndex_;
            } else {
                stop();
            }
        }
    } catch (const std::exception& e) {
        logAudioFailure("Feed-Fehler (Core-Audio?):", e);
        return;
    }
    // After the last held note is let go, blocks are fed for a while longer so the sound can die
    // away. A new note sets the count back to zero.
    if (!auditionFeeding_) return;
    if (!auditionHeld_.isEmpty()) {
        auditionSilentFed_ = 0;
    } else if ((auditionSilentFed_ += kPlaybackBlockFrames) > kAuditionSilentFrames) {
        auditionFeeding_ = false;
    }
}

// Later passes have no count-in, so the whole timeline moves to zero: a loop that first ran from 2
// s to 6 s now runs from 0 to 4 s. Count-in values and indices must change together with the
// events, or position and wrap would be off by the count-in. Without a song or a range, the old
// events and values stay and the same pass repeats.
void AudioEngine::rebuildLoopEvents() {
    if (!song || !loopStart_ || !loopEnd_) return;
    events_ = buildEvents(*song,
                          {.metronome = true,
                           .countInBars = 0,
                           .muteMelody = recordMode,
                           .startBeat = *loopStart_,
                           .voicing = voicingStyle},
                          *random_);
    endSample_ = framesOf((*loopEnd_ - *loopStart_) * secondsPerBeat_);
    countInBeats_ = 0.0;
    countInSamples_ = 0.0;
    loopStartSample_ = 0;
    loopEventIndex_ = 0;
}

// May be called when nothing plays; it still emits changed. Timers and renderer go first, so
// nothing is added to a stream about to be disposed of.
void AudioEngine::stop() {
    positionTimer_.stop();
    refillTimer_.stop();
    clockRunning_ = false;
    renderer_.reset();
    streaming_ = false;
    if (streamHandle_ || streamSource_) {
        // The members are emptied before the calls that may throw, so a failed stop leaves no
        // handle behind for the next start.
        const auto voice = std::exchange(streamHandle_, std::nullopt);
        const auto source = std::exchange(streamSource_, std::nullopt);
        try {
            if (voice) streamingAudio_->stopVoice(*voice);
            if (source) streamingAudio_->disposeStream(*source);
        } catch (const std::exception& e) {
            logAudioFailure("Stopp-Fehler:", e);
        }
    }
    if (synth_) synth_->allNotesOff();
    events_.clear();
    eventIndex_ = 0;
    isPlaying_ = false;
    playbackOrder_.reset();
    // Goes round publishPosition on purpose: lastPosition_ keeps the beat at which playback
    // stopped, while the position returns to zero.
    if (position_ != 0.0) {
        position_ = 0.0;
        emit positionChanged(0.0);
    }
    if (feedThreshold_ != kFeedThresholdIdle) setFeedThresholdTo(kFeedThresholdIdle);
    // Only now is it possible to take the streaming output down, as the song's voice and stream
    // have been released.
    if (reinitPending_) reinitStreaming();
    emit changed();
}

void AudioEngine::togglePlayStop() {
    if (isPlaying_)
        stop();
    else
        play(metronomeOn_, countInBars_);
}

// Only stored: togglePlayStop uses the values at its next start, and running playback does not
// change.
void AudioEngine::setTransportOptions(bool metronomeOn, double countInBars) {
    metronomeOn_ = metronomeOn;
    countInBars_ = countInBars;
}

void AudioEngine::setInstrument(int patch) {
    if (patch == instrumentPatch_) return;
    instrumentPatch_ = patch;
    applyInstrument();
    emit changed();
}

// Muting also cuts chords already ringing, as dispatch rules affect only events still to come.
// After unmuting, chords return with the next chord event.
void AudioEngine::setChordsMuted(bool muted) {
    if (muted == chordsMuted_) return;
    chordsMuted_ = muted;
    if (muted && synth_) synth_->allSoundsOff(kChordChannel);
}

void AudioEngine::setRepeatPlayback(bool on) {
    if (on == repeatPlayback_) return;
    repeatPlayback_ = on;
    emit changed();
}

void AudioEngine::setLoopEnabled(bool on) {
    if (on == loopEnabled_) return;
    loopEnabled_ = on;
    emit changed();
}

// Takes any values, even reversed or missing ones; play decides whether they make a loop.
void AudioEngine::setLoopRange(std::optional<double> start, std::optional<double> end) {
    loopStart_ = start;
    loopEnd_ = end;
}

// NaN, infinity and negative beats become 0. The beat counts from the next play on.
void AudioEngine::setStartBeat(double beat) {
    requestedStartBeat_ = std::isfinite(beat) && beat > 0.0 ? beat : 0.0;
}

void AudioEngine::setReverb(bool on, double roomSize, double damp, double mix) {
    roomSize = clamp01(roomSize);
    damp = clamp01(damp);
    mix = clamp01(mix);
    if (on == reverbOn_ && roomSize == reverbRoomSize_ && damp == reverbDamp_ && mix == reverbMix_) return;
    reverbOn_ = on;
    reverbRoomSize_ = roomSize;
    reverbDamp_ = damp;
    reverbMix_ = mix;
    applyReverb();
}

// A new size needs the streaming output closed and opened again, which would break off a playing
// song; it then waits for stop. Before streaming is up, storing the value is enough, as
// initStreaming reads it.
void AudioEngine::setBufferFrames(int frames) {
    if (frames == bufferFrames_) return;
    bufferFrames_ = frames;
    if (!streamReady_) return;
    if (isPlaying_)
        reinitPending_ = true;
    else
        reinitStreaming();
}

void AudioEngine::initStreaming() {
    const int frames = bufferFrames_;
    try {
        streamingAudio_->init(kSampleRate, frames);
        streamReady_ = true;
        // If the size was changed while init ran, the output has the old one; the next stop opens
        // it again with the new size.
        if (bufferFrames_ != frames) reinitPending_ = true;
        applyReverb();
    } catch (const std::exception& e) {
        logAudioFailure("Streaming-Init fehlgeschlagen, die Zuführung dient:", e);
    }
}

// Auditions must end first because their stream belongs to the output being closed. A failed
// deinit is logged and init is tried all the same; if that fails too, the next play uses the fed
// output.
void AudioEngine::reinitStreaming() {
    reinitPending_ = false;
    stopAuditionStream();
    streamReady_ = false;
    try {
        streamingAudio_->deinit();
    } catch (const std::exception& e) {
        logAudioFailure("Streaming-Deinit fehlgeschlagen:", e);
    }
    initStreaming();
}

// Before streaming is ready the values simply wait in the members, and initStreaming calls this
// again. Errors stay here, so a failing reverb does not cost the streaming output.
void AudioEngine::applyReverb() {
    if (!streamReady_) return;
    try {
        if (reverbOn_) {
            if (!streamingAudio_->isReverbActive()) streamingAudio_->setReverbActive(true);
            streamingAudio_->setReverbFreeze(false);
            streamingAudio_->setReverbRoomSize(reverbRoomSize_);
            streamingAudio_->setReverbDamp(reverbDamp_);
            streamingAudio_->setReverbWet(reverbMix_);
        } else if (streamingAudio_->isReverbActive()) {
            streamingAudio_->setReverbActive(false);
        }
    } catch (const std::exception& e) {
        logAudioFailure("Reverb-Fehler:", e);
    }
}

} // namespace cv

// The engine's auditions: single keys and chords on channel 3, rendered into a short stream of
// their own beside the song's, or fed through the fed output when streaming is not available.
#include "audio/audio_engine.h"
#include "audio/playback/chord_voicing.h"
#include "model/chord_tones.h"

#include <QDebug>
#include <algorithm>

namespace cv {

// Streamed auditions render on a synthesiser of their own, so topping them up does not advance the
// song's voices. On the fed output there is one synthesiser for both. The result is null as long
// as nothing is loaded, so callers check it.
SoundFontSynth* AudioEngine::auditionSynthInUse() const {
    if (streamReady_ && auditionSynth_) return auditionSynth_.get();
    return synth_.get();
}

void AudioEngine::auditionNoteOn(int key, int velocity) {
    ensureReady(); // a failure reaches the caller
    if (unavailable_) return;
    SoundFontSynth* synth = auditionSynthInUse();
    if (!synth) return;
    // The key counts as held before any rendering, otherwise the first block below would already
    // be booked as silence.
    auditionHeld_.insert(key);
    if (streamReady_) {
        auditionSilentFrames_ = 0;
        // The note starts before the stream is opened, so the first frames rendered for a new
        // stream already contain its attack. A stream that is already open picks the note up at
        // its next top-up.
        synth->noteOn(kAuditionChannel, key, velocity);
        ensureAuditionStream(*synth);
        return;
    }
    auditionSilentFed_ = 0;
    synth->noteOn(kAuditionChannel, key, velocity);
    // The flag keeps a second key from priming the output again while the first is still being
    // fed.
    if (!auditionFeeding_) {
        auditionFeeding_ = true;
        // A running playback's feeding renders the auditions too.
        if (!isPlaying_) primeAuditionStart(*synth);
    }
}

void AudioEngine::auditionNoteOff(int key) {
    releaseAuditionKey(key);
}

void AudioEngine::releaseAuditionKey(int key) {
    // Once the set is empty, rendered frames begin to count as silence; the stream stays open
    // meanwhile so the release can fade out.
    auditionHeld_.remove(key);
    if (SoundFontSynth* synth = auditionSynthInUse()) synth->noteOff(kAuditionChannel, key);
}

void AudioEngine::ensureAuditionStream(SoundFontSynth& synth) {
    if (auditionSource_) return;
    auditionSource_ = streamingAudio_->createStream(kStreamMaxBytes, kAuditionBufferingSeconds);
    auditionFrames_ = 0;
    auditionSilentFrames_ = 0;
    try {
        // The first 1764 frames are 40 ms, more than the 20 ms the stream collects before it
        // sounds, so the key is heard without waiting for a top-up.
        pushChunk(*auditionSource_, renderAuditionFrames(synth, kAuditionLeadFrames));
        auditionHandle_ = streamingAudio_->play(*auditionSource_);
    } catch (const std::exception& e) {
        logAudioFailure("Vorhör-Nachfüllen fehlgeschlagen:", e);
        stopAuditionStream();
        return;
    }
    // Each timer fires once; auditionTopUp arms the next one, so closing the stream also ends the
    // chain.
    auditionTimer_ = timers_->startOneShot(std::chrono::milliseconds(10), [this] { auditionTopUp(); });
}

QByteArray AudioEngine::renderAuditionFrames(SoundFontSynth& synth, std::int64_t frames) {
    QByteArray out;
    if (frames < 1) return out;
    std::int16_t block[kPlaybackBlockFrames];
    for (std::int64_t left = frames; left > 0;) {
        const int n = static_cast<int>(std::min<std::int64_t>(left, kPlaybackBlockFrames));
        synth.render(block, n);
        out.append(reinterpret_cast<const char*>(block), n * 2);
        left -= n;
    }
    // Both counters advance by what was rendered: the first measures the lead over playback, the
    // second the time without a held key, even if a release is still audible in it.
    auditionFrames_ += frames;
    if (auditionHeld_.isEmpty()) auditionSilentFrames_ += frames;
    return out;
}

void AudioEngine::auditionTopUp() {
    SoundFontSynth* synth = auditionSynthInUse();
    if (!auditionSource_ || !synth) {
        auditionTimer_.reset();
        return;
    }
    try {
        // This value stays if the stream cannot tell its time: the lead is then 0 and a full 40 ms
        // is rendered.
        double consumed = double(auditionFrames_) / kSampleRate;
        try {
            consumed = streamingAudio_->consumedSeconds(*auditionSource_);
        } catch (const std::exception&) {
            // Everything rendered counts as played.
        }
        const double lead = double(auditionFrames_) / kSampleRate - consumed;
        const double leadSeconds = double(kAuditionLeadFrames) / kSampleRate;
        // Renders just what was played since the last top-up. With 1764 frames rendered and 0.01 s
        // played, the lead is 0.03 s, so 0.01 s or 441 frames are added.
        if (lead < leadSeconds) {
            pushChunk(*auditionSource_,
                      renderAuditionFrames(*synth, std::llround(kSampleRate * (leadSeconds - lead))));
        }
    } catch (const std::exception& e) {
        logAudioFailure("Vorhör-Nachfüllen fehlgeschlagen:", e);
        stopAuditionStream();
        return;
    }
    if (!auditionHeld_.isEmpty()) {
        auditionSilentFrames_ = 0;
    } else if (auditionSilentFrames_ > kAuditionSilentFrames) {
        stopAuditionStream();
        return;
    }
    auditionTimer_ = timers_->startOneShot(std::chrono::milliseconds(10), [this] { auditionTopUp(); });
}

void AudioEngine::stopAuditionStream() {
    auditionTimer_.reset();
    // The members are emptied before the device is called, so an exception cannot leave a handle
    // to a stream that is being closed.
    const auto voice = std::exchange(auditionHandle_, std::nullopt);
    const auto source = std::exchange(auditionSource_, std::nullopt);
    try {
        if (voice) streamingAudio_->stopVoice(*voice);
        if (source) streamingAudio_->disposeStream(*source);
    } catch (const std::exception&) {
        // The stream is forgotten either way; the next note-on opens a new one.
    }
}

void AudioEngine::primeAuditionStart(SoundFontSynth& synth) {
    // Rounds the idle threshold up to whole blocks and adds two, so playback begins above the
    // level at which the output asks for more.
    const int blocks = (kFeedThresholdIdle + kPlaybackBlockFrames - 1) / kPlaybackBlockFrames + 2;
    std::int16_t block[kPlaybackBlockFrames];
    for (int i = 0; i < blocks; ++i) {
        synth.render(block, kPlaybackBlockFrames);
        fedOutput_->feed(block, kPlaybackBlockFrames);
    }
    // Starting comes after feeding, so the device finds the note's attack in its buffer.
    fedOutput_->start();
}

void AudioEngine::previewNote(int key) {
    try {
        preview({key});
    } catch (const std::exception& e) {
        logAudioFailure("Vorhör-Fehler:", e);
    }
}

void AudioEngine::preview(const QList<int>& keys) {
    const quint64 generation = ++previewGeneration_;
    // Keys shared with the previous preview are not released here; their note-on below strikes
    // them again.
    for (int key : std::as_const(previewKeys_)) {
        if (!keys.contains(key)) releaseAuditionKey(key);
    }
    // Stored before the note-ons, so that if one of them throws, the next preview or stopPreview
    // still releases these keys.
    previewKeys_ = keys;
    for (int key : keys)
        auditionNoteOn(key, kPreviewVelocity);
    previewRelease_ = timers_->startOneShot(std::chrono::milliseconds(kPreviewReleaseMs), [this, generation] {
        // A callback belonging to an older preview must not cut off the keys of a newer one.
        if (generation != previewGeneration_) return;
        for (int key : std::exchange(previewKeys_, {}))
            releaseAuditionKey(key);
    });
}

void AudioEngine::stopPreview() {
    // Raising the generation makes a release callback of the stopped preview do nothing, even if
    // it still arrives.
    ++previewGeneration_;
    previewRelease_.reset();
    for (int key : std::exchange(previewKeys_, {}))
        releaseAuditionKey(key);
}

QList<int> AudioEngine::chordPreviewKeys(const QString& chord) const {
    const auto tones = ChordTones::tones(chord);
    // A symbol without tones gives an empty list, which BarPreview takes as no chord to play.
    if (!tones || tones->isEmpty()) return {};
    return voiceChord(voicingStyle, *tones, ChordTones::bass(chord)).keys;
}

} // namespace cv

/*
 * Plays a bar by turning beats into millisecond delays and scheduling each key's start and end on
 * the engine's timers. Starting a bar first stops the previous one and any running preview. The
 * set of sounding keys is filled on note-on and emptied on note-off or stop, so only keys still in
 * it are released.
 */
#include "audio/bar_preview.h"

#include <cmath>

namespace cv {

void BarPreview::play(int tempoBpm, const std::optional<QString>& chord, const QList<Note>& notes,
                      double barLengthBeats) {
    stop();
    engine_.stopPreview();
    // At 120 bpm a beat lasts 0.5 s, so beat 1.5 falls at 750 ms; a tempo of zero or less uses the
    // same 0.5 s.
    const double spb = tempoBpm > 0 ? 60.0 / tempoBpm : 0.5;
    const auto ms = [spb](double beats) {
        return static_cast<std::int64_t>(std::llround(beats * spb * 1000.0));
    };

    if (chord && !chord->trimmed().isEmpty()) {
        const QList<int> keys = engine_.chordPreviewKeys(*chord);
        if (!keys.isEmpty()) {
            on(keys, 78);
            after(ms(barLengthBeats), [this, keys] { off(keys); });
        }
    }
    for (const Note& n : notes) {
        if (n.isRest || !n.pitchMidi || n.startBeat >= barLengthBeats) continue;
        // A note is cut at the bar's end: in a four-beat bar, start 3 and length 2 sound for one
        // beat. Without a positive length it gets half a beat.
        const double length =
            n.lengthBeats > 0.0 ? std::min(n.lengthBeats, barLengthBeats - n.startBeat) : 0.5;
        const QList<int> key{*n.pitchMidi};
        after(ms(n.startBeat), [this, key] { on(key, 100); });
        after(ms(n.startBeat + length), [this, key] { off(key); });
    }
}

void BarPreview::stop() {
    // Pending timers go first, so no scheduled note-on can sound a key after the release below.
    timers_.clear();
    for (int key : std::exchange(sounding_, {}))
        engine_.releaseAuditionKey(key);
}

void BarPreview::on(const QList<int>& keys, int velocity) {
    for (int key : keys) {
        sounding_.insert(key);
        try {
            engine_.auditionNoteOn(key, velocity);
        } catch (const std::exception& e) {
            logAudioFailure("Vorhör-Fehler:", e);
        }
    }
}

void BarPreview::off(const QList<int>& keys) {
    for (int key : keys) {
        // A key that was already released is no longer in the set and is skipped.
        if (sounding_.remove(key)) engine_.releaseAuditionKey(key);
    }
}

void BarPreview::after(std::int64_t ms, std::function<void()> action) {
    if (ms <= 0) {
        action();
        return;
    }
    timers_.push_back(engine_.timers().startOneShot(std::chrono::milliseconds(ms), std::move(action)));
}

} // namespace cv

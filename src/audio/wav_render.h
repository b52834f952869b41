#pragma once
// Offline rendering of a song into the bytes of a WAV file. It runs on a synthesiser of its
// own, so live playback and auditions never reach the file and the live synthesiser is never
// interrupted.

#include "audio/playback_events.h"
#include "audio/sound_font_synth.h"
#include "model/song.h"
#include "settings/app_settings.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace cv {

inline constexpr int kRenderBlockFrames = 512;
inline constexpr int kRenderBlocksPerTurn = 128; // about 1.5 s of audio between event-loop turns

struct WavRenderSetup {
    SoundFontSource soundFont;
    ChordVoicingStyle voicing = ChordVoicingStyle::smooth;
    int instrumentPatch = 0;
    // Called after every 128th block so a caller on the UI thread can keep its interface alive.
    std::function<void()> yieldTurn;
};

// Plays the events into the synthesiser in 512-frame blocks, each block receiving the events
// whose sample lies before its end, until kTailFrames after the last event. Returns 16-bit
// little-endian mono PCM, a whole number of blocks. Throws std::length_error when the result
// could not be described by a WAV header.
QByteArray renderEventsToPcm(const QList<SeqEvent>& events, SoundFontSynth& synth,
                             const std::function<void()>& yieldTurn = {});

// Every bar in written order (repeats not followed, hidden bars as silence), chords and
// melody, no clicks, humanised from `random`. None when there is no song or nothing to play.
// A SoundFont that cannot be loaded throws SoundFontError.
std::optional<QByteArray> renderSongWav(const SongPtr& song, const WavRenderSetup& setup, RandomSource& random);

} // namespace cv

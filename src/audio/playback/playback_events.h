#pragma once
// The playback event list: a song turned into note-ons and note-offs timed in frames at
// 44,100 Hz (voiced chords, the melody with ties merged, count-in and metronome clicks), sorted
// so that an output consumes it with one moving index. Pure: reads the song, draws humanising
// from the given random source.

#include "audio/playback/audio_format.h"
#include "audio/playback/random_source.h"
#include "model/song.h"
#include "settings/chord_voicing_style.h"

#include <QList>
#include <cstdint>
#include <optional>

namespace cv {

inline constexpr int kChordChannel = 0;
inline constexpr int kMelodyChannel = 1;
inline constexpr int kAuditionChannel = 3;
inline constexpr int kClickChannel = 9;
// Frames of silence after the last event: the release and reverb tail of a playback.
inline constexpr std::int64_t kTailFrames = 88200;
// The most events one build makes (about 50 MB); a longer playback ends with the last position of
// its order that fits.
inline constexpr qsizetype kMaxPlaybackEvents = qsizetype{1} << 21;

struct SeqEvent {
    std::int64_t sample = 0; // frame from the playback's first frame, count-in included
    bool on = false;
    int channel = 0;
    int key = 0;
    int velocity = 0; // 1..127 for a note-on, 0 for a note-off
    friend bool operator==(const SeqEvent&, const SeqEvent&) = default;
};

struct PlaybackRequest {
    bool metronome = false;
    double countInBars = 0.0;
    bool muteMelody = false;
    std::optional<QList<int>> order; // bar indices; none plays every bar in written order
    double startBeat = 0.0;          // beat along the order where playback starts
    ChordVoicingStyle voicing = ChordVoicingStyle::smooth;
};

// Seconds per beat at the song's effective tempo (the one both exports write).
double secondsPerBeat(const Song& song);
// The frame of a position in beats from the first frame: nearest integer, halves away from
// zero; none for a position that is not a finite number.
std::optional<std::int64_t> sampleAtBeats(double beats, double spb);

// The sorted event list. Notes that would end before they start (zero-length blocks) are left out.
// The count-in is kept within 0 .. 2 bars; at most kMaxPlaybackEvents events are made.
QList<SeqEvent> buildEvents(const Song& song, const PlaybackRequest& request, RandomSource& random);

} // namespace cv

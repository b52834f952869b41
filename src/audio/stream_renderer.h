#pragma once
// Rendering an event list into PCM the way both outputs play it: events dispatched at the start
// of the 512-frame block they fall into, chords and clicks muted by the playback's rules.

#include "audio/playback/playback_events.h"
#include "audio/sound_font_synth.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace cv {

inline constexpr int kPlaybackBlockFrames = 512;

struct DispatchRules {
    bool chordsMuted = false;
    bool clicksMuted = false;    // metronome clicks after the count-in
    double countInSamples = 0.0; // clicks before this frame are the count-in and always sound
};

// Dispatches every event from `index` on whose sample lies below `blockEnd`, advancing `index`.
void dispatchEvents(const QList<SeqEvent>& events, qsizetype& index, std::int64_t blockEnd,
                    SoundFontSynth& synth, const DispatchRules& rules);

// Renders one streamed playback ahead in chunks. A loop replays the same events from the loop
// start sample, cutting every voice at the seam.
class StreamRenderer {
  public:
    StreamRenderer(SoundFontSynth& synth, QList<SeqEvent> events, std::int64_t endSample, DispatchRules rules,
                   std::optional<std::int64_t> loopStartSample, qsizetype loopEventIndex);

    // The next `frames` frames as 16-bit little-endian mono PCM; fewer at the end without a loop.
    QByteArray renderFrames(std::int64_t frames);
    bool isDone() const { return !loopStart_ && cursor_ >= endSample_; }
    std::int64_t framesRendered() const { return framesRendered_; }
    std::int64_t cursor() const { return cursor_; }

  private:
    SoundFontSynth& synth_;
    QList<SeqEvent> events_;
    std::int64_t endSample_;
    DispatchRules rules_;
    std::optional<std::int64_t> loopStart_;
    qsizetype loopEventIndex_;
    std::int64_t cursor_ = 0;
    qsizetype index_ = 0;
    std::int64_t framesRendered_ = 0;
};

} // namespace cv

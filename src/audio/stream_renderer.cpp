/*
 * Turns an event list into PCM block by block. Each pass of renderFrames sends the events due
 * before the block's end to the synthesiser, renders the block and appends its bytes. The cursor
 * and the event index move together and persist between calls, so consecutive chunks join up.
 */
#include "audio/stream_renderer.h"

#include <QtEndian>
#include <algorithm>

namespace cv {

void dispatchEvents(const QList<SeqEvent>& events, qsizetype& index, std::int64_t blockEnd,
                    SoundFontSynth& synth, const DispatchRules& rules) {
    for (; index < events.size() && events[index].sample < blockEnd; ++index) {
        const SeqEvent& e = events[index];
        // Note-offs skip the mute rules, so a key that is already sounding is still released.
        if (!e.on) {
            synth.noteOff(e.channel, e.key);
            continue;
        }
        if (e.channel == kChordChannel && rules.chordsMuted) continue;
        // With countInSamples at 88200, a click at 88199 sounds and one at 88200 is dropped.
        if (e.channel == kClickChannel && rules.clicksMuted && double(e.sample) >= rules.countInSamples)
            continue;
        synth.noteOn(e.channel, e.key, e.velocity);
    }
}

StreamRenderer::StreamRenderer(SoundFontSynth& synth, QList<SeqEvent> events, std::int64_t endSample,
                               DispatchRules rules, std::optional<std::int64_t> loopStartSample,
                               qsizetype loopEventIndex)
    : synth_(synth), events_(std::move(events)), endSample_(endSample), rules_(rules),
      loopStart_(loopStartSample), loopEventIndex_(loopEventIndex) {
    synth_.allSoundsOff();
}

QByteArray StreamRenderer::renderFrames(std::int64_t frames) {
    QByteArray out;
    if (frames < 1) return out;
    out.reserve(static_cast<qsizetype>(std::min<std::int64_t>(frames, 1 << 24) * 2));
    std::int16_t block[kPlaybackBlockFrames];
    while (frames > 0) {
        if (cursor_ >= endSample_) {
            // A loop whose length is not positive would never advance.
            if (!loopStart_ || *loopStart_ >= endSample_) break;
            // Notes whose note-off lies at or beyond endSample_ would otherwise ring on into the
            // next pass.
            synth_.allSoundsOff();
            cursor_ = *loopStart_;
            index_ = loopEventIndex_;
        }
        // Blocks stop at the seam: with endSample_ 1000 and cursor_ 512, n is at most 488.
        const int n =
            static_cast<int>(std::min<std::int64_t>({kPlaybackBlockFrames, frames, endSample_ - cursor_}));
        dispatchEvents(events_, index_, cursor_ + n, synth_, rules_);
        synth_.render(block, n);
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            for (int i = 0; i < n; ++i)
                block[i] = qToLittleEndian(block[i]);
        }
        out.append(reinterpret_cast<const char*>(block), n * 2);
        cursor_ += n;
        framesRendered_ += n;
        frames -= n;
    }
    return out;
}

} // namespace cv

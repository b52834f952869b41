#include "audio/wav_render.h"

#include "audio/wav_file.h"

#include <QtEndian>
#include <stdexcept>

namespace cv {

QByteArray renderEventsToPcm(const QList<SeqEvent>& events, SoundFontSynth& synth,
                             const std::function<void()>& yieldTurn) {
    if (events.isEmpty()) return {};
    const std::int64_t total = events.last().sample + kTailFrames;
    const std::int64_t blocks = (total + kRenderBlockFrames - 1) / kRenderBlockFrames;
    const std::uint64_t bytes = static_cast<std::uint64_t>(blocks) * kRenderBlockFrames * 2;
    if (bytes > kWavMaxDataBytes) throw std::length_error("song too long for a WAV file");

    QByteArray pcm(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    auto* out = reinterpret_cast<int16_t*>(pcm.data());
    qsizetype next = 0;
    for (std::int64_t block = 0; block < blocks; ++block) {
        const std::int64_t blockEnd = (block + 1) * kRenderBlockFrames;
        for (; next < events.size() && events[next].sample < blockEnd; ++next) {
            const SeqEvent& e = events[next];
            if (e.on) synth.noteOn(e.channel, e.key, e.velocity);
            else synth.noteOff(e.channel, e.key);
        }
        int16_t* dst = out + block * kRenderBlockFrames;
        synth.render(dst, kRenderBlockFrames);
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            for (int i = 0; i < kRenderBlockFrames; ++i) dst[i] = qToLittleEndian(dst[i]);
        }
        if (yieldTurn && (block + 1) % kRenderBlocksPerTurn == 0) yieldTurn();
    }
    return pcm;
}

std::optional<QByteArray> renderSongWav(const SongPtr& song, const WavRenderSetup& setup, RandomSource& random) {
    if (!song) return std::nullopt;
    const auto synth = createSoundFontSynth(setup.soundFont);
    selectClickKit(*synth);
    applyInstrument(*synth, setup.instrumentPatch);

    const QList<SeqEvent> events =
        buildEvents(*song, {.metronome = false, .countInBars = 0, .voicing = setup.voicing}, random);
    if (events.isEmpty()) return std::nullopt;
    QByteArray wav = wavFromPcm(renderEventsToPcm(events, *synth, setup.yieldTurn));
    return wav;
}

} // namespace cv

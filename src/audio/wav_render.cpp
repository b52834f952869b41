/*
 * Renders a song to WAV bytes in slices. makeSongWavJob builds the synthesiser and events, the job
 * allocates its whole buffer, and each step fills the next blocks in place. renderSongWav loops
 * over step in one go, while the runner queues one step per event loop turn. Both wrap the PCM in
 * a header only once stepping has ended.
 */
#include "audio/wav_render.h"

#include "audio/wav_file.h"

#include <QTimer>
#include <QtEndian>
#include <stdexcept>

namespace cv {

WavRenderJob::WavRenderJob(QList<SeqEvent> events, std::unique_ptr<SoundFontSynth> synth)
    : events_(std::move(events)), synth_(std::move(synth)) {
    if (events_.isEmpty()) return;
    // Relies on the events being in sample order, so that the last one is the latest.
    const std::int64_t total = events_.last().sample + kTailFrames;
    // Rounds up to whole blocks: a total of 1000 frames gives 2 blocks, or 1024 frames.
    blocks_ = (total + kRenderBlockFrames - 1) / kRenderBlockFrames;
    const std::uint64_t bytes = static_cast<std::uint64_t>(blocks_) * kRenderBlockFrames * 2;
    if (bytes > kWavMaxDataBytes) throw std::length_error("song too long for a WAV file");
    // Can stay uninitialised because step() writes every block before takePcm() will hand the
    // buffer out.
    pcm_ = QByteArray(static_cast<qsizetype>(bytes), Qt::Uninitialized);
}

bool WavRenderJob::step() {
    if (isCancelled()) return false;
    auto* out = reinterpret_cast<int16_t*>(pcm_.data());
    const std::int64_t end = std::min(blocks_, nextBlock_ + kRenderBlocksPerTurn);
    for (; nextBlock_ < end; ++nextBlock_) {
        // Tested before each block, so a cancel from another thread need not wait for the rest of
        // the slice.
        if (isCancelled()) return false;
        const std::int64_t blockEnd = (nextBlock_ + 1) * kRenderBlockFrames;
        for (; nextEvent_ < events_.size() && events_[nextEvent_].sample < blockEnd; ++nextEvent_) {
            const SeqEvent& e = events_[nextEvent_];
            if (e.on)
                synth_->noteOn(e.channel, e.key, e.velocity);
            else
                synth_->noteOff(e.channel, e.key);
        }
        int16_t* dst = out + nextBlock_ * kRenderBlockFrames;
        synth_->render(dst, kRenderBlockFrames);
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            for (int i = 0; i < kRenderBlockFrames; ++i)
                dst[i] = qToLittleEndian(dst[i]);
        }
    }
    return !isFinished();
}

double WavRenderJob::progress() const {
    return blocks_ == 0 ? 1.0 : static_cast<double>(nextBlock_) / static_cast<double>(blocks_);
}

QByteArray WavRenderJob::takePcm() {
    // A cancel that arrives after the last block still discards the result.
    if (!isFinished() || isCancelled()) return {};
    return std::exchange(pcm_, {});
}

std::unique_ptr<WavRenderJob> makeSongWavJob(const SongPtr& song, const WavRenderSetup& setup,
                                             RandomSource& random) {
    if (!song) return nullptr;
    auto synth = createSoundFontSynth(setup.soundFont);
    selectClickKit(*synth);
    applyInstrument(*synth, setup.instrumentPatch);
    QList<SeqEvent> events =
        buildEvents(*song, {.metronome = false, .countInBars = 0, .voicing = setup.voicing}, random);
    // A null job here becomes nullopt in renderSongWav.
    if (events.isEmpty()) return nullptr;
    return std::make_unique<WavRenderJob>(std::move(events), std::move(synth));
}

std::optional<QByteArray> renderSongWav(const SongPtr& song, const WavRenderSetup& setup,
                                        RandomSource& random) {
    const auto job = makeSongWavJob(song, setup, random);
    if (!job) return std::nullopt;
    while (job->step()) {
    }
    return wavFromPcm(job->takePcm());
}

WavRenderRunner::WavRenderRunner(std::unique_ptr<WavRenderJob> job, QObject* parent)
    : QObject(parent), job_(std::move(job)) {
    if (!job_) throw std::invalid_argument("WavRenderRunner needs a job");
}

void WavRenderRunner::start() {
    // The running_ test prevents a second chain of queued steps. Starting a finished or cancelled
    // job emits nothing.
    if (running_ || job_->isFinished() || job_->isCancelled()) return;
    running_ = true;
    QTimer::singleShot(0, this, &WavRenderRunner::runStep);
}

// Only sets the flag; the signal comes from runStep, so cancelling a runner that was never started
// emits nothing.
void WavRenderRunner::cancel() {
    job_->cancel();
}

void WavRenderRunner::runStep() {
    if (job_->isCancelled()) {
        running_ = false;
        emit cancelled();
        return;
    }
    const bool more = job_->step();
    emit progressChanged(job_->progress());
    if (more) {
        QTimer::singleShot(0, this, &WavRenderRunner::runStep);
        return;
    }
    running_ = false;
    // Asked again because a slot on progressChanged may have cancelled after the last block.
    // takePcm would then be empty, and finished would deliver a WAV without samples.
    if (job_->isCancelled())
        emit cancelled();
    else
        emit finished(wavFromPcm(job_->takePcm()));
}

} // namespace cv

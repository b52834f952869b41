#pragma once
// Offline rendering of a song into the bytes of a WAV file. It runs on a synthesiser of its
// own, so live playback and auditions never reach the file and the live synthesiser is never
// interrupted. The rendering is a job that advances a slice at a time: the event loop drives
// it between turns (WavRenderRunner) or a worker thread runs it through; either can cancel it.

#include "audio/playback/playback_events.h"
#include "audio/sound_font_synth.h"
#include "model/song.h"
#include "settings/chord_voicing_style.h"

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <memory>
#include <optional>

namespace cv {

inline constexpr int kRenderBlockFrames = 512;
inline constexpr int kRenderBlocksPerTurn = 128; // about 1.5 s of audio per step

struct WavRenderSetup {
    SoundFontSource soundFont;
    ChordVoicingStyle voicing = ChordVoicingStyle::smooth;
    int instrumentPatch = 0;
};

// Plays the events into the synthesiser in 512-frame blocks, each block receiving the events
// whose sample lies before its end, until kTailFrames after the last event; the result is
// 16-bit little-endian mono PCM, a whole number of blocks.
class WavRenderJob {
  public:
    // Throws std::length_error when the result could not be described by a WAV header; the
    // memory for the whole result is taken here, before any rendering.
    WavRenderJob(QList<SeqEvent> events, std::unique_ptr<SoundFontSynth> synth);

    // Renders up to kRenderBlocksPerTurn blocks. Returns whether blocks remain; does nothing
    // once finished or cancelled.
    bool step();
    // Safe from any thread: the job stops before its next block and its result stays empty.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    bool isFinished() const { return nextBlock_ == blocks_; }
    // Blocks rendered over all blocks, 0 to 1 (1 for a job without blocks).
    double progress() const;
    std::int64_t totalBlocks() const { return blocks_; }
    // The PCM once finished and not cancelled; empty otherwise. Takes it out of the job.
    QByteArray takePcm();

  private:
    QList<SeqEvent> events_;
    std::unique_ptr<SoundFontSynth> synth_;
    QByteArray pcm_;
    std::int64_t blocks_ = 0;
    std::int64_t nextBlock_ = 0;
    qsizetype nextEvent_ = 0;
    std::atomic<bool> cancelled_{false};
};

// The job for a song: every bar in written order (repeats not followed, hidden bars as
// silence), chords and melody, no clicks, humanised from `random`, on a fresh synthesiser.
// None when there is no song or nothing to play. A SoundFont that cannot be loaded throws
// SoundFontError; a song too long for a WAV file throws std::length_error.
std::unique_ptr<WavRenderJob> makeSongWavJob(const SongPtr& song, const WavRenderSetup& setup,
                                             RandomSource& random);

// Runs the song's job through at once (for a worker thread or a caller that may block).
std::optional<QByteArray> renderSongWav(const SongPtr& song, const WavRenderSetup& setup,
                                        RandomSource& random);

// Drives a job from the event loop, one step per turn, so the window keeps responding without
// a nested event loop. Emits progressChanged after every step, then exactly one of finished
// (the WAV bytes) or cancelled.
class WavRenderRunner : public QObject {
    Q_OBJECT
  public:
    explicit WavRenderRunner(std::unique_ptr<WavRenderJob> job, QObject* parent = nullptr);

    // Queues the first step; the steps run on later turns of this thread's event loop.
    void start();
    void cancel();
    double progress() const { return job_->progress(); }
    bool isRunning() const { return running_; }

  signals:
    void progressChanged(double fraction);
    void finished(const QByteArray& wav);
    void cancelled();

  private:
    void runStep();

    std::unique_ptr<WavRenderJob> job_;
    bool running_ = false;
};

} // namespace cv

#pragma once
// A WAV rendering of a song beside the interface: the SoundFont is loaded and the song rendered on a
// worker thread, while the thread that started it hears about progress and the end through its
// event loop, so no turn of that loop waits for the synthesiser. It can be cancelled at any time;
// destroying it cancels and waits for the worker.

#include "audio/playback/random_source.h"
#include "audio/wav_render.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace cv {

class WavRenderThread : public QObject {
    Q_OBJECT
  public:
    WavRenderThread(SongPtr song, WavRenderSetup setup, std::unique_ptr<RandomSource> random = nullptr,
                    QObject* parent = nullptr);
    ~WavRenderThread() override;

    void start();
    // Ends the rendering before its next block; `cancelled` follows.
    void cancel();
    bool isRunning() const { return running_; }

  signals:
    // 0 to 1, after each slice of blocks.
    void progressChanged(double fraction);
    // The WAV bytes, or none when the song has nothing to play.
    void finished(const std::optional<QByteArray>& wav);
    // The SoundFont could not be loaded or the song is too long for a WAV file.
    void failed(const QString& message);
    void cancelled();

  private:
    void work();

    SongPtr song_;
    WavRenderSetup setup_;
    std::unique_ptr<RandomSource> random_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::mutex jobMutex_;
    WavRenderJob* job_ = nullptr; // while the worker renders, under jobMutex_
    bool running_ = false;
};

} // namespace cv

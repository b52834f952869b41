#include "audio/wav_render_thread.h"

#include "audio/wav_file.h"

#include <QPointer>
#include <stdexcept>

namespace cv {

WavRenderThread::WavRenderThread(SongPtr song, WavRenderSetup setup, std::unique_ptr<RandomSource> random,
                                 QObject* parent)
    : QObject(parent), song_(std::move(song)), setup_(std::move(setup)), random_(std::move(random)) {
    if (!random_) random_ = std::make_unique<SystemRandomSource>();
}

WavRenderThread::~WavRenderThread() {
    cancel();
    if (worker_.joinable()) worker_.join();
}

void WavRenderThread::start() {
    if (running_ || worker_.joinable()) return;
    running_ = true;
    worker_ = std::thread([this] { work(); });
}

void WavRenderThread::cancel() {
    cancel_.store(true);
    std::lock_guard lock(jobMutex_);
    if (job_) job_->cancel();
}

void WavRenderThread::work() {
    // Everything the owner hears goes through its event loop; a queued call to an owner that is
    // gone is dropped with it (the owner waits for this thread before it goes).
    auto tell = [this](auto&& what) {
        QMetaObject::invokeMethod(this, std::forward<decltype(what)>(what), Qt::QueuedConnection);
    };
    std::unique_ptr<WavRenderJob> job;
    try {
        job = makeSongWavJob(song_, setup_, *random_);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        tell([this, message] {
            running_ = false;
            emit failed(message);
        });
        return;
    }
    if (!job) {
        tell([this] {
            running_ = false;
            if (cancel_.load()) {
                emit cancelled();
            } else {
                emit finished(std::nullopt);
            }
        });
        return;
    }
    {
        std::lock_guard lock(jobMutex_);
        job_ = job.get();
        if (cancel_.load()) job_->cancel();
    }
    bool more = true;
    while (more) {
        more = job->step();
        const double fraction = job->progress();
        tell([this, fraction] { emit progressChanged(fraction); });
    }
    {
        std::lock_guard lock(jobMutex_);
        job_ = nullptr;
    }
    // The synthesiser and its SoundFont are freed here, before the owner hears of the end: the owner
    // then waits for this thread, and freeing them takes longer than a frame.
    const bool wasCancelled = job->isCancelled();
    QByteArray pcm = wasCancelled ? QByteArray() : job->takePcm();
    job.reset();
    if (wasCancelled) {
        tell([this] {
            running_ = false;
            emit cancelled();
        });
        return;
    }
    QByteArray wav;
    try {
        wav = wavFromPcm(pcm);
        pcm.clear();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        tell([this, message] {
            running_ = false;
            emit failed(message);
        });
        return;
    }
    tell([this, wav] {
        running_ = false;
        emit finished(wav);
    });
}

} // namespace cv

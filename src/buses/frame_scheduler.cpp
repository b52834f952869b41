/*
 * Collects work in a queue and runs it as one batch from a single-shot timer, started by the first
 * entry.
 */
#include "buses/frame_scheduler.h"

namespace cv {

FrameScheduler::FrameScheduler(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &FrameScheduler::flush);
}

void FrameScheduler::afterFrame(QObject* context, std::function<void()> work) {
    queued_.push_back({QPointer<QObject>(context), std::move(work)});
    if (!timer_.isActive()) timer_.start();
}

void FrameScheduler::flush() {
    timer_.stop();
    // Moved out first, because running work may call afterFrame and grow queued_ during the loop.
    std::vector<Entry> frame = std::exchange(queued_, {});
    for (Entry& entry : frame) {
        if (entry.context && entry.work) entry.work();
    }
    if (!queued_.empty()) timer_.start();
}

} // namespace cv

#pragma once
// The one place where work waits for "after this frame". A frame ends when control returns to the
// event loop: a zero-time timer coalesces everything queued until then into one frame, run in the
// order it was queued. Work queued while a frame runs belongs to the next frame, so queuing from
// inside queued work gives "one frame later".

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace cv {

class FrameScheduler : public QObject {
    Q_OBJECT
  public:
    explicit FrameScheduler(QObject* parent = nullptr);

    // Runs `work` when the current frame ends; dropped when `context` is destroyed before.
    void afterFrame(QObject* context, std::function<void()> work);

    bool hasPending() const { return !queued_.empty(); }
    // Ends the current frame now: runs what is queued (not what that work queues). For tests.
    void flush();

  private:
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    std::vector<Entry> queued_;
    QTimer timer_;
};

} // namespace cv

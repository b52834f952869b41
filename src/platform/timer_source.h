#pragma once
// One-shot timers behind an interface, so that code with timeouts is tested on a clock the test
// advances. Dropping the handle cancels the timer.

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace cv {

class PendingTimer {
  public:
    virtual ~PendingTimer() = default;
};

class TimerSource {
  public:
    virtual ~TimerSource() = default;
    // Calls `fire` once after `delay` on the UI thread, unless the handle was dropped before.
    virtual std::unique_ptr<PendingTimer> startOneShot(std::chrono::milliseconds delay,
                                                       std::function<void()> fire) = 0;
};

// Real timers on the event loop.
class QtTimerSource final : public TimerSource {
  public:
    std::unique_ptr<PendingTimer> startOneShot(std::chrono::milliseconds delay,
                                               std::function<void()> fire) override;
};

// A clock that moves only when the test advances it; timers fire in the order they fall due.
class ManualTimerSource final : public TimerSource {
  public:
    ManualTimerSource();
    ~ManualTimerSource() override;
    std::unique_ptr<PendingTimer> startOneShot(std::chrono::milliseconds delay,
                                               std::function<void()> fire) override;

    std::chrono::milliseconds now() const { return now_; }
    // Moves the clock forward, firing every timer that falls due on the way, each at its own time.
    void advance(std::chrono::milliseconds by);
    bool hasPending() const;

  private:
    struct Entry;
    class Handle;
    std::chrono::milliseconds now_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
    quint64 nextSerial_ = 0;
};

} // namespace cv

/*
 * Implements one-shot timers twice: on the Qt event loop and on a clock moved by hand. In both,
 * the handle shares a live flag with the scheduled callback, and destroying the handle clears it,
 * so a cancelled callback is skipped and not unscheduled at once. The manual clock keeps entries
 * with a due time and a serial number, which advance() fires one by one.
 */
#include "platform/timer_source.h"

#include <QTimer>
#include <algorithm>

namespace cv {

namespace {

class QtPendingTimer final : public PendingTimer {
  public:
    // A shared flag instead of a QTimer member: the handle may be dropped from inside `fire`.
    QtPendingTimer(std::chrono::milliseconds delay, std::function<void()> fire)
        : alive_(std::make_shared<bool>(true)) {
        QTimer::singleShot(delay, Qt::PreciseTimer, [alive = alive_, fire = std::move(fire)] {
            if (*alive) fire();
        });
    }
    ~QtPendingTimer() override { *alive_ = false; }

  private:
    std::shared_ptr<bool> alive_;
};

} // namespace

std::unique_ptr<PendingTimer> QtTimerSource::startOneShot(std::chrono::milliseconds delay,
                                                          std::function<void()> fire) {
    return std::make_unique<QtPendingTimer>(delay, std::move(fire));
}

struct ManualTimerSource::Entry {
    std::chrono::milliseconds due;
    quint64 serial;
    std::function<void()> fire;
    bool live = true;
};

class ManualTimerSource::Handle final : public PendingTimer {
  public:
    explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Handle() override { entry_->live = false; }

  private:
    std::shared_ptr<Entry> entry_;
};

ManualTimerSource::ManualTimerSource() = default;
ManualTimerSource::~ManualTimerSource() = default;

std::unique_ptr<PendingTimer> ManualTimerSource::startOneShot(std::chrono::milliseconds delay,
                                                              std::function<void()> fire) {
    // A negative delay counts as 0, so no timer is due before the present. The serial keeps timers
    // with equal due times in the order they were started.
    auto entry = std::make_shared<Entry>(
        Entry{now_ + std::max(delay, std::chrono::milliseconds(0)), nextSerial_++, std::move(fire)});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
}

void ManualTimerSource::advance(std::chrono::milliseconds by) {
    const auto target = now_ + by;
    // The search starts afresh after each callback, which may have added entries or dropped
    // handles. A 0 ms timer started by a callback therefore still fires in this call.
    for (;;) {
        std::erase_if(entries_, [](const auto& e) { return !e->live; });
        auto next = std::ranges::min_element(entries_, [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->serial < b->serial;
        });
        if (next == entries_.end() || (*next)->due > target) break;
        // Taken out of the vector before firing, because a callback that starts a timer may
        // reallocate it; this shared pointer keeps the function alive while it runs.
        std::shared_ptr<Entry> entry = *next;
        entries_.erase(next);
        now_ = entry->due;
        entry->live = false;
        entry->fire(); // may start or cancel other timers
    }
    // With timers due at 10 and 30, advancing from 0 by 20 fires the first at 10 and ends at 20.
    now_ = target;
}

bool ManualTimerSource::hasPending() const {
    // Entries of dropped handles stay in the vector until the next advance, so a non-empty vector
    // proves nothing.
    return std::ranges::any_of(entries_, [](const auto& e) { return e->live; });
}

} // namespace cv

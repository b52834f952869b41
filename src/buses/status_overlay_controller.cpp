#include "buses/status_overlay_controller.h"

namespace cv {

StatusOverlayController::StatusOverlayController(TimerSource& timers, QObject* parent)
    : RequestBus(parent), timers_(timers) {}

StatusOverlayController::~StatusOverlayController() = default;

void StatusOverlayController::show(const QString& message, bool danger, std::chrono::milliseconds duration) {
    timer_.reset();
    message_ = message;
    danger_ = danger;
    duration_ = duration;
    ++showCount_;
    emit changed();
    const int shown = showCount_;
    timer_ = timers_.startOneShot(duration, [this, message, shown] {
        // Dropping the handle cancels, so only the last show's timer can fire; the text check
        // keeps the rule that only this very message is cleared.
        if (shown != showCount_ || message_ != message) return;
        timer_.reset();
        message_.reset();
        danger_ = false;
        emit changed();
    });
}

void StatusOverlayController::hide() {
    timer_.reset();
    if (!message_) return;
    message_.reset();
    danger_ = false;
    emit changed();
}

} // namespace cv

#include "buses/status_overlay_controller.h"

namespace cv {

StatusOverlayController::StatusOverlayController(TimerSource& timers, QObject* parent)
    : RequestBus(parent), timers_(timers) {}

StatusOverlayController::~StatusOverlayController() = default;

std::optional<QString> StatusOverlayController::message() const {
    if (!message_) return std::nullopt;
    return message_();
}

void StatusOverlayController::show(const QString& message, bool danger, std::chrono::milliseconds duration) {
    show([message] { return message; }, danger, duration);
}

void StatusOverlayController::show(Text message, bool danger, std::chrono::milliseconds duration) {
    timer_.reset();
    message_ = std::move(message);
    danger_ = danger;
    duration_ = duration;
    ++showCount_;
    emit changed();
    const int shown = showCount_;
    timer_ = timers_.startOneShot(duration, [this, shown] {
        // Dropping the handle cancels, so only the last show's timer can fire; the count keeps the
        // rule that only this very message is cleared.
        if (shown != showCount_ || !message_) return;
        timer_.reset();
        message_ = nullptr;
        danger_ = false;
        emit changed();
    });
}

void StatusOverlayController::textsChanged() {
    if (message_) emit changed();
}

void StatusOverlayController::hide() {
    timer_.reset();
    if (!message_) return;
    message_ = nullptr;
    danger_ = false;
    emit changed();
}

} // namespace cv

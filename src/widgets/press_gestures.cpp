/*
 * Turns pointer events into a tap, a drag or nothing. press stores the point and starts the hold
 * timer; whichever comes first, the timer, a move beyond the slop or the release, decides the
 * outcome.
 */
#include "widgets/press_gestures.h"

#include <QGraphicsSceneMouseEvent>
#include <QWidget>
#include <cmath>
#include <utility>

namespace cv {

QPoint windowPosOf(const QGraphicsSceneMouseEvent& e) {
    const QWidget* context = e.widget();
    return context ? context->window()->mapFromGlobal(e.screenPos()) : QPoint();
}

void LongPressDrag::press(TimerSource* timers, QPointF at, std::function<void()> started) {
    pressAt_ = at;
    if (!timers) return;
    holdTimer_ = timers->startOneShot(hold_, [this, started = std::move(started)] {
        holdTimer_.reset();
        // The first step is measured from the press point, so travel within the slop is not lost:
        // pressed at x 10, drifted to 12 during the hold, then moved to 15 gives a step of 5.
        lastOffset_ = {};
        dragging_ = true;
        if (started) started();
    });
}

std::optional<QPointF> LongPressDrag::move(QPointF at) {
    if (!pressAt_) return std::nullopt;
    const QPointF offset = at - *pressAt_;
    if (!dragging_) {
        // A pointer that wanders off before the hold passed is no tap and no drag.
        if (std::hypot(offset.x(), offset.y()) > slop_) forgetPress();
        return std::nullopt;
    }
    const QPointF step = offset - lastOffset_;
    lastOffset_ = offset;
    return step;
}

LongPressDrag::Release LongPressDrag::release() {
    if (!pressAt_) return Release::none;
    pressAt_.reset();
    if (dragging_) {
        dragging_ = false;
        return Release::dragEnd;
    }
    holdTimer_.reset();
    return Release::tap;
}

void LongPressDrag::forgetPress() {
    holdTimer_.reset();
    pressAt_.reset();
}

bool LongPressDrag::cancel() {
    forgetPress();
    // Clears the flag and returns its previous value.
    return std::exchange(dragging_, false);
}

} // namespace cv

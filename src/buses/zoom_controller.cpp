/*
 * Turns zoom requests and width reports into one clamped factor. setZoom leaves fit mode and
 * fitWidth enters it; both end in applyZoom, the single place that stores the zoom and notifies.
 */
#include "buses/zoom_controller.h"

#include "buses/frame_scheduler.h"

#include <algorithm>
#include <cmath>

namespace cv {

ZoomController::ZoomController(FrameScheduler& frames, QObject* parent)
    : RequestBus(parent), frames_(frames) {}

void ZoomController::applyZoom(double z) {
    // NaN would pass through the clamp and the change test, since its comparisons are false.
    if (std::isnan(z)) return;
    const double clamped = std::min(std::max(z, kMinZoom), kMaxZoom);
    if (std::abs(clamped - zoom_) < kMinChange) return;
    zoom_ = clamped;
    emit changed();
}

void ZoomController::setZoom(double z) {
    fitMode_ = false;
    applyZoom(z);
}

void ZoomController::applyFit() {
    const double w = availableWidth_;
    if (!(w > 0)) return;
    // The margin is 4% of the width, at least 16: a width of 1000 gives 960 / 1300, about 0.74.
    const double margin = std::max(16.0, 0.04 * w);
    if (!(w - margin > 0)) return;
    applyZoom((w - margin) / kSheetWidth);
}

void ZoomController::fitWidth() {
    fitMode_ = true;
    applyFit();
}

void ZoomController::updateAvailableWidth(double w) {
    if (std::isnan(w)) return;
    const double moved = std::abs(availableWidth_ - w);
    availableWidth_ = w;
    if (!fitMode_ || !(moved >= kRefitThreshold) || refitScheduled_) return;
    refitScheduled_ = true;
    frames_.afterFrame(this, [this] {
        refitScheduled_ = false;
        if (fitMode_) applyFit();
    });
}

} // namespace cv

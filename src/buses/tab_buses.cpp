/*
 * Postpones the destruction of a tab's bundle by letting an after-frame callback own it.
 */
#include "buses/tab_buses.h"

#include "buses/frame_scheduler.h"

namespace cv {

void TabBuses::disposeAfterFrame(std::unique_ptr<TabBuses> buses, FrameScheduler& frames) {
    std::shared_ptr<TabBuses> held(std::move(buses));
    frames.afterFrame(&frames, [held]() mutable { held.reset(); });
}

} // namespace cv

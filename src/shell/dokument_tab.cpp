/*
 * Builds a tab's buses and holds a closed tab until its frame ends.
 */
#include "shell/dokument_tab.h"

#include "buses/frame_scheduler.h"

namespace cv {

DokumentTab::DokumentTab(FrameScheduler& frames) : buses_(std::make_unique<TabBuses>(frames)) {}

DokumentTab::~DokumentTab() = default;

void DokumentTab::disposeAfterFrame(std::unique_ptr<DokumentTab> tab, FrameScheduler& frames) {
    // Shared ownership makes the lambda copyable; a captured unique_ptr would not.
    std::shared_ptr<DokumentTab> held(std::move(tab));
    frames.afterFrame(&frames, [held]() mutable { held.reset(); });
}

} // namespace cv

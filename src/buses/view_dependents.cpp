#include "buses/view_dependents.h"

namespace cv {

void ViewDependents::add(QObject* view, std::function<void()> rebuild) {
    if (!view) return;
    views_.entryOf(view) = std::move(rebuild);
}

void ViewDependents::rebuildAll() const {
    // A rebuild may read again or destroy other views: work on a snapshot, skip the gone.
    const auto snapshot = views_.all();
    for (const auto& r : snapshot) {
        if (r.view && r.entry) r.entry();
    }
}

int ViewDependents::count() const {
    return views_.liveCount();
}

} // namespace cv

#include "buses/view_dependents.h"

#include <algorithm>

namespace cv {

void ViewDependents::add(QObject* view, std::function<void()> rebuild) {
    if (!view) return;
    std::erase_if(dependents_, [](const Dependent& d) { return d.view.isNull(); });
    auto it = std::ranges::find_if(dependents_, [&](const Dependent& d) { return d.view == view; });
    if (it != dependents_.end()) {
        it->rebuild = std::move(rebuild);
    } else {
        dependents_.push_back({view, std::move(rebuild)});
    }
}

void ViewDependents::rebuildAll() const {
    // A rebuild may read again or destroy other views: work on a snapshot, skip the gone.
    const std::vector<Dependent> snapshot = dependents_;
    for (const Dependent& d : snapshot) {
        if (d.view && d.rebuild) d.rebuild();
    }
}

int ViewDependents::count() const {
    return int(std::ranges::count_if(dependents_, [](const Dependent& d) { return !d.view.isNull(); }));
}

} // namespace cv

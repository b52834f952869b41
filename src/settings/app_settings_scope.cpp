#include "settings/app_settings_scope.h"

#include <algorithm>

namespace cv {

AppSettingsScope::AppSettingsScope(AppSettingsController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    connect(&controller_, &AppSettingsController::changed, this, &AppSettingsScope::rebuildDependents);
}

const AppSettings& AppSettingsScope::of(QObject* view, AppSettingsFields reads,
                                        std::function<void()> rebuild) {
    if (view) {
        auto it = std::ranges::find_if(dependents_, [&](const Dependent& d) { return d.view == view; });
        if (it != dependents_.end()) {
            it->reads = reads;
            it->rebuild = std::move(rebuild);
        } else {
            dependents_.push_back({view, reads, std::move(rebuild)});
            connect(view, &QObject::destroyed, this, [this](QObject* gone) {
                std::erase_if(dependents_,
                              [gone](const Dependent& d) { return d.view.isNull() || d.view == gone; });
            });
        }
    }
    return controller_.settings();
}

void AppSettingsScope::rebuildDependents(AppSettingsFields changed) {
    // A rebuild may read the settings again or destroy other views: work on a snapshot and skip
    // views that are gone by their turn.
    const std::vector<Dependent> snapshot = dependents_;
    for (const Dependent& d : snapshot) {
        if (d.view && d.rebuild && d.reads.intersects(changed)) d.rebuild();
    }
}

} // namespace cv

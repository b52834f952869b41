#include "settings/app_settings_scope.h"

namespace cv {

AppSettingsScope::AppSettingsScope(AppSettingsController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    connect(&controller_, &AppSettingsController::changed, this, &AppSettingsScope::rebuildDependents);
}

const AppSettings& AppSettingsScope::of(QObject* view, AppSettingsFields reads,
                                        std::function<void()> rebuild) {
    if (view) dependents_.entryOf(view) = Dependent{reads, std::move(rebuild)};
    return controller_.settings();
}

void AppSettingsScope::rebuildDependents(AppSettingsFields changed) {
    // A rebuild may read the settings again or destroy other views: work on a snapshot and skip
    // views that are gone by their turn.
    const auto snapshot = dependents_.all();
    for (const auto& d : snapshot) {
        if (d.view && d.entry.rebuild && d.entry.reads.intersects(changed)) d.entry.rebuild();
    }
}

} // namespace cv

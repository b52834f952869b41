/*
 * Builds the services as one object and publishes each under its plug-in name, typed as its
 * interface.
 */
#include "runner/runner_plugins.h"

namespace cv {

std::unique_ptr<RunnerPlugins> registerGeneratedPlugins(PluginRegistry& registry) {
    // The registry gets addresses inside this heap object, which stay the same when ownership
    // passes to the caller.
    auto services = std::make_unique<RunnerPlugins>();
    registry.registrarFor(plugins::kBookmarks).publish<BookmarkService>(&services->bookmarks);
    registry.registrarFor(plugins::kStandardFolders).publish<StandardFolders>(&services->folders);
    registry.registrarFor(plugins::kPreferences).publish<PreferenceStore>(&services->preferences);
    registry.registrarFor(plugins::kUrlOpener).publish<SystemViewer>(&services->urlOpener);
    return services;
}

} // namespace cv

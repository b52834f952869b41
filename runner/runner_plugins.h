#pragma once
// The platform plug-ins the runner offers the application library, registered by name in a fixed
// order. File dialogs, MIDI device access and raw PCM output are not registered: the library
// drives Qt's dialogs and its audio devices itself on this platform.

#include "embed/plugin_registry.h"
#include "platform/bookmark_service.h"
#include "platform/desktop/desktop_system_viewer.h"
#include "platform/qsettings_preference_store.h"
#include "platform/standard_folders.h"

#include <memory>

namespace cv {

struct RunnerPlugins {
    PathBookmarkService bookmarks;
    QtStandardFolders folders;
    QSettingsPreferenceStore preferences;
    DesktopSystemViewer urlOpener;
};

// Creates the services and registers them; the returned object owns them.
std::unique_ptr<RunnerPlugins> registerGeneratedPlugins(PluginRegistry& registry);

} // namespace cv

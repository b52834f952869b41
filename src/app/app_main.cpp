// The application library's one C entry, which the runner calls once its window, plug-ins and
// channels exist.

#include "app/corvantis_app.h"
#include "embed/app_entry.h"
#include "embed/plugin_registry.h"
#include "platform/bookmark_service.h"
#include "platform/preference_store.h"
#include "platform/standard_folders.h"
#include "platform/system_viewer.h"
#include "platform/timer_source.h"
#include "settings/app_settings_store.h"
#include "sheet/engrave/paint/music_fonts.h"

#include <QtDebug>

extern "C" Q_DECL_EXPORT QWidget* cv_app_main(const cv::AppHost* host) {
    using namespace cv;
    if (!host || host->version != kAppHostVersion || !host->window || !host->plugins) {
        qWarning() << "[App] started without a host";
        return nullptr;
    }
    auto* preferences = host->plugins->service<PreferenceStore>(plugins::kPreferences);
    auto* bookmarks = host->plugins->service<BookmarkService>(plugins::kBookmarks);
    auto* folders = host->plugins->service<StandardFolders>(plugins::kStandardFolders);
    if (!preferences || !bookmarks || !folders) {
        qWarning() << "[App] the runner offers no preferences, bookmarks or standard folders";
        return nullptr;
    }
    // The preferences are read before the first frame; stored values that cannot be read take their
    // defaults.
    const AppSettings settings = AppSettingsStore::load(*preferences);
    // The desktop's viewer opens an exported PDF; without it the file is only written.
    auto* viewer = host->plugins->service<SystemViewer>(plugins::kUrlOpener);
    auto* timers = new QtTimerSource();
    AppRootServices services{*preferences,    *bookmarks, *folders, *timers,
                             host->messenger, {},         nullptr,  viewer};
    // The root registers the bundled music and text fonts before its first view and tells the user when
    // they are missing.
    services.fontFolder = defaultFontFolder();
    auto* root = new CorvantisApp(settings, std::move(services), host->window);
    // The timers live as long as the root's views.
    QObject::connect(root, &QObject::destroyed, [timers] { delete timers; });
    return root;
}

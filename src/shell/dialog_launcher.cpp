/*
 * Forwards each request to the matching dialog function, over the host window and with the
 * services given at construction. The openers wrap the same methods in callbacks, so keys, menus
 * and direct calls share one route. The host and the services held by reference must outlive the
 * launcher.
 */
#include "shell/dialog_launcher.h"

#include "dialogs/about_dialog.h"
#include "dialogs/help/help_browser.h"
#include "dialogs/reverb_dialog.h"
#include "dialogs/settings/settings_dialog.h"
#include "dialogs/shortcuts_dialog.h"
#include "dialogs/tour/tutorial.h"
#include "i18n/cv_strings.h"

namespace cv {

DialogLauncher::DialogLauncher(QWidget& host, DialogLauncherServices services)
    : host_(host), services_(std::move(services)) {}

void DialogLauncher::settingsWindow(int initialTab) const {
    // The two provider functions are called at each opening, so the window gets what they answer
    // at that moment; an unset provider gives null.
    showSettingsDialog(&host_,
                       {.settings = &services_.settings,
                        .status = &services_.status,
                        .frames = &services_.frames,
                        .fileDialogs = services_.fileDialogs,
                        .bookmarks = services_.bookmarks,
                        .presets = &services_.presets},
                       {.initialTab = initialTab,
                        .midi = services_.midi ? services_.midi() : nullptr,
                        .printMode = services_.printMode ? services_.printMode() : nullptr});
}

void DialogLauncher::reverb() const {
    showReverbDialog(&host_, services_.settings);
}

void DialogLauncher::helpBrowser() const {
    showHelpBrowser(&host_, services_.settings);
}

void DialogLauncher::shortcuts() const {
    showShortcutsDialog(&host_, services_.settings);
}

void DialogLauncher::about() const {
    showAboutDialogQx(&host_, services_.settings);
}

void DialogLauncher::tutorial() const {
    showTutorial(services_.tour, &host_, services_.settings, services_.frames, services_.help);
}

AsyncResult<NewSongTitleAnswer> DialogLauncher::newSongTitle() const {
    return showNewSongTitleDialog(&host_, CvStrings::of(services_.settings));
}

ShellDialogOpeners DialogLauncher::openers() const {
    // Each callback captures this, so the launcher must stay alive and at the same address while a
    // copy can still be called.
    return {
        .settings = [this] { settingsWindow(); },
        .shortcuts = [this] { shortcuts(); },
        .about = [this] { about(); },
        .reverb = [this] { reverb(); },
        .helpBrowser = [this] { helpBrowser(); },
        .tutorial = [this] { tutorial(); },
    };
}

} // namespace cv

#pragma once
// The root of the application's views: publishes the preferences and the status message to every
// view below it, keeps the window's title, theme and locale, and lays the splash gate with the shell
// into the window.

#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "io/zwischenspeicher.h"
#include "platform/secure_bookmarks.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace cv {

class AudioEngine;
class BinaryMessenger;
class BookmarkService;
class CvAppShell;
class FileDialogs;
class SystemViewer;
class PreferenceStore;
class SplashGate;
class StandardFolders;
class TimerSource;

struct AppRootServices {
    PreferenceStore& preferences;
    BookmarkService& bookmarks;
    const StandardFolders& folders;
    TimerSource& timers;
    BinaryMessenger* messenger = nullptr;
    // Makes the one audio engine; the real devices when empty.
    std::function<std::unique_ptr<AudioEngine>()> makeEngine;
    // The file dialogs; QFileDialog over the window when none.
    FileDialogs* fileDialogs = nullptr;
    // Opens an exported PDF; none: it is not opened.
    SystemViewer* viewer = nullptr;
    // The folder of the music and text fonts, registered before the first view is made (empty: none
    // was found); none: the caller registered them.
    std::optional<QString> fontFolder;
};

class CorvantisApp : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kTitle = QStringLiteral("Corvantis Pro");

    CorvantisApp(const AppSettings& settings, AppRootServices services, QWidget* parent = nullptr);
    ~CorvantisApp() override;

    AppSettingsController& settingsController() { return *settingsController_; }
    StatusOverlayController& statusOverlay() { return statusOverlay_; }
    SplashGate& splashGate() const { return *gate_; }
    CvAppShell& shell() const { return *shell_; }
    FrameScheduler& frames() { return frames_; }

  private:
    void rebuild();
    void followLanguage();

    FrameScheduler frames_;
    CvSecureBookmarks secureBookmarks_;
    PresetStore presetStore_;
    Zwischenspeicher backups_;
    StatusOverlayController statusOverlay_;
    StatusOverlayScope statusScope_{statusOverlay_};
    // Declared after the status overlay: the controller goes first.
    std::unique_ptr<AppSettingsController> settingsController_;
    std::unique_ptr<AppSettingsScope> settingsScope_;
    std::unique_ptr<FileDialogs> ownFileDialogs_;
    SplashGate* gate_ = nullptr;
    CvAppShell* shell_ = nullptr;
    QObject languageReader_; // reads the language for the messages, apart from the root's rebuild
};

} // namespace cv

#include "app/corvantis_app.h"

#include "app/splash_gate.h"
#include "audio/audio_engine.h"
#include "i18n/cv_strings.h"
#include "platform/desktop/qt_file_dialogs.h"
#include "platform/secure_bookmarks.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/cv_app_shell.h"
#include "shell/transient_message_bar.h"
#include "widgets/cv_theme_applier.h"

#include <QApplication>

#include <QLocale>
#include <QVBoxLayout>

namespace cv {

CorvantisApp::CorvantisApp(const AppSettings& settings, AppRootServices services, QWidget* parent)
    : QWidget(parent), secureBookmarks_(services.bookmarks), presetStore_(secureBookmarks_, services.folders),
      backups_(services.folders), statusOverlay_(services.timers) {
    setObjectName(QStringLiteral("CorvantisApp"));
    // The fonts are there before the first view asks for them.
    const bool fontsMissing = services.fontFolder && !registerMusicFonts(*services.fontFolder).isEmpty();
    // Creating the controller installs the display values before anything is drawn.
    settingsController_ = std::make_unique<AppSettingsController>(settings, services.preferences);
    settingsScope_ = std::make_unique<AppSettingsScope>(*settingsController_);
    // The toolkit's own texts and conventions stay English; ours follow the chosen language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The theme of the active scheme, applied again whenever the scheme changes.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        new CvThemeBinding(*application, *settingsController_, frames_, {}, this);

    FileDialogs* fileDialogs = services.fileDialogs;
    if (!fileDialogs) {
        ownFileDialogs_ = std::make_unique<QtFileDialogs>(this);
        fileDialogs = ownFileDialogs_.get();
    }
    auto makeEngine = services.makeEngine;
    std::unique_ptr<AudioEngine> engine = makeEngine ? makeEngine() : std::make_unique<AudioEngine>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gate_ = new SplashGate(
        services.timers,
        [&](const SplashDoneScope& splashDone, QWidget* parentOfShell) {
            shell_ = new CvAppShell(ShellServices{*settingsScope_, statusScope_, frames_, services.timers,
                                                  services.preferences, presetStore_, std::move(engine),
                                                  services.messenger, &secureBookmarks_, &backups_,
                                                  /*makeMidiAccess=*/{}, fileDialogs, services.viewer,
                                                  &splashDone},
                                    parentOfShell);
            return shell_;
        },
        this);
    layout->addWidget(gate_);
    // Without them every music symbol is an empty box: the user is told, once the page can be seen.
    if (fontsMissing && shell_)
        shell_->messageBar().showMessage(
            CvStrings::live(*settingsScope_, [](const CvStrings& t) { return t.musicFontsMissing(); }));
    rebuild();
    followLanguage();
}

CorvantisApp::~CorvantisApp() {
    // The views go first, then the settings controller, then the status overlay.
    delete gate_;
    settingsScope_.reset();
    settingsController_.reset();
}

void CorvantisApp::followLanguage() {
    // Messages given before a language change (under the splash, before the first start's language
    // question is answered) read in the language chosen.
    settingsScope_->of(&languageReader_, {AppSettingsField::language}, [this] {
        statusOverlay_.textsChanged();
        if (shell_) shell_->messageBar().textsChanged();
    });
}

void CorvantisApp::rebuild() {
    // The title reads no setting, and the theme follows the scheme through its own binding: the
    // root listens to no settings field.
    if (QWidget* top = window(); top && top != this) top->setWindowTitle(kTitle);
    setWindowTitle(kTitle);
}

} // namespace cv

#pragma once
// The shell's once-only start-up steps, run after its first frame in this order: the start view,
// the start document, fit width, the language question, the backup check and the title question
// with the tutorial. The preset list is loaded at once and again whenever the presets folder setting
// changes. The language question comes at once, over the splash; the others wait for the splash to
// go and for the question before them, so the user meets one question at a time. Every step that
// waited checks the shell is still there and otherwise ends without effect.

#include "platform/async_result.h"
#include "platform/timer_source.h"
#include "settings/app_settings.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace cv {

class AppSettingsScope;
class CvAppShell;
class CvFileOpenChannel;
class FrameScheduler;
class PresetStore;
class SplashDoneScope;
class Zwischenspeicher;
struct Sicherung;

struct StartUpServices {
    AppSettingsScope& settings;
    FrameScheduler& frames;
    TimerSource& timers;
    const PresetStore& presets;
    const Zwischenspeicher* backups = nullptr;   // none: there are no backups to offer
    CvFileOpenChannel* fileOpen = nullptr;       // none: no file was handed over at launch
    const SplashDoneScope* splashDone = nullptr; // none: nothing to wait for
};

class StartUpSequence : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDialogPoll{250};
    static constexpr std::chrono::milliseconds kTutorialDelay{1000};

    // Schedules the steps; the shell makes it once, at the end of its own start, after its audio
    // pre-warm, so that runs first.
    StartUpSequence(CvAppShell& shell, StartUpServices services);
    ~StartUpSequence() override;

    // Completes once the backup check has ended in any way.
    AsyncResult<Done> backupCheckFinished() const { return backupCheckFinished_.result(); }

  private:
    void refreshPresetsWhenFolderChanged();
    void applyStartView(StartView view, AppStartupMode mode);
    void openStartDocument(AppStartupMode mode, std::optional<QString> presetPath,
                           std::optional<QString> presetBookmark);
    void openByStartMode(AppStartupMode mode, const std::optional<QString>& presetPath,
                         const std::optional<QString>& presetBookmark);
    std::optional<QString> werksvorgabePfad() const;
    void sicherungenPruefen();
    void offerBackups();
    void sicherungenWiederherstellen(QList<Sicherung> backups, qsizetype next);
    void tutorialBeimStart();
    void askTitleThenTour();
    void startTourLater();
    void finishBackupCheck();
    // Runs `then` once no question lies over the window (open or waiting to open), looking again
    // every 250 ms.
    void whenNoDialog(std::unique_ptr<PendingTimer>& poll, std::function<void()> then);
    bool dialogOpen() const;

    CvAppShell& shell_;
    StartUpServices s_;
    AsyncCompleter<Done> backupCheckFinished_;
    // Completes once the start document step has handed its document to the first tab (or found
    // nothing to open), so the title question sees whether that tab shows a file.
    AsyncCompleter<Done> startDocumentHandedOver_;
    bool presetsListed_ = false;
    std::unique_ptr<PendingTimer> backupPoll_;
    std::unique_ptr<PendingTimer> titlePoll_;
    std::unique_ptr<PendingTimer> tourDelay_;
};

} // namespace cv

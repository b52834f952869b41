#pragma once
// The one main view of the application: the open documents in tabs (each a DokumentTab with its
// own workspace), the active tab, and the objects that exist once: the audio engine, the
// clipboard, the help controller, the audio export bus, the recent files, the preset list and the
// modifier peek. The shell never edits a song: document work goes as requests over a tab's buses
// to its page. It answers the window's close question and opens the files handed over by the
// runner.

#include "audio/audio_engine.h"
#include "audio/audio_export_bus.h"
#include "audio/midi_input.h"
#include "buses/noten_ablage.h"
#include "buses/preset_bus.h"
#include "buses/recent_files_controller.h"
#include "buses/view_flags.h"
#include "dialogs/help/help_controller.h"
#include "dialogs/tour/tutorial.h"
#include "embed/method_channel.h"
#include "io/file_open_channel.h"
#include "platform/async_result.h"
#include "shell/dialog_launcher.h"
#include "shell/dokument_tab.h"
#include "shell/menu_bar_entries.h"
#include "shell/shell_keys.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;

namespace cv {

class AppSettingsScope;
class AudioExportRuns;
class CvMenuBar;
class DokumentTabLeiste;
class ChordNotesModeBadge;
class CvTopToolbar;
class CvSecureBookmarks;
class CvStatusBar;
class CvStatusOverlay;
class HelpMarker;
class CvWorkspace;
class FileDialogs;
class ShellKeyboard;
class StartUpSequence;
class SystemViewer;
class FrameScheduler;
class PresetStore;
class PreferenceStore;
class StatusOverlayScope;
class TimerSource;
class CvSongToolbar;
class TransientMessageBar;
class Zwischenspeicher;

struct ShellServices {
    AppSettingsScope& settings;
    StatusOverlayScope& status;
    FrameScheduler& frames;
    TimerSource& timers;
    PreferenceStore& preferences;
    const PresetStore& presets;
    std::unique_ptr<AudioEngine> engine;
    BinaryMessenger* messenger = nullptr; // the channels to the runner; none without a runner
    // The file services of the pages; without them songs are not written and no backups kept.
    const CvSecureBookmarks* bookmarks = nullptr;
    const Zwischenspeicher* backups = nullptr;
    // The MIDI device access; the platform's when empty.
    std::function<std::unique_ptr<MidiDeviceAccess>()> makeMidiAccess;
    // The platform's file dialogs; without them no save location can be chosen.
    FileDialogs* fileDialogs = nullptr;
    // Opens an exported PDF in the desktop's viewer; none: it is not opened.
    SystemViewer* viewer = nullptr;
    // The splash over the shell; none: nothing covers it.
    const SplashDoneScope* splashDone = nullptr;
};

enum class AppExitResponse { exit, cancel };

class CvAppShell : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kWindowChannel = QStringLiteral("qx/window");
    // The runner's call on kWindowChannel when the program is told to end (SIGTERM): the crash
    // backups of every dirty tab are written before the close is asked, answered true once written.
    static inline const QString kWriteBackupsMethod = QStringLiteral("writeBackups");

    explicit CvAppShell(ShellServices services, QWidget* parent = nullptr);
    ~CvAppShell() override;

    // The tabs, in tab order; the list is never empty.
    int tabCount() const { return static_cast<int>(tabs_.size()); }
    DokumentTab& tab(int index) const { return *tabs_.at(static_cast<size_t>(index)); }
    int activeIndex() const { return activeIndex_; }
    DokumentTab& activeTab() const { return tab(activeIndex_); }
    CvWorkspace* workspaceOf(const DokumentTab& tab) const;

    AudioEngine& audioEngine() const { return *engine_; }
    // Made at the first build, with the engine.
    MidiInputController* midiInput() const { return midi_.get(); }
    HelpController& helpController() { return help_; }
    const RunningTour& runningTour() const { return tour_; }
    const HelpScope& helpScope() const { return helpScope_; }
    NotenAblage& clipboard() { return clipboard_; }
    RecentFilesController& recentFiles() { return recentFiles_; }
    PresetBus& presetBus() { return presetBus_; }
    AudioExportBus& audioExportBus() { return audioExport_; }
    DiatonicPeek& diatonicPeek() { return peek_; }
    TransientMessageBar& messageBar() const { return *messageBar_; }

    // The reserved places of the views that fill the frame around the sheet.
    QWidget* menuBarPlace() const { return menuBarPlace_; }
    CvMenuBar* menuBar() const { return menuBar_; }
    QWidget* topToolbarPlace() const { return topToolbarPlace_; }
    CvTopToolbar* topToolbar() const { return topToolbar_; }
    AudioExportRuns& audioExports() const { return *audioExports_; }
    QWidget* tabBarPlace() const { return tabBarPlace_; }
    DokumentTabLeiste* tabBar() const { return tabBar_; }
    QWidget* songToolbarPlace() const { return songToolbarPlace_; }
    CvSongToolbar* songToolbar() const { return songToolbar_; }
    QWidget* sheetArea() const { return sheetArea_; }
    CvStatusBar* statusBar() const { return statusBar_; }
    CvStatusOverlay* statusPill() const { return statusPill_; }
    ChordNotesModeBadge* chordNotesBadge() const { return badge_; }
    HelpMarker* helpMarker() const { return helpMarker_; }

    // Opens a song file: the tab that shows the path comes to the front, else the file goes where
    // new content goes.
    void dateiInTabOeffnen(const QString& path);
    // Runs `action` on the tab that is to receive new content: the active one while it holds an
    // untouched new song, else a new tab after one frame.
    void inhaltInTab(std::function<void(DokumentTab&)> action);
    void neuerTab();
    void tabWechselnAuf(int index);
    void tabWeiter(int step);
    void tabNachVorn(const DokumentTab* tab);
    // Closes a tab once its page agreed; the last tab is never closed.
    void tabSchliessen(int index);
    void tabDuplizieren(int index);
    // The instrument list under the toolbar's instrument button; a choice changes the setting and
    // the sound at once.
    void openInstrumentPicker();
    // The settings window on the tab given (0 General … 3 Audio) with the active tab's print mode and
    // the MIDI input, and the reverb panel.
    void openSettings(int initialTab = 0);
    void openReverb();

    // Closes the window, which asks every tab first (the menu's Quit and its key).
    void quit();
    // A new tab, then the title question while the settings ask for it.
    void neuerSong();
    // The title question for `tab`; with a title the tab's page saves its new song under it.
    // Completes once everything the answer asked for was done, or at once when the tab went away.
    AsyncResult<Done> titelAbfragen(DokumentTab& tab);
    // The open dialog for song files; the chosen file joins the recent files and opens in a tab.
    void dateiWaehlenUndOeffnen();
    // The open dialog for MusicXML files; the chosen file is imported where new content goes.
    void musicXmlImportieren();
    void presetLaden(const QString& path, std::optional<QString> dateiBookmark = std::nullopt);
    void presetSpeichern();
    // The context menus of a tab button and of the strip beside the buttons, at a window position.
    void tabKontextmenue(int index, QPoint position);
    void leisteKontextmenue(QPoint position);
    // Runs what a key of the shell's table asks for.
    void runIntent(ShellIntent intent);
    ShellDialogOpeners& dialogOpeners() { return dialogOpeners_; }
    ShellKeyboard& keyboard() const { return *keyboard_; }

    // Asks every tab in turn whether it may close, for quitting.
    AsyncResult<bool> alleTabsDuerfenSchliessen();
    // A cancellable request to end the application.
    AsyncResult<AppExitResponse> didRequestAppExit();
    // Writes the crash backup of every dirty tab now (where backups are on); completes once all are
    // written or have failed.
    AsyncResult<Done> writeBackupsNow();

  signals:
    // After every change of the tab list or the active tab.
    void tabsChanged();

  protected:
    // The shell's table sees what the focused views and their ancestors left.
    void keyPressEvent(QKeyEvent* e) override;

  private:
    // Whether a dialog lies over the window: then the keys that open one do nothing.
    bool dialogOpen() const;
    void buildLayout();
    void rebuild();
    void pushEngineSettings();
    MenuBarInputs menuBarInputs();
    void addWorkspace(DokumentTab& tab);
    void listenToZoom(DokumentTab* tab);
    void persistZoom();
    void onAudioUnavailable(bool unavailable);
    void installWindowChannel();
    void onAudioExportRequested();

    AppSettingsScope& settings_;
    StatusOverlayScope& status_;
    FrameScheduler& frames_;
    TimerSource& timers_;
    BinaryMessenger* messenger_;
    const PresetStore& presetStore_;
    const CvSecureBookmarks* bookmarks_;
    const Zwischenspeicher* backups_;
    FileDialogs* fileDialogs_;
    SystemViewer* viewer_;

    std::vector<std::unique_ptr<DokumentTab>> tabs_;
    std::vector<CvWorkspace*> workspaces_; // in tab order
    int activeIndex_ = 0;
    NotenAblage clipboard_;
    std::unique_ptr<AudioEngine> engine_;
    std::function<std::unique_ptr<MidiDeviceAccess>()> makeMidiAccess_;
    const SplashDoneScope* splashDone_;
    std::unique_ptr<MidiInputController> midi_; // goes before the engine it plays through
    HelpController help_;
    HelpScope helpScope_{help_};
    RunningTour tour_;
    AudioExportBus audioExport_;
    RecentFilesController recentFiles_;
    PresetBus presetBus_;
    DiatonicPeek peek_;
    DialogLauncher dialogs_;
    ShellDialogOpeners dialogOpeners_;
    ShellKeyboard* keyboard_ = nullptr;
    StartUpSequence* startUp_ = nullptr;

    std::optional<MethodChannel> windowChannel_;
    std::optional<CvFileOpenChannel> fileOpen_;
    QMetaObject::Connection zoomListener_;
    QMetaObject::Connection unavailableListener_;

    QWidget* menuBarPlace_ = nullptr;
    CvMenuBar* menuBar_ = nullptr;
    QWidget* topToolbarPlace_ = nullptr;
    CvTopToolbar* topToolbar_ = nullptr;
    AudioExportRuns* audioExports_ = nullptr;
    QWidget* tabBarPlace_ = nullptr;
    DokumentTabLeiste* tabBar_ = nullptr;
    QWidget* songToolbarPlace_ = nullptr;
    CvSongToolbar* songToolbar_ = nullptr;
    QWidget* sheetArea_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    CvStatusBar* statusBar_ = nullptr;
    CvStatusOverlay* statusPill_ = nullptr;
    ChordNotesModeBadge* badge_ = nullptr;
    HelpMarker* helpMarker_ = nullptr;
    TransientMessageBar* messageBar_ = nullptr;
};

} // namespace cv

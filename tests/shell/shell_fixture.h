#pragma once
// A shell with the real services on temporary folders, an in-memory preference store, a clock the
// test moves, and the runner's end of the channels.

#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "embed/local_messenger.h"
#include "io/zwischenspeicher.h"
#include "platform/bookmark_service.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"
#include "platform/timer_source.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"
#include "shell/cv_app_shell.h"
#include "support/gui_app.h"

#include "model/cvt_file.h"
#include "page/hosted_page.h"
#include "platform/text_file.h"
#include "shell/cv_workspace.h"

#include <QTemporaryDir>

namespace cv::test {

inline std::unique_ptr<AudioEngine> smallEngine() {
    return std::make_unique<AudioEngine>(AudioEngineParts{
        .soundFont = SoundFontSource::fromFile(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"))});
}

// Settings under which the shell's start asks nothing and opens nothing: the language was chosen
// before, the view stays as it was, the first tab keeps its empty song, no title question, no tour.
inline AppSettings quietStart() {
    AppSettings s;
    s.languagePrompted = true;
    s.startViewRaw = StartView::lastUsed;
    s.startupMode = AppStartupMode::emptySheet;
    s.askTitleOnNewSong = false;
    s.tutorialAtStart = false;
    return s;
}

struct ShellFixture {
    QTemporaryDir dir;
    MemoryPreferenceStore preferences;
    PathBookmarkService bookmarkService;
    CvSecureBookmarks bookmarks{bookmarkService};
    FixedStandardFolders folders{dir.path(), dir.path()};
    PresetStore presets{bookmarks, folders};
    Zwischenspeicher backups{folders};
    ManualTimerSource timers;
    FrameScheduler frames;
    AppSettingsController settings;
    AppSettingsScope settingsScope{settings};
    StatusOverlayController status{timers};
    StatusOverlayScope statusScope{status};
    LocalMessengerPair channels; // first: the runner's end
    ScriptedFileDialogs fileDialogs;
    std::unique_ptr<CvAppShell> shell;
    // The splash the shell waits for; none: nothing covers it.
    const SplashDoneScope* splashDone = nullptr;

    explicit ShellFixture(bool withChannels = true) : ShellFixture(quietStart(), {}, withChannels) {}
    // `start`: the settings the shell starts with; `before` runs before the shell is made.
    ShellFixture(const AppSettings& start, const std::function<void(ShellFixture&)>& before,
                 bool withChannels = true)
        : settings(start, preferences) {
        if (before) before(*this);
        shell = std::make_unique<CvAppShell>(
            ShellServices{settingsScope, statusScope, frames, timers, preferences, presets, smallEngine(),
                          withChannels ? &channels.second() : nullptr, &bookmarks, &backups,
                          /*makeMidiAccess=*/{}, &fileDialogs, /*viewer=*/nullptr, splashDone});
    }
    ~ShellFixture() {
        shell.reset();
        // What the pages queued on their way out (the removal of their backups) runs while the
        // store it names is still there.
        runPosted();
    }

    // Ends frames and runs what they post, until the pages have taken their requests.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            frames.flush();
            runPosted();
        }
    }
    // A song file in the fixture's folder.
    QString songFile(const QString& name, const QString& title) {
        const QString path = dir.filePath(name);
        writeTextFile(path,
                      CvtFile::encode(*Song::make({.title = title, .bars = {Bar::make(), Bar::make()}})));
        return path;
    }
    HostedPage& page(int tab) { return shell->workspaceOf(shell->tab(tab))->page(); }
    // The question open over the window, if any.
    QWidget* openQuestion() const {
        for (QWidget* q : shell->window()->findChildren<QWidget*>(QStringLiteral("CompactQuestion")))
            if (q->isVisible()) return q;
        return nullptr;
    }
};

// Plays a tab's page for the close and copy questions: answers each at once with the script.
struct PageAnswers : QObject {
    PageAnswers(DokumentTab& tab, bool mayClose) : tab(tab), mayClose(mayClose) {
        connect(&tab.tabAktion(), &RequestBus::changed, this, [this] {
            ++asked;
            if (this->tab.tabAktion().pending() == TabAktion::schliessen)
                this->tab.tabAktion().schliessenAntworten(this->mayClose);
        });
    }
    DokumentTab& tab;
    bool mayClose;
    int asked = 0;
};

} // namespace cv::test

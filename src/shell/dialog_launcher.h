#pragma once
// Opens the shell's dialogs over the shell's window: the settings window, the reverb panel, the help
// browser, the shortcuts list, About, the guided tour and the new song's title question. The shell
// decides when; the launcher knows what each dialog needs and where it gets it.

#include "dialogs/new_song_title_dialog.h"
#include "platform/async_result.h"

#include <QWidget>
#include <functional>

namespace cv {

class AppSettingsScope;
class CvSecureBookmarks;
class FileDialogs;
class FrameScheduler;
class HelpController;
class MidiInputController;
class PresetStore;
class PrintModeController;
class RunningTour;
class StatusOverlayScope;

// The dialogs the shell's keys and menus open, each over the shell's window. An opener that is not
// there yet leaves its key doing nothing and its menu entry disabled.
struct ShellDialogOpeners {
    std::function<void()> settings;
    std::function<void()> shortcuts;
    std::function<void()> about;
    std::function<void()> reverb;
    std::function<void()> helpBrowser;
    std::function<void()> tutorial;
};

struct DialogLauncherServices {
    AppSettingsScope& settings;
    StatusOverlayScope& status;
    FrameScheduler& frames;
    const PresetStore& presets;
    // The shell's tour: a second start while it runs brings back the running one.
    RunningTour& tour;
    FileDialogs* fileDialogs = nullptr;
    const CvSecureBookmarks* bookmarks = nullptr;
    HelpController* help = nullptr;
    // What the settings window shows of the active tab and the MIDI input at the moment it opens.
    std::function<MidiInputController*()> midi;
    std::function<PrintModeController*()> printMode;
};

class DialogLauncher {
  public:
    DialogLauncher(QWidget& host, DialogLauncherServices services);

    // The settings window on the tab given (0 General … 3 Audio).
    void settingsWindow(int initialTab = 0) const;
    void reverb() const;
    void helpBrowser() const;
    void shortcuts() const;
    void about() const;
    void tutorial() const;
    AsyncResult<NewSongTitleAnswer> newSongTitle() const;

    // Every opener, each opening its dialog through this launcher.
    ShellDialogOpeners openers() const;

  private:
    QWidget& host_;
    DialogLauncherServices services_;
};

} // namespace cv

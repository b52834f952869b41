#pragma once
// The menus of the window's own menu bar as plain lists of entries, and how an entry becomes a popup
// row and back: values below 1000 address top-level entries, (i + 1) x 1000 + j the child j of entry
// i. The bar never edits a song: entries post on the active tab's buses or call the shell.

#include "widgets/popups.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace cv {

class AudioExportBus;
class BarMutationBus;
class CvStrings;
class FlagNotifier;
class HelpController;
class MusicXmlExportBus;
class PdfExportBus;
class PresetBus;
class RecentFilesController;
class SongInfoBus;
class SongIoBus;
class TransposeBus;
enum class TransposePreset;

struct MenuEntry {
    QString label;
    std::optional<QString> hint;
    std::function<void()> action;
    bool separator = false;
    bool disabled = false;
    std::vector<MenuEntry> children; // non-empty: a submenu, one level deep

    static MenuEntry divider() { return MenuEntry{.separator = true}; }
};

// The popup rows of a menu, with the value encoding above.
std::vector<CvMenuEntry<int>> menuPopupEntries(const std::vector<MenuEntry>& entries);
// Runs the action the value addresses; nothing for a value that addresses nothing.
void runMenuValue(const std::vector<MenuEntry>& entries, int value);

// A text of at most 30 UTF-16 units as it is; a longer one as its first 24 units, "…" and its last 5.
QString smartTruncate(const QString& text);
// A recent file's entry label: its file name without the song extension, shortened.
QString recentLabel(const QString& path);

// What the menus act on: the shell's actions, the active tab's buses and the shell's lists. An
// action that is not there leaves its entry disabled.
struct MenuBarInputs {
    std::function<void()> openReverb;
    std::function<void()> neuerSong;
    std::function<void()> oeffnen;
    std::function<void(const QString&)> openRecent;
    std::function<void()> musicXmlImport;
    std::function<void(const QString&, std::optional<QString>)> presetLaden;
    std::function<void()> presetSpeichern;
    HelpController* help = nullptr;
    TransposeBus* transpose = nullptr;
    PdfExportBus* pdfExport = nullptr;
    MusicXmlExportBus* musicXmlExport = nullptr;
    AudioExportBus* audioExport = nullptr;
    FlagNotifier* barsSelected = nullptr;
    BarMutationBus* barMutation = nullptr;
    SongInfoBus* songInfo = nullptr;
    SongIoBus* songIo = nullptr;
    RecentFilesController* recentFiles = nullptr;
    PresetBus* presets = nullptr;
    std::function<void()> openSettings;
    std::function<void()> openShortcuts;
    std::function<void()> openAbout;
    std::function<void()> openHelpBrowser;
    std::function<void()> openTutorial;
    // The cancellable road out of the application.
    std::function<void()> quit;
    // Takes the keyboard focus from a text field after a choice, keeping the shell's keys working.
    std::function<void()> releaseFocus;
};

std::vector<MenuEntry> fileMenu(const CvStrings& t, const MenuBarInputs& in);
std::vector<MenuEntry> presetSubmenu(const CvStrings& t, const MenuBarInputs& in);
QString transposeLabel(const CvStrings& t, TransposePreset preset);
std::vector<MenuEntry> transposeMenu(const CvStrings& t, const MenuBarInputs& in);
std::vector<MenuEntry> barMenu(const CvStrings& t, const MenuBarInputs& in);
std::vector<MenuEntry> toolsMenu(const CvStrings& t, const MenuBarInputs& in);
std::vector<MenuEntry> helpMenu(const CvStrings& t, const MenuBarInputs& in);

} // namespace cv

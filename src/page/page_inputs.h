#pragma once
// What the tab's workspace hands its page (tool controllers, buses, notifiers, the engine and MIDI
// input of the active tab) and the application services the page reads.

#include "audio/midi_input.h"
#include "buses/edit_request_buses.h"
#include "buses/export_import_buses.h"
#include "buses/song_info_bus.h"
#include "buses/song_io_bus.h"
#include "buses/tab_aktion_bus.h"
#include "buses/tab_buses.h"
#include "buses/tool_mode_controllers.h"
#include "buses/view_flags.h"
#include "dialogs/help/help_controller.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace cv {

class AppSettingsScope;
class AudioEngine;
class FrameScheduler;
class NotenAblage;
class PresetBus;
class PrintModeScope;
class RecentFilesController;
class TimerSource;

// What the tab's workspace hands its page. The page never owns any of it.
struct PageSheetInputs {
    double pageWidth = 1300;
    VoltaModeController* voltaMode = nullptr;
    SectionModeController* sectionMode = nullptr;
    TextToolController* textTool = nullptr;
    NoteEditModeController* noteEditMode = nullptr;
    MarkerPlaceController* markerPlace = nullptr;
    CutModeController* cutMode = nullptr;
    SongToolsBus* songToolsBus = nullptr;
    UndoRedoBus* undoRedoBus = nullptr;
    std::function<void()> onBringToFront;
    NotenAblage* clipboard = nullptr;
    TabAktionBus* tabAktionBus = nullptr;
    PdfExportBus* pdfExportBus = nullptr;
    MusicXmlExportBus* musicXmlExportBus = nullptr;
    MusicXmlImportBus* musicXmlImportBus = nullptr;
    BarMutationBus* barMutationBus = nullptr;
    SongInfoBus* songInfoBus = nullptr;
    SongIoBus* songIoBus = nullptr;
    TransposeBus* transposeBus = nullptr;
    PresetBus* presetBus = nullptr;
    RecentFilesController* recentFiles = nullptr;
    FlagNotifier* barsSelected = nullptr;
    IntNotifier* lineCount = nullptr;
    std::function<void(bool on)> onPrintMode;
    std::function<void(bool begin)> onExportZoom;
    std::function<void(double zoom, bool fitWidth)> onZoom;
    QPointer<QWidget> focusWidget;            // the page's keyboard focus
    AudioEngine* audioEngine = nullptr;       // only while the tab is active
    MidiInputController* midiInput = nullptr; // only while the tab is active

    // The tab's tool controllers, buses and notifiers; the rest stays as it is.
    static PageSheetInputs ofTab(TabBuses& buses, FlagNotifier& barsSelected, IntNotifier& lineCount);
    // Whether a page built from these inputs looks as one built from `other`: the same width, tool
    // controllers, buses and notifiers. The engine, the MIDI input, the focus and the callbacks
    // do not count.
    bool showsAs(const PageSheetInputs& other) const;
};

// Application services the page reads; they outlive every page.
struct PageSheetServices {
    FrameScheduler& frames;
    AppSettingsScope& settings;
    PrintModeScope* printMode = nullptr;           // none: the screen look
    ChordNotesModeScope* chordNotesMode = nullptr; // none: the bars show their own notes
    TimerSource* timers = nullptr;                 // long presses, flashes; none: the event loop's timers
    std::function<long long()> nowMs;              // double clicks; none: the system clock
    HelpController* help = nullptr;                // help mode's screen regions; none: nothing registers
};

} // namespace cv

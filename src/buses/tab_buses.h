#pragma once
// The buses and tool controllers one document tab owns: created with the tab in their initial
// state, disposed one frame after the tab closed (so views torn down in that frame can still
// detach), the close and copy handshake last.

#include "buses/edit_request_buses.h"
#include "buses/export_import_buses.h"
#include "buses/song_info_bus.h"
#include "buses/song_io_bus.h"
#include "buses/tab_aktion_bus.h"
#include "buses/tool_mode_controllers.h"
#include "buses/view_flags.h"
#include "buses/zoom_controller.h"

#include <memory>

namespace cv {

class FrameScheduler;

struct TabBuses {
    explicit TabBuses(FrameScheduler& frames) : zoom(frames) {}
    TabBuses(const TabBuses&) = delete;
    TabBuses& operator=(const TabBuses&) = delete;

    TabAktionBus tabAktion; // first member: destroyed last
    SongIoBus songIo;
    SongInfoBus songInfo;
    UndoRedoBus undoRedo;
    TransposeBus transpose;
    BarMutationBus barMutation;
    SongToolsBus songTools;
    PdfExportBus pdfExport;
    MusicXmlExportBus musicXmlExport;
    MusicXmlImportBus musicXmlImport;
    ZoomController zoom;
    ToolModes tools;
    PrintModeController printMode;
    ChordNotesMode chordNotesMode;

    // Destroys the bundle when the current frame ends.
    static void disposeAfterFrame(std::unique_ptr<TabBuses> buses, FrameScheduler& frames);
};

} // namespace cv

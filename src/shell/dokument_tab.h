#pragma once
// One open document's bundle of everything it needs outside its page: the tab's buses and tool
// controllers, whether bars are selected and how many lines the page has. A tab is known by this
// object, never by its position; the bundle is disposed one frame after its tab closed.

#include "buses/request_bus.h"
#include "buses/tab_buses.h"
#include "buses/view_flags.h"

#include <memory>

namespace cv {

class FrameScheduler;

class DokumentTab {
  public:
    explicit DokumentTab(FrameScheduler& frames);
    DokumentTab(const DokumentTab&) = delete;
    DokumentTab& operator=(const DokumentTab&) = delete;
    ~DokumentTab();

    ZoomController& zoom() { return buses_->zoom; }
    VoltaModeController& volta() { return buses_->tools.volta; }
    SectionModeController& section() { return buses_->tools.section; }
    TextToolController& textTool() { return buses_->tools.text; }
    NoteEditModeController& noteEdit() { return buses_->tools.noteEdit; }
    MarkerPlaceController& markerPlace() { return buses_->tools.marker; }
    CutModeController& cutMode() { return buses_->tools.cut; }
    SongToolsBus& songTools() { return buses_->songTools; }
    PdfExportBus& pdfExport() { return buses_->pdfExport; }
    MusicXmlExportBus& musicXmlExport() { return buses_->musicXmlExport; }
    MusicXmlImportBus& musicXmlImport() { return buses_->musicXmlImport; }
    PrintModeController& printMode() { return buses_->printMode; }
    BarMutationBus& barMutation() { return buses_->barMutation; }
    SongInfoBus& songInfo() { return buses_->songInfo; }
    UndoRedoBus& undoRedo() { return buses_->undoRedo; }
    SongIoBus& songIo() { return buses_->songIo; }
    TransposeBus& transpose() { return buses_->transpose; }
    FlagNotifier& barsSelected() { return barsSelected_; }
    IntNotifier& lineCount() { return lineCount_; }
    ChordNotesMode& chordNotesMode() { return buses_->chordNotesMode; }
    TabAktionBus& tabAktion() { return buses_->tabAktion; }
    TabBuses& buses() { return *buses_; }

    // Whether the tab shows a file or holds changes: new content then goes to a new tab.
    bool inUse() { return songInfo().filePath().has_value() || songInfo().dirty(); }

    // Destroys the bundle when the current frame ends, so views torn down in this frame can still
    // detach; the close and copy handshake goes last and answers open questions no and none.
    static void disposeAfterFrame(std::unique_ptr<DokumentTab> tab, FrameScheduler& frames);

  private:
    std::unique_ptr<TabBuses> buses_;
    FlagNotifier barsSelected_;
    IntNotifier lineCount_;
};

} // namespace cv

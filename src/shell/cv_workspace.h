#pragma once
// A tab's scrollable, zoomable canvas. It holds the tab's page and shows its scene scaled by the
// tab's zoom, centred while it fits and inside wide margins while it does not, reports its width to
// the zoom (which refits in fit mode) and binds the zoom keys. The page's file side goes with it.

#include "shell/workspace_geometry.h"

#include "buses/view_flags.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsScene;
class QGraphicsView;
class QKeySequence;
class QShortcut;
class QWheelEvent;

namespace cv {

class AudioEngine;
class DocumentIo;
class OverlayDocumentDialogs;
class HostedPage;
struct PageSheetInputs;
class MidiInputController;
class DokumentTab;
class FrameScheduler;
class NotenAblage;
class PresetBus;
class RecentFilesController;
class AppSettingsScope;
class CvSecureBookmarks;
class FileDialogs;
class PresetStore;
class StatusOverlayScope;
class SystemViewer;
class TimerSource;
class Zwischenspeicher;

// The services through which the tab's page reads and writes its song files and backups.
class HelpController;

struct WorkspaceFiles {
    const CvSecureBookmarks* bookmarks = nullptr; // none: the page writes no files
    const Zwischenspeicher* backups = nullptr;
    const PresetStore* presets = nullptr;
    const StatusOverlayScope* status = nullptr;
    TimerSource* timers = nullptr;
    // The save location; none: it answers none.
    FileDialogs* fileDialogs = nullptr;
    // A short message at the foot of the window.
    std::function<void(std::function<QString()>, std::optional<std::chrono::milliseconds>)> snackBar;
    // Opens an exported PDF; none: it is not opened.
    SystemViewer* viewer = nullptr;
};

struct WorkspaceInputs {
    DokumentTab* tab = nullptr;
    PresetBus* presets = nullptr;
    RecentFilesController* recentFiles = nullptr;
    NotenAblage* clipboard = nullptr;
    std::function<void()> bringToFront; // the page calls it before it asks about unsaved changes
    HelpController* help = nullptr;     // where the page registers its regions for help mode
    WorkspaceFiles files;
};

class CvWorkspace : public QWidget {
    Q_OBJECT
  public:
    CvWorkspace(WorkspaceInputs inputs, AppSettingsScope& settings, FrameScheduler& frames,
                QWidget* parent = nullptr);
    ~CvWorkspace() override;

    // Only the active tab's workspace gets the engine and the MIDI input; the page takes the focus
    // when it turns active.
    void setActive(bool active, AudioEngine* engine, MidiInputController* midi = nullptr);
    bool isActiveTab() const { return active_; }
    AudioEngine* audioEngine() const { return engine_; }
    MidiInputController* midiInput() const { return midi_; }
    HostedPage& page() const { return *page_; }
    // Whether the page waits for the rest of a typed chord or note name (the shell's keys leave it alone).
    bool typingAhead() const;
    DocumentIo& documentIo() const { return *io_; }
    // Whether the page has its file side (it has none without bookmarks and timers).
    bool hasDocumentIo() const { return io_ != nullptr; }
    const WorkspaceInputs& inputs() const { return inputs_; }

    double availableWidth() const { return availableWidth_; }
    double sheetShift() const { return sheetShift_; }
    const ScaledSheetLayout& layoutNow() const { return layout_; }
    QGraphicsView* view() const { return view_; }
    bool initialCentringDone() const { return centred_; }

    // Moves the horizontal scroll position to the sheet's start.
    void centerSheetInViewport();

    // Zooming about a point of the available area (the viewport less its left inset).
    // The zoom keys' anchor: the last pointer position inside the width, else (width / 2, 100).
    QPointF zoomAnchor() const;
    // From zoom `a` to `b`; after the frame the sheet point under `p` stands under it again.
    void applyZoomToPointer(QPointF p, double a, double b);
    // A wheel factor: applied at once, or multiplied into the queue while a step waits for its frame.
    void zoomToPointerFaktor(QPointF p, double factor);
    bool zoomAdjustmentPending() const { return zoomPending_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild();
    // Whether a show or hide of the view is kept from the scene, which stays active (see the source).
    bool keepsSceneActive(const QEvent* event) const;
    // The width of the view changed: report it and re-centre.
    void onLayout();
    void onZoomChanged();
    void scheduleInitialCenter();
    void zoomStep(bool zoomIn);
    void zoomStauAnwenden();
    // Shift with the wheel or a trackpad pan zooms; true when the event was taken.
    bool wheelZoom(QWheelEvent* event);
    // A press that no item of the sheet takes; true when it is kept from the sheet so that the
    // focus stays where it is.
    bool backgroundPress(const QMouseEvent* event);
    void bindZoomKeys();
    QKeySequence plusKeys();
    void makePage();
    PageSheetInputs pageInputs();

    WorkspaceInputs inputs_;
    AppSettingsScope& settings_;
    FrameScheduler& frames_;
    bool active_ = false;
    AudioEngine* engine_ = nullptr;
    MidiInputController* midi_ = nullptr;
    PrintModeScope printScope_;
    ChordNotesModeScope chordNotesScope_;
    QGraphicsView* view_;
    QPointer<QShortcut> plusShortcut_;
    double availableWidth_ = 0;
    double sheetShift_ = 0;
    bool centred_ = false;
    std::optional<QPointF> lastPointer_; // in the available area
    bool zoomPending_ = false;
    std::optional<double> queuedFactor_;
    std::optional<QPointF> queuedAnchor_;
    std::optional<double> exportSavedZoom_; // the zoom an export switched away from
    ScaledSheetLayout layout_;
    std::optional<QRectF> sceneRect_; // as last handed to the view
    QList<QMetaObject::Connection> listeners_;
    // The page goes before the file side it calls.
    std::unique_ptr<OverlayDocumentDialogs> dialogs_;
    std::unique_ptr<DocumentIo> io_;
    std::unique_ptr<HostedPage> page_;
};

} // namespace cv

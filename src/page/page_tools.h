#pragma once
// The page's pointer tools: it follows the tab's tool controllers and the song-tools requests that
// are the sheet's (cut mode, the text tool), ends the tools a starting tool ends, lays the layer of
// the volta, section or marker tool over the page with the cursor glyph that follows the pointer,
// carries out what each tool does on a press, and gives every line its volta strip with the
// handlers of a bracket resize.

#include "page/tool_layer.h"
#include "page/volta_strip.h"
#include "sheet/edit/bar_renumbering.h"
#include "sheet/interaction/tool_modes.h"
#include "sheet/interaction/volta_tool.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace cv {

class PageGeometry;
class PageContext;

// Where the pointer tools stand: the pointer over the sheet per tool and the volta being drawn.
struct PageToolsState {
    std::optional<QPointF> voltaToolPointer;
    std::optional<QPointF> sectionToolPointer;
    std::optional<QPointF> markerToolPointer;
    std::optional<int> voltaToolStartBar;
    std::optional<int> voltaToolEndBar;
    std::optional<QString> voltaToolStatus;
    VoltaPairPtr refusedVolta; // the pair a bracket resize was refused for
};

class PageTools : public QObject, public ToolLayerHost {
    Q_OBJECT
  public:
    explicit PageTools(PageContext& page);
    ~PageTools() override;

    // Attaches the listeners to the page's current controllers and song-tools bus (again after the
    // inputs moved); unwire detaches them.
    void wire();
    void unwire();
    ToolControllers controllers() const;

    // Cut mode and the text tool, with the tools each ends.
    void toggleCutMode();
    void toggleTextTool();
    // A flyout opens over the sheet: every tool but note-edit mode ends.
    void cancelAllToolsForModal();

    // The layer whose tool is active now (none in note-edit mode).
    enum class Active { none, volta, section, marker };
    Active active() const;
    // Lays the active tool's layer over the page and the cursor at the pointer (part of a build).
    void place(double pageWidth, double pageHeight);
    ToolLayer* layer() const { return layer_; }
    ToolCursorItem* cursor() const { return cursor_; }

    // The strip of each line for the state being built.
    VoltaStripInputs voltaStripInputs(const QList<VoltaPairPtr>& pairs, bool print);
    std::optional<VoltaPreviewSpan> voltaPreviewSpan() const;

    // The tool layer's pointer events go to the tool it was laid for.
    void toolPointerMoved(QPointF p) override;
    void toolPressed(QPointF p) override;
    void toolReleased() override;

    // Each tool's pointer events, in page coordinates.
    void voltaPointerDown(QPointF p);
    void voltaPointerMove(QPointF p);
    void voltaPointerUp();
    void sectionPointerMove(QPointF p);
    void sectionPointerDown(QPointF p);
    void markerPlacePointerMove(QPointF p);
    void markerPlacePointerDown(QPointF p);

    // Opens the time-signature dialog for a bar; the marker tool's time-signature kind calls it.
    std::function<void(int bar)> openTimeSigDialog;

    const PageToolsState& state() const { return state_; }
    PageToolsState& state() { return state_; }
    // Bars were inserted or deleted: the volta being drawn follows its bars.
    void renumberBars(const BarIndexMap& map);

  private:
    void onToolsBus();
    void onVoltaMode();
    void onSectionMode();
    void onMarkerPlace();
    void onTextTool();
    void flashVoltaStatus(std::optional<VoltaToolStatus> status);
    void updateCursor();
    void rebuild();
    std::optional<double> barCentreX(int bar) const;

    // Bracket resize on a line.
    VoltaPairPtr handleVoltaChanged(const VoltaPairPtr& old, const VoltaPairPtr& proposed);
    void handleVoltaResizeBegin();
    void handleVoltaResizeEnd();

    PageContext& page_;
    PageToolsState state_;
    QList<QMetaObject::Connection> connections_;
    ToolLayer* layer_ = nullptr;
    ToolCursorItem* cursor_ = nullptr;
    Active laid_ = Active::none;
};

} // namespace cv

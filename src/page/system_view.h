#pragma once
// One line of the sheet: its rows from top to bottom (marker and volta rows, the bar-number strip, the
// bar row, the jump row, the lyrics row), the width shared among its bars, the bar items placed in the
// bar row, the jump texts, the line-break buttons, and the layout it reports to the page after a frame.

#include "page/line_inputs.h"
#include "page/line_layout.h"
#include "page/section_labels.h"
#include "page/volta_strip.h"
#include "settings/app_settings.h"
#include "sheet/edit/selection.h"
#include "sheet/engrave/cross_bar_ties.h"
#include "widgets/marker_hit_glyph.h"

#include <QGraphicsObject>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class QGraphicsProxyWidget;

namespace cv {

class FrameScheduler;
class LineBreakButton;

// The two buttons that move a bar across the line's end (screen only).
// Where the bar number of a line whose first bar is `firstBarIndex` starts and ends, from the line's
// left edge: after the start-repeat sign when the line's first bar draws one.
double lineNumberLeft(bool print, bool afterStartRepeat);
double lineNumberRight(int firstBarIndex, bool print, bool afterStartRepeat);

// The strip that shows a line's first bar number, in the line's coordinates.
struct NumberStripBox {
    double left = 0;
    double right = 0;
    double numberLeft = 0;   // where the number's text begins
    double contentRight = 0; // the number, the gap behind it and the inset
};
// A line `width` wide whose number is `numberWidth` wide; `endingAtStart`: an ending opens the line.
NumberStripBox numberStripBox(double width, double numberWidth, bool endingAtStart);

struct LineBreakControls {
    bool canPullUp = false;
    bool canPushDown = false;
    std::function<void()> pullUp;   // the next line's first bar comes up
    std::function<void()> pushDown; // the last bar goes down to the next line
};

struct SystemViewInputs {
    LineData data;
    AppSettings settings;
    double width = 0; // the page's column: the print header (when given) and the bars
    std::optional<LineBreakControls> lineBreakControls;
    std::optional<MarkerRef> selectedMarker;
    HostRef<MarkerHost> markerHost; // of the jump texts
    VoltaStripInputs voltaStrip;    // shown when it has pairs or a preview
    SectionLabelInputs sectionLabels;
    TimerSource* timers = nullptr; // the jump texts' long press; none makes them plain texts
    FrameScheduler* frames = nullptr;
    // The measured layout, after the frame in which the line computed it.
    std::function<void(const LineLayout&)> onLayout;
    // The bar item of local bar i, sized for its slot. The maker keeps and reuses its items; the line
    // places the ones it is given and hides those it no longer asks for. Items become children of the
    // line and go with it, so a maker lives no longer than its line.
    std::function<QGraphicsItem*(int localBar, bool headerGiven, QSizeF size)> barItem;
    // The print line header in its box, when the line has one.
    std::function<QGraphicsItem*(const PrintHeaderSpec& header, QSizeF size)> printHeaderItem;
};

// Where the rows of a line lie, from the line's top, for one width.
struct SystemRows {
    double aboveRow = 0;    // top gap, marker row and volta row
    double numberStrip = 0; // 17 on screen, 0 in print
    double barRowTop = 0;
    double barHeight = 0;
    double jumpRow = 0; // 21 when a bar carries a jump
    double lyricsTop = 0;
    double lyrics = 0;
    double breakSpacer = 0; // room of the line-break buttons under the bars
    double bottomInset = 0;
    double height = 0;

    double headerWidth = 0;
    double averageSlotWidth = 0;
    QList<double> barWidths; // one per bar, 0 for the bars a multi-bar rest covers
    QList<double> barLefts;  // from the end of the header, one more than bars
};

SystemRows layoutSystemRows(const SystemViewInputs& in);

// The text and the marker of a jump instruction.
QString jumpText(JumpInstruction jump);
MarkerKind jumpMarkerKind(JumpInstruction jump);

class SystemView : public QGraphicsObject {
    Q_OBJECT
  public:
    explicit SystemView(QGraphicsItem* parent = nullptr);
    ~SystemView() override;

    // New inputs from the page: lays the line out again and reports its layout after the frame.
    void setInputs(SystemViewInputs in);
    const SystemViewInputs& inputs() const { return in_; }
    const SystemRows& rows() const { return rows_; }
    // The layout the line reports to the page after the frame in which it laid itself out.
    LineLayout layout() const;

    // barLengths[i], or 4 for a bar outside the line.
    double barLengthOf(int i) const { return in_.data.barLengthOf(i); }
    // The chord's length in beats if it ended at the scene x, measured across the line's barlines;
    // none before the line is laid out or for a chord outside the line.
    std::optional<double> crossBarLengthForX(int globalBar, int slot, double sceneX) const;
    // Beats of the line before local bar i.
    double lineBeatAt(int i) const;

    // The volta strip over the bars; none while the line shows no volta.
    VoltaStrip* voltaStrip() const { return voltaStrip_ && voltaStrip_->isVisible() ? voltaStrip_ : nullptr; }
    // Whether a volta ending, or its second segment, starts at the line's first bar.
    bool voltaAtRowStart() const;
    NumberStripBox numberStrip() const;

    // The boxes of the line's section labels, in bar order.
    QList<SectionLabelBox*> sectionLabelBoxes() const;
    // The anchor of the line's selected or hovered label; none while it shows none.
    SectionAnchorItem* sectionAnchor() const {
        return sectionAnchor_ && sectionAnchor_->isVisible() ? sectionAnchor_ : nullptr;
    }

    // The items shown in the bar row, by local bar.
    const QHash<int, QGraphicsItem*>& barItems() const { return shownBars_; }
    // The bows across the line's barlines and ends, in the bar row's coordinates, as last laid out.
    const QList<CrossBarTie>& crossBarTies() const { return crossBarTies_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    void placeBars();
    void placeCrossBarTies();
    void placeJumpTexts();
    void placeVoltaStrip();
    void placeSectionLabels();
    static void retire(QGraphicsProxyWidget* proxy);
    void placeLineBreakButtons();
    void queueLayoutReport();

    SystemViewInputs in_;
    // The jump texts outlive single builds: each call goes to the host of the line's current inputs.
    MarkerHostRelay jumpHost_;
    SystemRows rows_;
    bool laidOut_ = false;
    QHash<int, QGraphicsItem*> shownBars_;
    QList<CrossBarTie> crossBarTies_;
    QGraphicsItem* tiesItem_ = nullptr;
    QGraphicsItem* header_ = nullptr;
    struct JumpText {
        QGraphicsProxyWidget* proxy = nullptr;
        MarkerHitGlyph* glyph = nullptr; // none when the text is not interactive
        JumpInstruction jump = JumpInstruction::dc;
    };
    QHash<int, JumpText> jumps_; // by local bar
    VoltaStrip* voltaStrip_ = nullptr;
    QList<SectionLabelBox*> labelBoxes_; // kept by their place among the line's labels
    SectionAnchorItem* sectionAnchor_ = nullptr;
    LineBreakButton* pullUp_ = nullptr;
    LineBreakButton* pushDown_ = nullptr;
};

} // namespace cv

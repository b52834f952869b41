#pragma once
// The volta strip of one line: the bracket of every ending over the line's bars (label, hooks, the
// colour of a refused, hovered or selected pair), the volta tool's preview bracket, and the drag on
// the closing end of an ending that proposes a resized pair to the page. It never changes the song.

#include "sheet/interaction/volta_brackets.h"

#include <QGraphicsObject>
#include <functional>
#include <optional>

namespace cv {

// The range the volta tool is drawing, with the ending number it will become.
struct VoltaPreviewSpan {
    int first = 0;
    int last = 0;
    int number = 1;
    friend bool operator==(const VoltaPreviewSpan&, const VoltaPreviewSpan&) = default;
};

// What the page gives the strip; the line adds its own bars (VoltaLine).
struct VoltaStripInputs {
    QList<VoltaPairPtr> voltas; // the pairs the lines draw (the song's and the tool's provisional one)
    std::optional<VoltaPreviewSpan> preview;
    VoltaPairPtr selected;
    VoltaPairPtr invalid; // the pair whose last proposed change was refused
    bool print = false;
    // The installed pair, or none when the page refused the proposal.
    std::function<VoltaPairPtr(const VoltaPairPtr& old, const VoltaPairPtr& proposed)> onVoltaChanged;
    std::function<void()> onResizeBegin; // one undo entry for the whole drag
    std::function<void()> onResizeEnd;
    std::function<std::optional<int>(QPointF scenePos)> barLookup; // the bar under a page point

    // Whether the line shows a strip at all.
    bool shown() const { return !voltas.isEmpty() || preview.has_value(); }
};

class VoltaStrip : public QGraphicsObject {
    Q_OBJECT
  public:
    static constexpr double kHeight = 16;

    explicit VoltaStrip(QGraphicsItem* parent = nullptr);

    // Hover and a running drag survive new inputs: an accepted drag step rebuilds the line.
    void setInputs(VoltaStripInputs in, VoltaLine line);
    const VoltaStripInputs& inputs() const { return in_; }
    const VoltaLine& line() const { return line_; }

    VoltaHoverZone hoverZone() const { return zone_; }
    const VoltaPairPtr& hoveredPair() const { return hovered_; }
    bool dragging() const { return drag_.has_value(); }
    // The colour a pair is drawn in now.
    QColor colourOf(const VoltaPairPtr& pair) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    bool sceneEvent(QEvent* e) override;

  private:
    void setHover(VoltaHoverZone zone, VoltaPairPtr pair);
    void endDrag();
    void updateCursor();
    void paintRun(QPainter& p, const VoltaPair& pair, int number, const QColor& colour) const;
    void paintPreview(QPainter& p) const;

    VoltaStripInputs in_;
    VoltaLine line_;
    VoltaHoverZone zone_ = VoltaHoverZone::none;
    VoltaPairPtr hovered_;
    std::optional<VoltaDrag> drag_;
};

} // namespace cv

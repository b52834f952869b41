#pragma once
// The layer the text tool lays over the whole page: it takes every pointer event in page
// coordinates (hover, leave, tap, double tap, secondary press, drag start, drag steps and drag end)
// and shows the click cursor over a text, no system cursor elsewhere.

#include "platform/host_ref.h"

#include <QGraphicsObject>
#include <optional>

namespace cv {

// What the text tool does with the pointer over the page, in page coordinates.
class FreeTextToolHost {
  public:
    virtual void toolHover(QPointF p) = 0;
    virtual void toolLeave() = 0;
    virtual void toolTap(QPointF p) = 0;
    virtual void toolDoubleTap(QPointF p) = 0;
    virtual void toolSecondary(QPointF p, QWidget* context, QPoint windowPos) = 0;
    // A press that moved: it starts where it was pressed, steps by `delta`, ends or is cancelled.
    virtual void toolPanStart(QPointF p) = 0;
    virtual void toolPanUpdate(QPointF delta) = 0;
    virtual void toolPanEnd() = 0;

  protected:
    ~FreeTextToolHost() = default;
};

class FreeTextToolLayer : public QGraphicsObject {
    Q_OBJECT
  public:
    explicit FreeTextToolLayer(QGraphicsItem* parent = nullptr);
    void setArea(const QRectF& area);
    void setHost(HostRef<FreeTextToolHost> host) { host_ = host; }
    // Over a text the pointer is the click cursor; elsewhere the tool's glyph stands in for it.
    void setOverText(bool over);

    QRectF boundingRect() const override { return area_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    bool sceneEvent(QEvent* e) override;

  private:
    void endPan();

    QRectF area_;
    HostRef<FreeTextToolHost> host_;
    std::optional<QPointF> pressAt_;
    std::optional<QPointF> lastPan_;
    bool overText_ = false;
};

} // namespace cv

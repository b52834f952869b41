#pragma once
// The layer the text tool lays over the whole page: it takes every pointer event in page
// coordinates (hover, leave, tap, double tap, secondary press, drag start, drag steps and drag end)
// and shows the click cursor over a text, no system cursor elsewhere.

#include <QGraphicsObject>
#include <functional>
#include <optional>

namespace cv {

struct FreeTextToolHandlers {
    std::function<void(QPointF)> hover;
    std::function<void()> leave;
    std::function<void(QPointF)> tap;
    std::function<void(QPointF)> doubleTap;
    std::function<void(QPointF, QWidget* context, QPoint windowPos)> secondary;
    std::function<void(QPointF)> dragStart;
    std::function<void(QPointF delta)> dragUpdate;
    std::function<void()> dragEnd; // end and cancel
};

class FreeTextToolLayer : public QGraphicsObject {
    Q_OBJECT
  public:
    explicit FreeTextToolLayer(QGraphicsItem* parent = nullptr);
    void setArea(const QRectF& area);
    void setHandlers(FreeTextToolHandlers handlers) { handlers_ = std::move(handlers); }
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
    FreeTextToolHandlers handlers_;
    std::optional<QPointF> pressAt_;
    std::optional<QPointF> lastPan_;
    bool overText_ = false;
};

} // namespace cv

#pragma once
// The lead-in of a chord that starts at beat 0 and sounds before its barline: the tail that continues
// its block to the left over the bar before, its "^" label and the handle that drags its length; at a
// line end the stripe and label the bar before draws for the next line's first chord; and the zone
// over the kept beats at a bar's end that selects the anticipated chord.

#include "model/bar.h"

#include <QGraphicsObject>
#include <optional>

namespace cv {

class BarView;

// Width of a lead-in of `preExtension` whole notes at `pxPerBeat`.
double leadInWidth(double preExtension, double pxPerBeat);

// The lead-in (in whole notes) the handle gives when dragged from `originX` (with `originBeats` beats) to
// `x`: dragging left lengthens it; below an eighth of a beat it is 0, else the nearest standard value
// of the half-beat grid up to a whole note.
double leadInForHandleDrag(double originBeats, double originX, double x, double pxPerBeat);

// The "^" label of an anticipated chord.
QString leadInLabel(const QString& chord);

// The tail box left of the bar's left edge; a tap selects the bar's first chord.
class LeadInTailItem : public QGraphicsObject {
    Q_OBJECT
  public:
    LeadInTailItem(BarView* bar, QRectF rect, bool selected, QGraphicsItem* parent);
    QRectF rect() const { return rect_; }
    QRectF boundingRect() const override { return rect_.adjusted(-3, -3, 3, 3); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;

  private:
    BarView* bar_;
    QRectF rect_;
    bool selected_;
};

// The handle at the tail's left end.
class LeadInHandleItem : public QGraphicsObject {
    Q_OBJECT
  public:
    LeadInHandleItem(BarView* bar, QRectF rect, QGraphicsItem* parent);
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

  private:
    BarView* bar_;
    QRectF rect_;
};

// The stripe at a line's last bar for the next line's anticipated first chord.
class LineEndStripeItem : public QGraphicsItem {
  public:
    LineEndStripeItem(BarView* bar, QRectF rect, QGraphicsItem* parent);
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  private:
    BarView* bar_;
    QRectF rect_;
};

// The zone over the beats a bar keeps for the next bar's lead-in; a tap selects that chord.
class TrailingClickZoneItem : public QGraphicsObject {
    Q_OBJECT
  public:
    TrailingClickZoneItem(BarView* bar, QRectF rect, QGraphicsItem* parent);
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;

  private:
    BarView* bar_;
    QRectF rect_;
};

} // namespace cv

#pragma once
// The cells of a chord row: a chord block (its box, name and rhythm slashes; typing and dragging it
// come with the chord editing), a block continuing a chord of an earlier bar (its selection and the
// drag of its end), and an empty slot (its outline under the pointer).

#include "sheet/view/chords_row.h"

#include <QGraphicsObject>

namespace cv {

class BarView;

class ChordCellItem : public QGraphicsObject {
    Q_OBJECT
  public:
    ChordCellItem(BarView* bar, QGraphicsItem* parent) : QGraphicsObject(parent), bar_(bar) {}
    virtual void setCell(const BarSegment& segment, const ChordsRowInput& row, QSizeF size, double pxPerBeat);
    const BarSegment& segment() const { return segment_; }
    QRectF boundingRect() const override { return QRectF(QPointF(), size_); }

  protected:
    BarView* bar_;
    BarSegment segment_;
    ChordsRowInput row_;
    QSizeF size_;
    double pxPerBeat_ = 0;
};

class ChordBlockItem : public ChordCellItem {
    Q_OBJECT
  public:
    ChordBlockItem(BarView* bar, QGraphicsItem* parent);
    ~ChordBlockItem() override;
    void setCell(const BarSegment& segment, const ChordsRowInput& row, QSizeF size,
                 double pxPerBeat) override;
    bool isSelected() const { return selected_; }
    void setPlace(const ChordBlockPlace& place);
    const ChordBlockPlace& place() const { return place_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;

  private:
    void readSelection();
    ChordBlockPlace place_;
    bool selected_ = false;
    bool hovered_ = false;
    bool registered_ = false;
    int registeredIndex_ = 0;
};

class ContinuationBlockItem : public ChordCellItem {
    Q_OBJECT
  public:
    ContinuationBlockItem(BarView* bar, QGraphicsItem* parent);
    ~ContinuationBlockItem() override;
    void setCell(const BarSegment& segment, const ChordsRowInput& row, QSizeF size,
                 double pxPerBeat) override;
    bool isSelected() const { return selected_; }
    bool isResizing() const { return resizing_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

    // The horizontal drag of the chord's end, in pixels since it began.
    void dragStart();
    void dragUpdate(double dx);
    void dragEnd();
    void tap(bool shift);

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

  private:
    void readSelection();
    bool resizing_ = false;
    bool hovered_ = false;
    double dragDx_ = 0;
    std::optional<double> startLength_;
    bool selected_ = false;
    std::optional<double> pressX_;
    double lastX_ = 0;
};

class EmptySlotItem : public ChordCellItem {
    Q_OBJECT
  public:
    EmptySlotItem(BarView* bar, QGraphicsItem* parent);
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;
    bool isHovered() const { return hovered_; }

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;

  private:
    bool hovered_ = false;
};

// The chord-box fill and border of the preset in force, as a painter brush for a box.
QBrush chordBoxBrush(const BarView& bar, const QRectF& box);
// A box with rounded corners only where asked (top-left, top-right, bottom-right, bottom-left).
QPainterPath roundedBox(const QRectF& r, double tl, double tr, double br, double bl);
// Straight sides of a box, each drawn only when asked.
void paintBoxSides(QPainter& p, const QPainterPath& outline, const QRectF& r, bool left, bool top, bool right,
                   bool bottom, const QColor& color, double width);

} // namespace cv

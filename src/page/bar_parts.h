#pragma once
// The plain parts a bar item stacks: a painted display list, the strips at its barlines that notice
// the pointer, the staff row, the row without staff (time signature and multi-bar rest), and the
// print-mode chart bar.

#include "model/song_bar_table.h"
#include "sheet/engrave/chart_bar.h"
#include "sheet/engrave/display_list.h"

#include <QGraphicsObject>
#include <QPainterPath>
#include <functional>
#include <optional>

namespace cv {

class BarView;

// Paints a display list in its own coordinates; takes no pointer input.
// The scheme's colours on show for ink a bar draws in a role: taken at paint time, so a scheme
// switch repaints a bar without building it again.
InkRoles inkRolesOnShow();

class DisplayListItem : public QGraphicsItem {
  public:
    DisplayListItem(DisplayList items, QRectF bounds, QGraphicsItem* parent);
    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;
    const DisplayList& items() const { return items_; }

  private:
    DisplayList items_;
    QRectF bounds_;
};

// A rectangle that reports the pointer entering and leaving it, and lets clicks through.
class HoverStripItem : public QGraphicsItem {
  public:
    HoverStripItem(QRectF rect, std::function<void(bool)> onHover, QGraphicsItem* parent);
    void setRect(QRectF rect);
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override { onHover_(true); }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override { onHover_(false); }

  private:
    QRectF rect_;
    std::function<void(bool)> onHover_;
};

// The staff row of a bar: reports the pointer over it to the bar.
class StaffRowItem : public QGraphicsObject {
    Q_OBJECT
  public:
    StaffRowItem(BarView* bar, QSizeF size, QGraphicsItem* parent);
    // Heads, stems and ledger lines may reach past the row (a head on the mode-A rhythm line sits
    // on the row's bottom in a plain line); the cached picture must hold them.
    QRectF boundingRect() const override { return QRectF(QPointF(), size_).adjusted(-12, -48, 12, 48); }
    // The pointer counts as over the staff only inside the row itself.
    QPainterPath shape() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;
    void setItems(DisplayList items) { items_ = std::move(items); }

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;

  private:
    BarView* bar_;
    QSizeF size_;
    DisplayList items_;
};

// The row under the chord row of a bar without staff: its time signature and, for the head of a
// multi-bar rest, the rest bar with its count above.
struct NoStaffRowInput {
    std::optional<TimeSig> timeSig;
    std::optional<int> multiRestSpan;
    double scale = 1;
};
class NoStaffRowItem : public QGraphicsItem {
  public:
    NoStaffRowItem(const NoStaffRowInput& in, QSizeF size, QGraphicsItem* parent);
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  private:
    NoStaffRowInput in_;
    QSizeF size_;
};

// The whole print-mode bar of a bar without notation in mode A.
struct ChartBarItemInput {
    ChartBarInput cells;
    std::optional<TimeSig> timeSig;
    Barline endBarline = Barline::normal;
    std::optional<Barline> startBarline;
    bool nextStartsSection = false;
    bool firstInLine = false;
    bool lastInLine = false;
    bool previousHidden = false;
    bool followsPrintHeader = false;
    int repeatCount = 2;
    std::optional<int> multiRestSpan;
    QString restFamily; // music font of the note style
};
class ChartBarItem : public QGraphicsItem {
  public:
    ChartBarItem(const ChartBarItemInput& in, QSizeF size, QGraphicsItem* parent);
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  private:
    ChartBarItemInput in_;
    QSizeF size_;
};

} // namespace cv

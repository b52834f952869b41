#pragma once
// The cells of a chord row: a chord block (its box, name and rhythm slashes; typing and dragging it
// come with the chord editing), a block continuing a chord of an earlier bar (its selection and the
// drag of its end), and an empty slot (its outline under the pointer).

#include "model/chord_syntax.h"
#include "page/chords_row.h"
#include "platform/timer_source.h"
#include "sheet/interaction/chord_block_input.h"
#include "sheet/interaction/chord_snapping.h"

#include <QGraphicsObject>
#include <QPointer>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;
class QLineEdit;

namespace cv {

class BarView;
class BarCallbacks;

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
    // How far the name may run from where it starts (print only: a name reaching further is set smaller).
    void setNameRoom(double room);
    const ChordBlockPlace& place() const { return place_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    // Text editing: the field exists only while the block is edited.
    bool isEditing() const { return editing_; }
    bool isFlashing() const { return errorFlash_; }
    bool isHoverHighlighted() const { return hovered_ && !editing_ && !selected_ && !hoverSuppressed_; }
    bool isHoverSuppressed() const { return hoverSuppressed_; }
    QLineEdit* editor() const;
    void startEdit();
    void commit();
    void commitAndTab(bool reverse);
    void cancel();
    void leaveEdit();

    // Gestures outside the field, in the block's coordinates.
    enum class Zone { body, grip, leftEdge, rightEdge };
    Zone zoneAt(QPointF local) const;
    bool isDragging() const { return dragging_; }
    double dragOffset() const { return dragDx_; }
    bool isResizingRight() const { return resizingRight_; }
    bool isResizingLeft() const { return resizingLeft_; }
    LeftResizeMode leftMode() const { return leftMode_; }
    // The badge text while an edge is dragged or the scissors hover; empty otherwise.
    QString badgeText() const;
    std::optional<double> cutBeat() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool sceneEvent(QEvent* event) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

  private:
    int index() const { return segment_.chordIndex; }
    // The chord's name as shown, made again only when the chord or the notation changed: every
    // repaint of the page asked for it.
    QString displayName() const;
    struct ShownName {
        QString chord;
        ChordNotation notation;
        QString shown;
    };
    mutable std::optional<ShownName> shownName_;
    const BarCallbacks& page() const;
    void readSelection();
    void scheduleFocusRequest(int attempt = 0);
    void openEditor();
    void closeEditor();
    void focusEditor();
    // The field has the focus: keys typed ahead of it are replayed into it.
    void fieldOpened();
    void reportEditing(bool editing);
    void flashError();
    void updateCursor();
    void tap(Qt::KeyboardModifiers mods);
    void selectViaGrip(Qt::KeyboardModifiers mods);
    void showMenu(QPointF screenPos);
    // Move by the grip.
    void dragStart();
    void dragUpdate(double dx);
    void dragEnd();
    // Right edge.
    void resizeStart();
    void resizeUpdate(double sceneX, double dx);
    void resizeEnd();
    double resizePxPerBeatNow(double startLength) const;
    // Left edge.
    void leftResizeStart();
    void leftResizeUpdate(double dx);
    void leftResizeApply();
    void leftResizeEnd();

    ChordBlockPlace place_;
    double nameRoom_ = 0;
    bool placed_ = false;
    bool selected_ = false;
    bool hovered_ = false;
    bool registered_ = false;
    int registeredIndex_ = 0;

    bool editing_ = false;
    bool errorFlash_ = false;
    std::unique_ptr<PendingTimer> flashTimer_;
    std::unique_ptr<TimerSource> ownTimers_; // only for a bar outside a page
    bool hoverSuppressed_ = false;
    std::optional<QPointF> suppressionOrigin_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QPointer<QLineEdit> edit_;

    DoubleTapTimer taps_;
    std::optional<Zone> pressZone_;
    bool pressedWhileEditing_ = false;
    QPointF pressScene_;
    double lastSceneX_ = 0;
    bool dragging_ = false;
    double dragDx_ = 0;
    bool resizingRight_ = false;
    double resizeDeltaBeats_ = 0;
    bool crossBar_ = false;
    std::optional<double> resizeStartLength_;
    std::optional<double> resizeStartPxPerBeat_;
    bool rightHandleHovered_ = false;
    bool resizingLeft_ = false;
    double leftDragDx_ = 0;
    std::optional<double> leftStartBeat_;
    std::optional<double> leftStartLength_;
    LeftResizeMode leftMode_ = LeftResizeMode::undecided;
    bool leftHandleHovered_ = false;
    std::optional<double> cutHoverX_;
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
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool isHovered() const { return hovered_; }
    // The range a running drag adds, none while it counts as a click.
    std::optional<BeatRange> dragRange() const;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

  private:
    void showMenu(QPointF screenPos);
    bool hovered_ = false;
    std::optional<double> dragStartX_;
    std::optional<double> dragX_;
};

// The chord-box fill and border of the preset in force, as a painter brush for a box.
QBrush chordBoxBrush(const BarView& bar, const QRectF& box);
// A box with rounded corners only where asked (top-left, top-right, bottom-right, bottom-left).
QPainterPath roundedBox(const QRectF& r, double tl, double tr, double br, double bl);
// Straight sides of a box, each drawn only when asked.
void paintBoxSides(QPainter& p, const QPainterPath& outline, const QRectF& r, bool left, bool top, bool right,
                   bool bottom, const QColor& color, double width);

} // namespace cv

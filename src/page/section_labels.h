#pragma once
// The section labels of one line: a box per labelled bar that shows the label, reacts to hover, tap,
// double tap, secondary tap and a long-press drag, and edits the label in place (Enter submits the
// trimmed text, Escape or an empty text cancels); the dashed anchor from the selected or hovered
// label to its bar. What the requests do is the page's.

#include "model/bar.h"
#include "platform/host_ref.h"
#include "platform/timer_source.h"
#include "widgets/press_gestures.h"

#include <QGraphicsObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;
class QLineEdit;

namespace cv {

class FrameScheduler;

// The page's side of a label: its requests, each with the label's bar (its song index).
class SectionLabelHost {
  public:
    virtual void sectionTap(int bar) = 0;
    virtual void setEditingSection(std::optional<int> bar) = 0;
    virtual void showSectionContextMenu(int bar, QWidget* context, QPoint windowPos) = 0;
    virtual void sectionSubmit(int bar, const QString& text) = 0;
    virtual void sectionCancel(int bar) = 0;
    virtual void sectionDragStart(int bar) = 0;
    virtual void sectionDrag(int bar, QPointF delta, const QList<double>& edges) = 0;
    virtual void sectionHover(int bar, bool hovering) = 0;
    // The label's field has the keyboard now.
    virtual void sectionEditorFocused(int bar) = 0;

  protected:
    ~SectionLabelHost() = default;
};

// What the page gives a line for its labels.
struct SectionLabelInputs {
    std::optional<int> selected;
    std::optional<int> editing;
    std::optional<int> hovered;
    HostRef<SectionLabelHost> host;
    TimerSource* timers = nullptr; // the long press; none: labels take no gestures
    FrameScheduler* frames = nullptr;
};

// Text size of a label: 10, 12 or 16, half again in print.
double sectionLabelTextSize(SectionLabelSize size, bool print);
// Width of the label in its box as a drag measures it: the text's width + 12.
double measureSectionLabelWidth(const QString& text, SectionLabelSize size);

// The dashed line of the anchors: dashes 2.5 long every 5, the last one cut at the end.
void drawDashedLine(QPainter& p, QPointF from, QPointF to);

class SectionLabelBox : public QGraphicsObject {
    Q_OBJECT
  public:
    SectionLabelBox(TimerSource* timers, FrameScheduler* frames, QGraphicsItem* parent = nullptr);
    ~SectionLabelBox() override;

    struct Look {
        QString text;
        SectionLabelSize size = SectionLabelSize::medium;
        bool print = false;
        bool selected = false;
        bool editing = false;
    };
    // New inputs; the bar the requests carry, and the line's edges a drag reports with.
    void setInputs(Look look, int bar, QList<double> edges, HostRef<SectionLabelHost> host);
    const Look& look() const { return look_; }
    bool hovered() const { return hovered_; }
    bool dragging() const { return gesture_.dragging(); }
    QLineEdit* editor() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    bool sceneEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QSizeF contentSize() const;
    void startEditing();
    void stopEditing();
    void submitEdit();
    void fitEditor();
    void dragEnded();
    void updateCursor();

    TimerSource* timers_;
    FrameScheduler* frames_;
    Look look_;
    int bar_ = 0;
    QList<double> edges_;
    HostRef<SectionLabelHost> host_;
    bool hasInputs_ = false;
    bool hovered_ = false;
    LongPressDrag gesture_; // in scene positions
    QGraphicsProxyWidget* editProxy_ = nullptr;
};

// The anchor of a selected or hovered label: from below the label to its bar's top-left dot.
class SectionAnchorItem : public QGraphicsItem {
  public:
    explicit SectionAnchorItem(QGraphicsItem* parent = nullptr);
    void setLine(QPointF from, QPointF dot);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    QPointF from_;
    QPointF dot_;
};

} // namespace cv

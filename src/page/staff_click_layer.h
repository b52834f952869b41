#pragma once
// The transparent layer over a bar's staff row through which the mouse enters notes: it follows the
// pointer and the Alt and Shift keys, draws the previews of what a click would do, and hands each
// click, Alt-click, Shift-click, double click and triplet click to its host. It never changes the
// song; the bar item keeps it across its rebuilds, so pointer and key state survive a new key.

#include "page/staff_click_host.h"
#include "platform/host_ref.h"
#include "sheet/interaction/staff_click_rules.h"
#include "sheet/interaction/staff_feedback.h"

#include <QGraphicsObject>
#include <QPointer>
#include <optional>

namespace cv {

struct StaffClickLayerInputs {
    StaffClickBar bar;
    QSizeF size;
    double rightInset = 0; // room of a repeat barline at the right edge
    double gridSubdivisions = 2;
    bool showGrid = false;
    bool chordResizing = false;
    double activeNoteValue = 1;
    int activeTupletRatio = 1;
    NoteStyle noteStyle = NoteStyle::sebastian;
    bool canTapNote = false; // outside note edit mode a tap on a note adds or removes instead
    std::optional<TripletUnderWay> tripletHere; // the page's triplet, when it is in this bar
    QString hintShiftClick, hintShiftEnter, hintAltAutoChord;
};

class StaffClickLayer : public QGraphicsObject {
    Q_OBJECT
  public:
    explicit StaffClickLayer(QGraphicsItem* parent = nullptr);
    ~StaffClickLayer() override;

    // New inputs at every build of the bar; an unfinished triplet whose entry ended rolls back.
    void setInputs(StaffClickLayerInputs inputs, HostRef<StaffClickHost> host);
    const StaffClickLayerInputs& inputs() const { return in_; }
    // New texts for the hints (a language change); the previews stay as they are.
    void setHintTexts(QString shiftClick, QString shiftEnter, QString altAutoChord);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // What the layer shows now (tests read it).
    const StaffFeedback& feedback() const { return feedback_; }
    std::optional<QPointF> pointer() const { return pointer_; }
    bool optionHeld() const { return optionHeld_; }
    bool shiftHeld() const { return shiftHeld_; }
    bool shiftConsumed() const { return shiftConsumed_; }
    std::optional<QString> hintText() const;
    int composeCount() const { return composeCount_; }

    // Alt or Shift went down or up (from any key event the application sees).
    void modifiersChanged(bool option, bool shift);

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

  private:
    void compose();
    void reportHover(std::optional<QPointF> position, Qt::KeyboardModifiers modifiers);
    void takeModifiers(Qt::KeyboardModifiers modifiers);
    void onTap();
    void tripletTapAt(QPointF pointer);
    void rollbackTriplet();
    void showHint();

    StaffClickLayerInputs in_;
    HostRef<StaffClickHost> host_;
    StaffFeedback feedback_;
    std::optional<QPointF> pointer_;
    bool hovering_ = false;
    bool optionHeld_ = false;
    bool shiftHeld_ = false;
    bool shiftConsumed_ = false;
    bool doubleClicked_ = false;
    std::optional<int> lastHoverNote_;
    std::optional<int> lastHoverPitch_;
    bool rollbackQueued_ = false;
    int composeCount_ = 0;
    class HintItem* hint_ = nullptr;
};

} // namespace cv

/*
 * Turns lead-in lengths into pixels and drags back into lengths, and draws and handles the small
 * items around a barline that stand for an anticipated chord. The items keep only their rectangle
 * and, for the tail, a selected flag; colours, hover and drag state are read from the BarView they
 * point to, which must outlive them. Clicks go out through the bar's callbacks as selection
 * requests, and handle drags go to the bar itself as scene positions. Lengths are in whole notes
 * at the interface and in beats during a drag, four beats to the whole note.
 */
#include "page/pre_extension_tails.h"

#include "model/chord_syntax.h"
#include "page/bar_view.h"
#include "page/chord_cells.h"
#include "sheet/engrave/note_values.h"
#include "theme/cv_colors.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace cv {

// A lead-in of 0.125 at 40 px per beat is 0.125 * 4 * 40 = 20 px wide.
double leadInWidth(double preExtension, double pxPerBeat) {
    return preExtension * 4 * pxPerBeat;
}

double leadInForHandleDrag(double originBeats, double originX, double x, double pxPerBeat) {
    // Without a usable scale the division below has no meaning, so the starting length comes back
    // unchanged, turned from beats into whole notes.
    if (pxPerBeat <= 0) return originBeats / 4;
    // From 1 beat at x 100, a drag to x 60 at 40 px per beat gives 1 + 40 / 40 = 2 beats; if the
    // snap keeps that, the result is 0.5 whole notes.
    const double beats = std::clamp(originBeats - (x - originX) / pxPerBeat, 0.0, 4.0);
    // Very short lengths skip the snap, so the handle can take the lead-in away altogether.
    const double snapped = beats < 0.125 ? 0.0 : snapToStandardNoteValue(beats, 4, 0.5);
    return snapped * 0.25;
}

QString leadInLabel(const QString& chord) {
    return QStringLiteral("^") + ChordSyntax::toDisplay(chord, true);
}

namespace {

SelectionMode modeFor(const QGraphicsSceneMouseEvent* e) {
    return e->modifiers().testFlag(Qt::ShiftModifier) ? SelectionMode::extend : SelectionMode::single;
}

} // namespace

LeadInTailItem::LeadInTailItem(BarView* bar, QRectF rect, bool selected, QGraphicsItem* parent)
    : QGraphicsObject(parent), bar_(bar), rect_(rect), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
}

void LeadInTailItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (bar_->print()) return; // no fill and no border in print
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath outline = roundedBox(rect_.adjusted(0.5, 0.5, 0, -0.5), 6, 0, 0, 6);
    // The halo goes under the fill and the border. Its pen of 4 reaches 2 px beyond the outline,
    // which the 3 px margin of boundingRect has to cover.
    if (selected_) {
        p.save();
        p.setPen(QPen(CvColors::accentLight(), 4));
        p.drawPath(outline);
        p.restore();
    }
    p.fillPath(outline, chordBoxBrush(*bar_, rect_));
    const QColor border =
        selected_ ? CvColors::accent() : CvColors::sheetChordBorderFor(bar_->settings(), false);
    paintBoxSides(p, outline, rect_, true, true, false, true, border, 1);
}

void LeadInTailItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // An ignored press goes on to the item below, and this item gets no move or release for it.
    if (e->button() != Qt::LeftButton) return e->ignore();
    bar_->callbacks().selectionRequest(0, modeFor(e));
}

void LeadInTailItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) {
    // Qt sends the second press of a double click here instead of to mousePressEvent. Shift is not
    // looked at, so the result is a single selection.
    bar_->callbacks().selectionRequest(0, SelectionMode::single);
}

LeadInHandleItem::LeadInHandleItem(BarView* bar, QRectF rect, QGraphicsItem* parent)
    : QGraphicsObject(parent), bar_(bar), rect_(rect) {
    setAcceptHoverEvents(true);
    setCursor(Qt::SizeHorCursor);
}

void LeadInHandleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QColor c = CvColors::accent();
    // Dragging wins over hovering, so the stronger tint stays when the pointer leaves the handle
    // during a drag.
    c.setAlphaF(bar_->tailHandleDragging() ? 0.55 : bar_->tailHandleHovered() ? 0.25 : 0.0);
    if (c.alpha() == 0) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(roundedBox(rect_, 6, 0, 0, 6), c);
}

void LeadInHandleItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    bar_->setTailHandleHovered(true);
}

void LeadInHandleItem::hoverMoveEvent(QGraphicsSceneHoverEvent*) {
    // Setting the flag on moves too brings the tint back if it was cleared while the pointer
    // stayed over the handle.
    bar_->setTailHandleHovered(true);
}

void LeadInHandleItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    bar_->setTailHandleHovered(false);
}

void LeadInHandleItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return e->ignore();
    // Scene coordinates keep the drag steady: item coordinates would shift if the handle moved
    // along with the tail it resizes.
    bar_->tailHandlePressed(e->scenePos().x());
}

void LeadInHandleItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    bar_->tailHandleMoved(e->scenePos().x());
}

void LeadInHandleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    bar_->tailHandleReleased();
}

LineEndStripeItem::LineEndStripeItem(BarView* bar, QRectF rect, QGraphicsItem* parent)
    : QGraphicsItem(parent), bar_(bar), rect_(rect) {
    // With no accepted buttons, presses reach whatever lies under the stripe.
    setAcceptedMouseButtons(Qt::NoButton);
}

void LineEndStripeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (bar_->print()) return;
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath outline = roundedBox(rect_.adjusted(0, 0.5, -0.5, -0.5), 0, 6, 6, 0);
    p.fillPath(outline, chordBoxBrush(*bar_, rect_));
    paintBoxSides(p, outline, rect_, false, true, true, true,
                  CvColors::sheetChordBorderFor(bar_->settings(), false), 1);
}

TrailingClickZoneItem::TrailingClickZoneItem(BarView* bar, QRectF rect, QGraphicsItem* parent)
    : QGraphicsObject(parent), bar_(bar), rect_(rect) {
    setCursor(Qt::PointingHandCursor);
}

void TrailingClickZoneItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return e->ignore();
    const BarCallbacks& cb = bar_->callbacks();
    // The zone lies in this bar but the chord belongs to the next one, hence the bar index plus
    // one and chord 0.
    cb.selectionRequestAt(cb.bar() + 1, 0, modeFor(e));
}

void TrailingClickZoneItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) {
    const BarCallbacks& cb = bar_->callbacks();
    cb.selectionRequestAt(cb.bar() + 1, 0, SelectionMode::single);
}

} // namespace cv

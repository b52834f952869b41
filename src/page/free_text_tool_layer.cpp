/*
 * Turns the mouse events of one item into pointer calls on a host, which is looked up anew for
 * each call and skipped when it is gone. A left press is remembered, and what follows decides its
 * meaning: a move past the slop makes it a pan, a release before that makes it a tap. pressAt_
 * holds the pending press and lastPan_ the last point of a running pan, so lastPan_ being set
 * means that toolPanStart is due or done and toolPanEnd still owed. Release and loss of the mouse
 * grab both clear the two.
 */
#include "page/free_text_tool_layer.h"

#include "widgets/press_gestures.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QWidget>
#include <cmath>

namespace cv {

namespace {
// A press becomes a drag once the pointer moved this far (a mouse's pan slop).
constexpr double kPanSlop = 2;
} // namespace

FreeTextToolLayer::FreeTextToolLayer(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setCursor(Qt::BlankCursor);
}

void FreeTextToolLayer::setArea(const QRectF& area) {
    if (area == area_) return;
    // Must run before area_ changes, because boundingRect() returns area_ and the scene still
    // needs the old one.
    prepareGeometryChange();
    area_ = area;
}

void FreeTextToolLayer::setOverText(bool over) {
    if (over == overText_) return;
    overText_ = over;
    setCursor(over ? Qt::PointingHandCursor : Qt::BlankCursor);
}

void FreeTextToolLayer::hoverEnterEvent(QGraphicsSceneHoverEvent* e) {
    if (FreeTextToolHost* host = host_.get()) host->toolHover(e->pos());
}

void FreeTextToolLayer::hoverMoveEvent(QGraphicsSceneHoverEvent* e) {
    if (FreeTextToolHost* host = host_.get()) host->toolHover(e->pos());
}

void FreeTextToolLayer::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    if (FreeTextToolHost* host = host_.get()) host->toolLeave();
}

void FreeTextToolLayer::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::RightButton) {
        if (FreeTextToolHost* host = host_.get()) host->toolSecondary(e->pos(), e->widget(), windowPosOf(*e));
        return;
    }
    pressAt_ = e->pos();
    lastPan_.reset();
}

void FreeTextToolLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (FreeTextToolHost* host = host_.get()) host->toolHover(e->pos());
    if (!pressAt_) return;
    // The pan starts at the press point, so the slop is not lost: pressed at (10, 10) and moved to
    // (13, 10), the host gets a start at (10, 10) and then a delta of (3, 0).
    if (!lastPan_) {
        const QPointF d = e->pos() - *pressAt_;
        if (std::hypot(d.x(), d.y()) < kPanSlop) return;
        if (FreeTextToolHost* host = host_.get()) host->toolPanStart(*pressAt_);
        lastPan_ = *pressAt_;
    }
    const QPointF delta = e->pos() - *lastPan_;
    lastPan_ = e->pos();
    if (FreeTextToolHost* host = host_.get()) host->toolPanUpdate(delta);
}

void FreeTextToolLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressAt_) return;
    const bool panned = lastPan_.has_value();
    pressAt_.reset();
    if (panned) {
        endPan();
    } else if (FreeTextToolHost* host = host_.get()) {
        host->toolTap(e->pos());
    }
}

void FreeTextToolLayer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    // Qt sends the second press as this event, so with no press stored its release gives no second
    // tap. The first click has already been reported as toolTap.
    pressAt_.reset();
    if (FreeTextToolHost* host = host_.get()) host->toolDoubleTap(e->pos());
}

bool FreeTextToolLayer::sceneEvent(QEvent* e) {
    // The grab also ends after an ordinary release; endPan() then finds no pan and stays silent,
    // so a pan ends once.
    if (e->type() == QEvent::UngrabMouse) {
        pressAt_.reset();
        endPan();
    }
    return QGraphicsObject::sceneEvent(e);
}

void FreeTextToolLayer::endPan() {
    if (!lastPan_) return;
    lastPan_.reset();
    if (FreeTextToolHost* host = host_.get()) host->toolPanEnd();
}

} // namespace cv

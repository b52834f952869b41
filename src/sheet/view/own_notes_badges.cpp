/*
 * Draws a small rounded box with centred text and handles its own tooltip and taps. When the
 * pointer enters, a one-shot timer starts that ends in showTip; moves only refresh the stored
 * viewport and screen position, so the tip opens where the pointer last was. Leaving the badge or
 * destroying it goes through hideTip, which drops the timer as well as the tip.
 */
#include "sheet/view/own_notes_badges.h"

#include "platform/timer_source.h"
#include "theme/cv_colors.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QToolTip>

namespace cv {

namespace {
QtTimerSource& eventLoopTimers() {
    static QtTimerSource timers;
    return timers;
}
} // namespace

// The badge times its own tooltip: the application's tooltip delay is longer than a badge's.
OwnNotesBadgeItem::OwnNotesBadgeItem(const QString& text, const QString& tooltip, std::function<void()> onTap,
                                     TimerSource* timers, QGraphicsItem* parent)
    : QGraphicsObject(parent), text_(text), tip_(tooltip), onTap_(std::move(onTap)), timers_(timers) {
    setAcceptHoverEvents(true); // the tooltip shows while the pointer rests on the badge
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
    } else {
        // With no button accepted, a press goes on to whatever lies beneath the badge.
        setAcceptedMouseButtons(Qt::NoButton);
    }
}

OwnNotesBadgeItem::~OwnNotesBadgeItem() {
    hideTip();
}

void OwnNotesBadgeItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    viewport_ = event->widget();
    screenPos_ = event->screenPos();
    TimerSource& timers = timers_ ? *timers_ : eventLoopTimers();
    QPointer<OwnNotesBadgeItem> self(this);
    tipTimer_ = timers.startOneShot(kTooltipDelay, [self] {
        if (self) self->showTip();
    });
}

void OwnNotesBadgeItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    viewport_ = event->widget();
    screenPos_ = event->screenPos();
}

void OwnNotesBadgeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hideTip();
}

void OwnNotesBadgeItem::showTip() {
    tipTimer_.reset();
    if (!viewport_ || tip_.isEmpty() || !scene()) return;
    // The tooltip goes when the pointer leaves the badge's place in the viewport.
    QRect area;
    // The hover event names the viewport, whose parent is the view. If the cast fails, the area
    // stays empty and the tip is not tied to a rectangle.
    if (auto* view = qobject_cast<QGraphicsView*>(viewport_->parentWidget()))
        area = view->mapFromScene(sceneBoundingRect()).boundingRect();
    QToolTip::showText(screenPos_, tip_, viewport_, area);
}

void OwnNotesBadgeItem::hideTip() {
    tipTimer_.reset();
    // QToolTip is shared by the whole application, so the text is compared first to leave another
    // widget's tip standing.
    if (QToolTip::isVisible() && QToolTip::text() == tip_) QToolTip::hideText();
}

void OwnNotesBadgeItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(CvColors::sheetChordBorder(), 1));
    p->setBrush(CvColors::sheetChord());
    // The half-pixel inset keeps the 1 px pen inside boundingRect: its centre line runs from 0.5
    // to 13.5, so the ink covers 0 to 14.
    p->drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    QFont f(QStringLiteral("IBM Plex Sans"));
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(CvColors::text());
    p->drawText(boundingRect(), Qt::AlignCenter, text_);
}

void OwnNotesBadgeItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Accepting the press makes the badge the mouse grabber; otherwise the release would not
    // arrive here.
    event->accept();
}

void OwnNotesBadgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    // The grab delivers the release even outside the badge, so dragging off before letting go
    // cancels the tap.
    if (onTap_ && boundingRect().contains(event->pos())) onTap_();
}

} // namespace cv

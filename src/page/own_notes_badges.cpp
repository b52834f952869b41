#include "page/own_notes_badges.h"

#include "platform/timer_source.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "theme/cv_colors.h"
#include "theme/cv_scheme.h"
#include "theme/picture_cache.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QToolTip>

namespace cv {

// The badge times its own tooltip: the application's tooltip delay is longer than a badge's.
OwnNotesBadgeItem::OwnNotesBadgeItem(const QString& text, const QString& tooltip, std::function<void()> onTap,
                                     TimerSource* timers, QGraphicsItem* parent)
    : QGraphicsObject(parent), text_(text), tip_(tooltip), onTap_(std::move(onTap)), timers_(timers) {
    setAcceptHoverEvents(true); // the tooltip shows while the pointer rests on the badge
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setAcceptedMouseButtons(Qt::NoButton);
    }
}

OwnNotesBadgeItem::~OwnNotesBadgeItem() {
    hideTip();
}

void OwnNotesBadgeItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    viewport_ = event->widget();
    screenPos_ = event->screenPos();
    // A badge given no timers keeps event-loop timers of its own.
    if (!timers_ && !ownTimers_) ownTimers_ = std::make_unique<QtTimerSource>();
    TimerSource& timers = timers_ ? *timers_ : *ownTimers_;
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
    if (auto* view = qobject_cast<QGraphicsView*>(viewport_->parentWidget()))
        area = view->mapFromScene(sceneBoundingRect()).boundingRect();
    QToolTip::showText(screenPos_, tip_, viewport_, area);
}

void OwnNotesBadgeItem::setTip(const QString& tip) {
    if (tip == tip_) return;
    hideTip();
    tip_ = tip;
}

void OwnNotesBadgeItem::hideTip() {
    tipTimer_.reset();
    if (QToolTip::isVisible() && QToolTip::text() == tip_) QToolTip::hideText();
}

void OwnNotesBadgeItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->setRenderHint(QPainter::Antialiasing);
    const QColor border = CvColors::sheetChordBorder();
    const QColor fill = CvColors::sheetChord();
    // Little chord boxes on the sheet, which is light in every scheme: their letters keep the light
    // scheme's text colour (a dark scheme's is light, and vanished in the box).
    const QColor ink = kCvSchemeHell.text;
    const auto paintBadge = [&](QPainter& q) {
        q.setPen(QPen(border, 1));
        q.setBrush(fill);
        q.drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        QFont f(QStringLiteral("IBM Plex Sans"));
        f.setPixelSize(10);
        f.setWeight(QFont::DemiBold);
        q.setFont(f);
        q.setPen(ink);
        q.drawText(boundingRect(), Qt::AlignCenter, text_);
    };
    // A page shows many badges of a few texts: each is laid out and drawn once per zoom and place.
    PictureLook look;
    look << text_ << border.rgba() << fill.rgba() << ink.rgba() << fontRegistrations();
    // Room around the box for a text wider than it.
    if (!paintKeptPicture(*p, boundingRect().adjusted(-kSize, -kSize, kSize, kSize), look.view(), paintBadge))
        paintBadge(*p);
}

void OwnNotesBadgeItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
}

void OwnNotesBadgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    if (onTap_ && boundingRect().contains(event->pos())) onTap_();
}

} // namespace cv

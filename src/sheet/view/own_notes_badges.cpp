#include "sheet/view/own_notes_badges.h"

#include "theme/cv_colors.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace cv {

OwnNotesBadgeItem::OwnNotesBadgeItem(const QString& text, const QString& tooltip, std::function<void()> onTap,
                                     QGraphicsItem* parent)
    : QGraphicsObject(parent), text_(text), onTap_(std::move(onTap)) {
    setToolTip(tooltip);
    setAcceptHoverEvents(true); // the tooltip shows while the pointer rests on the badge
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setAcceptedMouseButtons(Qt::NoButton);
    }
}

void OwnNotesBadgeItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(CvColors::sheetChordBorder(), 1));
    p->setBrush(CvColors::sheetChord());
    p->drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    QFont f(QStringLiteral("IBM Plex Sans"));
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(CvColors::text());
    p->drawText(boundingRect(), Qt::AlignCenter, text_);
}

void OwnNotesBadgeItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
}

void OwnNotesBadgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    if (onTap_ && boundingRect().contains(event->pos())) onTap_();
}

} // namespace cv

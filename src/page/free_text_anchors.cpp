/*
 * Draws a dashed accent line from each linked text's box to its bar, with a dot at the bar's end.
 * setAnchors takes the whole list and works out the bounds that paint stays within.
 */
#include "page/free_text_anchors.h"

#include "page/section_labels.h"
#include "theme/cv_colors.h"

#include <QPainter>
#include <cmath>

namespace cv {

FreeTextAnchorItem::FreeTextAnchorItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
}

void FreeTextAnchorItem::setAnchors(QList<FreeTextAnchor> anchors) {
    if (anchors == anchors_) return;
    // Must run before bounds_ changes, so that the scene also clears the old area.
    prepareGeometryChange();
    anchors_ = std::move(anchors);
    QRectF b;
    // The 4 units of margin hold the dot of radius 3 and give a level or upright line, whose
    // rectangle is flat, some area.
    for (const FreeTextAnchor& a : std::as_const(anchors_))
        b |= QRectF(a.boxAnchor, a.barTopLeft).normalized().adjusted(-4, -4, 4, 4);
    bounds_ = b;
    update();
}

void FreeTextAnchorItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    if (anchors_.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    for (const FreeTextAnchor& a : std::as_const(anchors_)) {
        p->setPen(QPen(CvColors::accent(), 1.0));
        const QPointF d = a.barTopLeft - a.boxAnchor;
        // A line of exactly half a pixel is still drawn.
        if (std::hypot(d.x(), d.y()) >= 0.5) {
            if (std::hypot(d.x(), d.y()) > 0.5) {
                drawDashedLine(*p, a.boxAnchor, a.barTopLeft);
            } else {
                p->drawLine(a.boxAnchor, a.barTopLeft);
            }
        }
        p->setPen(Qt::NoPen);
        p->setBrush(CvColors::accent());
        p->drawEllipse(a.barTopLeft, 3, 3);
    }
    p->restore();
}

} // namespace cv

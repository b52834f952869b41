/*
 * Draws the sheet's rounded boxes, picks their colours, and puts a key filter on an in-place field
 * that comes off again at the end, so both editor functions need the same `keys`.
 */
#include "widgets/sheet_box.h"

#include "theme/cv_colors.h"

#include <QGraphicsProxyWidget>
#include <QWidget>

namespace cv {

void paintFramedBox(QPainter& p, const QRectF& box, const QPen& pen, const QBrush& fill, double radius) {
    const double half = pen.widthF() / 2;
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
}

QColor sheetBoxBorder(bool highlighted) {
    return highlighted ? CvColors::accent() : CvColors::sheetChordBorder();
}

QColor sheetBoxFill(bool selected) {
    return selected ? CvColors::accentLight() : CvColors::sheetChord();
}

QGraphicsProxyWidget* embedEditor(QWidget* field, QGraphicsItem* box, QPointF at, QObject* keys) {
    field->installEventFilter(keys);
    auto* proxy = new QGraphicsProxyWidget(box);
    proxy->setWidget(field);
    proxy->setPos(at);
    return proxy;
}

void retireEditor(QGraphicsProxyWidget* proxy, QObject* keys) {
    // The field outlives this call until the deferred deletion, so the filter comes off first and
    // later events no longer reach `keys`.
    if (QWidget* w = proxy->widget()) w->removeEventFilter(keys);
    proxy->setVisible(false);
    proxy->deleteLater();
}

} // namespace cv

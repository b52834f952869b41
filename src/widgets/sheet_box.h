#pragma once
// The framed boxes of texts on the sheet (free texts, chord text blocks and their badges, section
// labels, marker glyphs): their outline and fill, and the field that edits one in place.

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>

class QGraphicsItem;
class QGraphicsProxyWidget;
class QObject;
class QWidget;

namespace cv {

// A rounded box whose outline lies inside `box`: the pen's outer edge on its edges.
void paintFramedBox(QPainter& p, const QRectF& box, const QPen& pen, const QBrush& fill, double radius);

// A box's outline: the accent while highlighted (hovered, selected, edited, dragged).
QColor sheetBoxBorder(bool highlighted);
// A box's fill: the light accent while selected.
QColor sheetBoxFill(bool selected);

// Shows `field` in place at `at` in `box`; its key presses go through `keys` first.
QGraphicsProxyWidget* embedEditor(QWidget* field, QGraphicsItem* box, QPointF at, QObject* keys);
// Ends such an editor: hidden at once, gone at the next turn of the event loop (it may be in the
// middle of handling its own key).
void retireEditor(QGraphicsProxyWidget* proxy, QObject* keys);

} // namespace cv

#pragma once
// Where the guided tour's card stands: centred in the window unless it would cover the hole around the
// step's target; then below, above, right or left of the hole, 12 pixels off, whichever keeps 8 pixels
// from every window edge and lies nearest the centre.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace cv {

// The card's top-left corner for a window of `window` size and a card of `card` size.
QPointF tutorialCardPosition(QSizeF window, QSizeF card, const std::optional<QRectF>& hole);

} // namespace cv

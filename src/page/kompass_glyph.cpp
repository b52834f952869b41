/*
 * Shows an icon centred on a given point, or hides it, as an item that starts hidden, ignores the
 * mouse and paints only straight onto a view's widget.
 */
#include "page/kompass_glyph.h"

#include "page/page_capture.h"
#include "theme/cv_colors.h"
#include "widgets/cv_icons.h"

#include <QPainter>
#include <QWidget>

namespace cv {

namespace {
constexpr double kGlyphZ = 1100; // above the playback cursor
} // namespace

KompassGlyphItem::KompassGlyphItem() {
    setZValue(kGlyphZ);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    markScreenOnly(*this);
    setVisible(false);
}

void KompassGlyphItem::place(std::optional<QPointF> centre) {
    if (!centre) {
        setVisible(false);
        return;
    }
    setPos(*centre);
    setVisible(true);
}

QRectF KompassGlyphItem::boundingRect() const {
    return QRectF(-kSize / 2, -kSize / 2, kSize, kSize);
}

void KompassGlyphItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) {
    // Painting into an image has no widget or another device. An item cache paints into a pixmap
    // too, so giving this item a cache mode would make it vanish.
    if (!widget || painter->device() != static_cast<QPaintDevice*>(widget)) return;
    paintCvIcon(*painter, CvIcon::move, boundingRect(), CvColors::accent());
}

} // namespace cv

/*
 * Passes pointer events over the page to the tool's host and draws the tool's glyph with an
 * optional status box. ToolLayer paints nothing; it remembers an open left press so that its end
 * is reported once, by release or by loss of the mouse. ToolCursorItem accepts no buttons or
 * hover, so events pass through it, and its show() sets position, bounds and visibility together.
 */
#include "page/tool_layer.h"

#include "widgets/popups.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

namespace cv {

namespace {
constexpr double kStatusWidth = 280;
} // namespace

ToolLayer::ToolLayer(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    setCursor(Qt::BlankCursor);
}

void ToolLayer::setArea(const QRectF& area) {
    if (area == area_) return;
    prepareGeometryChange();
    area_ = area;
}

void ToolLayer::hoverEnterEvent(QGraphicsSceneHoverEvent* e) {
    if (ToolLayerHost* host = host_.get()) host->toolPointerMoved(e->pos());
}

void ToolLayer::hoverMoveEvent(QGraphicsSceneHoverEvent* e) {
    if (ToolLayerHost* host = host_.get()) host->toolPointerMoved(e->pos());
}

void ToolLayer::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // Every button is accepted, so a right or middle press does not fall through to the page, but
    // only the left one starts a tool action.
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    if (ToolLayerHost* host = host_.get()) host->toolPressed(e->pos());
}

void ToolLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (ToolLayerHost* host = host_.get()) host->toolPointerMoved(e->pos());
}

void ToolLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    // Cleared before the host is called: the scene sends UngrabMouse after a release, and
    // sceneEvent() must then find no open press, or toolReleased() would run twice.
    pressed_ = false;
    if (ToolLayerHost* host = host_.get()) host->toolReleased();
}

bool ToolLayer::sceneEvent(QEvent* e) {
    // Losing the mouse cancels a press like a release.
    if (e->type() == QEvent::UngrabMouse && pressed_) {
        pressed_ = false;
        if (ToolLayerHost* host = host_.get()) host->toolReleased();
    }
    return QGraphicsObject::sceneEvent(e);
}

ToolCursorItem::ToolCursorItem(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

ToolCursorItem::~ToolCursorItem() = default;

void ToolCursorItem::show(std::optional<ToolCursorGlyph> glyph, std::optional<QPointF> pointer,
                          std::optional<QString> status, double pageWidth) {
    // The order matters: without a pointer there is no glyph, and without a glyph no status.
    if (!pointer) glyph.reset();
    if (!glyph) status.reset();
    glyph_ = std::move(glyph);
    status_ = std::move(status);
    pageWidth_ = pageWidth;
    QRectF bounds;
    if (glyph_) {
        // Has to come before the bounds are computed, because statusTopLeft() reads pos() and the
        // page width.
        setPos(*pointer);
        const QSizeF size = toolCursorSize(*glyph_);
        bounds = QRectF(QPointF(-size.width() / 2, -size.height() / 2), size).adjusted(-3, -3, 3, 3);
        if (status_) {
            if (!toast_) toast_ = std::make_unique<CvToast>(*status_, kStatusWidth);
            // The box is made once and reused, so the text is set each time, and before its size
            // is read for the bounds.
            toast_->setText(*status_);
            bounds |= QRectF(statusTopLeft() - pos(), QSizeF(toast_->size()));
        }
    }
    if (bounds != bounds_) {
        prepareGeometryChange();
        bounds_ = bounds;
    }
    setVisible(glyph_.has_value());
    update();
}

QPointF ToolCursorItem::statusTopLeft() const {
    // On a page 800 wide the box starts at 520 at the latest, even with the pointer at 600. On a
    // page narrower than the box the inner limit turns negative and the outer one holds it at 0.
    const double left = std::max(0.0, std::min(pos().x() + 6, pageWidth_ - kStatusWidth));
    return {left, pos().y() + 28};
}

void ToolCursorItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget* widget) {
    // Only the view's own painting shows the cursor: a picture rendered from the scene (the print
    // capture) never contains it.
    if (!glyph_ || !widget || p->device() != widget) return;
    paintToolCursor(*p, *glyph_, QPointF(0, 0));
    if (status_ && toast_) {
        p->save();
        p->translate(statusTopLeft() - pos());
        toast_->render(p, QPoint(), QRegion(), QWidget::DrawChildren);
        p->restore();
    }
}

} // namespace cv

#include "page/page_paper.h"

#include <QGraphicsSceneMouseEvent>

#include "theme/cv_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace cv {

namespace {
constexpr double kCornerRadius = 2;
}

PagePaper::PagePaper(Layer layer, QGraphicsItem* parent) : QGraphicsItem(parent), layer_(layer) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setZValue(layer_ == Layer::background ? -1000 : 1000);
}

void PagePaper::setPage(double width, double height, bool print) {
    applyShadow(); // also follows a change of the colour scheme
    if (width == width_ && height == height_ && print == print_) return;
    prepareGeometryChange();
    width_ = width;
    height_ = height;
    print_ = print;
    applyShadow();
    update();
}

void PagePaper::applyShadow() {
    const bool wanted = layer_ == Layer::background && !print_ && !CvColors::istHell() && height_ > 0;
    if (!wanted) {
        setGraphicsEffect(nullptr);
        return;
    }
    if (graphicsEffect()) return;
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(32);
    setGraphicsEffect(shadow);
}

QRectF PagePaper::boundingRect() const {
    return {0, 0, width_, height_};
}

void PagePaper::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF page = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    if (layer_ == Layer::background) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(print_ ? QColor(Qt::white) : CvColors::sheet());
        painter->drawRoundedRect(page, kCornerRadius, kCornerRadius);
        return;
    }
    if (print_ || CvColors::sheetEdge().alpha() == 0) return;
    painter->setPen(QPen(CvColors::sheetEdge(), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(page.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

void PagePaper::setPointer(PaperPointer pointer) {
    pointer_ = std::move(pointer);
    setAcceptedMouseButtons(pointer_.down || pointer_.tap ? Qt::LeftButton : Qt::NoButton);
}

void PagePaper::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    if (pointer_.down) pointer_.down(e->scenePos(), false);
}

void PagePaper::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    if (pointer_.down) pointer_.down(e->scenePos(), true);
}

void PagePaper::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pointer_.tap) pointer_.tap();
}

} // namespace cv

#include "page/page_paper.h"

#include <QGraphicsSceneMouseEvent>

#include "model/song_bounds.h"
#include "theme/cv_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <array>

namespace cv {

namespace {
constexpr double kCornerRadius = 2;

// How far the shadow reaches past the paper's edges (its blur and its drop), and how far into an
// edge a corner shades it differently, in pixels of the screen at any zoom.
constexpr int kPaperShadowReach = 36;
constexpr int kPaperShadowCornerSpan = 64;

// A small paper with its shadow as the drop-shadow effect draws it. Its corners and the middles
// of its edges are the shadow of a paper of any size: blurring the whole visible paper on every
// paint instead would cost a frame many times over.
struct PaperShadowTiles {
    QImage picture;
    QRect paper; // where the paper lies in the picture
};

const PaperShadowTiles& paperShadowTiles() {
    static const PaperShadowTiles tiles = [] {
        const int side = 2 * kPaperShadowCornerSpan + 1;
        QGraphicsScene scene;
        auto* paper = new QGraphicsPathItem;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, side, side), kCornerRadius, kCornerRadius);
        paper->setPath(outline);
        paper->setPen(Qt::NoPen);
        paper->setBrush(Qt::black);
        paper->setGraphicsEffect(PagePaper::makeShadowEffect().release());
        scene.addItem(paper);
        const QRect area(-kPaperShadowReach, -kPaperShadowReach, side + 2 * kPaperShadowReach,
                         side + 2 * kPaperShadowReach);
        QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        scene.render(&painter, QRectF(picture.rect()), QRectF(area));
        painter.end();
        return PaperShadowTiles{picture, QRect(kPaperShadowReach, kPaperShadowReach, side, side)};
    }();
    return tiles;
}

// One span of a band around the paper: where it lies along the band on the screen and in the tiles.
struct PaperShadowSpan {
    int at, length, tileAt, tileLength;
};

// The spans along an edge of `length` pixels from `at` that reaches `overhang` past both of its ends
// (the corners, for the bands above and below): its ends as the tiles have them, its middle
// stretched from the tiles' middle.
std::array<PaperShadowSpan, 3> paperShadowSpans(int at, int length, int overhang, int tileAt,
                                                int tileLength) {
    const int end = std::min(kPaperShadowCornerSpan, length / 2);
    const int tileEnd = tileAt + tileLength;
    return {PaperShadowSpan{at - overhang, overhang + end, tileAt - overhang, overhang + end},
            PaperShadowSpan{at + end, length - 2 * end, tileAt + tileLength / 2, 1},
            PaperShadowSpan{at + length - end, end + overhang, tileEnd - end, end + overhang}};
}

// The shadow around `page` (screen pixels) from the tiles, in four bands around it; nothing is
// drawn under the paper, so the paper's round corners show what lies beside them.
void paintPaperShadow(QPainter& painter, const QRect& page) {
    const PaperShadowTiles& t = paperShadowTiles();
    const QRect& tile = t.paper;
    const int r = kPaperShadowReach;
    const auto piece = [&](const PaperShadowSpan& x, const PaperShadowSpan& y) {
        if (x.length > 0 && y.length > 0)
            painter.drawImage(QRect(x.at, y.at, x.length, y.length), t.picture,
                              QRect(x.tileAt, y.tileAt, x.tileLength, y.tileLength));
    };
    const PaperShadowSpan above{page.top() - r, r, tile.top() - r, r};
    const PaperShadowSpan below{page.bottom() + 1, r, tile.bottom() + 1, r};
    const PaperShadowSpan before{page.left() - r, r, tile.left() - r, r};
    const PaperShadowSpan after{page.right() + 1, r, tile.right() + 1, r};
    for (const PaperShadowSpan& x :
         paperShadowSpans(page.left(), page.width(), r, tile.left(), tile.width())) {
        piece(x, above);
        piece(x, below);
    }
    for (const PaperShadowSpan& y :
         paperShadowSpans(page.top(), page.height(), 0, tile.top(), tile.height())) {
        piece(before, y);
        piece(after, y);
    }
}

// The part of `page` to draw when only `exposed` is painted: the whole page when it is all in view,
// else the page cut a little way outside the exposed part, so that the corners the cut makes (and
// a stroke along its edges) fall outside what is painted. A long song's paper is many screens tall:
// rasterising all of its outline for each paint would cost more than the rest of a frame.
QRectF paperShownPart(const QRectF& page, const QRectF& exposed, const QTransform& world, double stroke) {
    const double scale = std::max(1e-6, std::min(std::abs(world.m11()), std::abs(world.m22())));
    const double margin = kCornerRadius + stroke + 2 / scale;
    const QRectF shown = page.intersected(exposed.adjusted(-margin, -margin, margin, margin));
    return shown;
}

} // namespace

std::unique_ptr<QGraphicsDropShadowEffect> PagePaper::makeShadowEffect() {
    auto shadow = std::make_unique<QGraphicsDropShadowEffect>();
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(32);
    return shadow;
}

PagePaper::PagePaper(Layer layer, QGraphicsItem* parent) : QGraphicsItem(parent), layer_(layer) {
    // The exposed part in paint(): only that part of the paper is drawn.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setZValue(layer_ == Layer::background ? -1000 : 1000);
}

void PagePaper::setPage(double width, double height, bool print) {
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
    if (wanted == shadow_) return;
    prepareGeometryChange();
    shadow_ = wanted;
}

QRectF PagePaper::pageRect() const {
    return {0, 0, width_, height_};
}

QRectF PagePaper::boundingRect() const {
    // The shadow's reach at the smallest zoom: it is drawn in pixels of the screen.
    const double reach = shadow_ ? kPaperShadowReach / kMinZoomLevel : 0.0;
    return pageRect().adjusted(-reach, -reach, reach, reach);
}

QPainterPath PagePaper::shape() const {
    // Presses reach the paper, not its shadow.
    QPainterPath path;
    path.addRect(pageRect());
    return path;
}

void PagePaper::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const QRectF page = pageRect();
    const QTransform world = painter->worldTransform();
    const QRectF exposed = option ? option->exposedRect : boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    if (layer_ == Layer::background) {
        if (shadow_ && world.type() <= QTransform::TxScale) {
            painter->save();
            painter->resetTransform();
            paintPaperShadow(*painter, world.mapRect(page).toRect());
            painter->restore();
        }
        const QRectF shown = paperShownPart(page, exposed, world, 0);
        if (shown.isEmpty()) return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(print_ ? QColor(Qt::white) : CvColors::sheet());
        painter->drawRoundedRect(shown, kCornerRadius, kCornerRadius);
        return;
    }
    if (print_ || CvColors::sheetEdge().alpha() == 0) return;
    const QRectF edge = page.adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF shown = paperShownPart(edge, exposed, world, 1);
    if (shown.isEmpty()) return;
    painter->setPen(QPen(CvColors::sheetEdge(), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(shown, kCornerRadius, kCornerRadius);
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

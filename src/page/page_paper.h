#pragma once
// The paper of the page: its background below everything (white in print, the scheme's sheet colour
// on screen, 2 px corners, on screen in a dark scheme a soft shadow) and, on screen, its 1 px edge
// drawn over the content.

#include <QGraphicsItem>
#include <functional>

namespace cv {

// What a press on the bare page reaches: the press itself (also the second press of a double
// click) and the click that follows it.
struct PaperPointer {
    std::function<void(QPointF scenePos, bool secondPress)> down;
    std::function<void()> tap;
};

class PagePaper : public QGraphicsItem {
  public:
    enum class Layer { background, edge };
    explicit PagePaper(Layer layer, QGraphicsItem* parent = nullptr);

    // Size and look; the item repaints only when either changed.
    void setPage(double width, double height, bool print);
    double pageHeight() const { return height_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Presses on the background layer where nothing above takes them.
    void setPointer(PaperPointer pointer);

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

  private:
    PaperPointer pointer_;
    void applyShadow();

    Layer layer_;
    double width_ = 0;
    double height_ = 0;
    bool print_ = false;
};

} // namespace cv

#pragma once
// The paper of the page: its background below everything (white in print, the scheme's sheet colour
// on screen, 2 px corners, on screen in a dark scheme a soft shadow) and, on screen, its 1 px edge
// drawn over the content.

#include <QGraphicsItem>
#include <functional>
#include <memory>

class QGraphicsDropShadowEffect;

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
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Presses on the background layer where nothing above takes them.
    void setPointer(PaperPointer pointer);

    // The shadow under the paper of a dark scheme on screen, or none; again after a scheme switch.
    void applyShadow();
    bool showsShadow() const { return shadow_; }
    // The drop-shadow effect whose look the paper's shadow has.
    static std::unique_ptr<QGraphicsDropShadowEffect> makeShadowEffect();

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

  private:
    PaperPointer pointer_;
    QRectF pageRect() const;

    Layer layer_;
    double width_ = 0;
    double height_ = 0;
    bool print_ = false;
    bool shadow_ = false;
};

} // namespace cv

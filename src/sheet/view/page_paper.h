#pragma once
// The paper of the page: its background below everything (white in print, the scheme's sheet colour
// on screen, 2 px corners, on screen in a dark scheme a soft shadow) and, on screen, its 1 px edge
// drawn over the content.

#include <QGraphicsItem>

namespace cv {

class PagePaper : public QGraphicsItem {
  public:
    enum class Layer { background, edge };
    explicit PagePaper(Layer layer, QGraphicsItem* parent = nullptr);

    // Size and look; the item repaints only when either changed.
    void setPage(double width, double height, bool print);
    double pageHeight() const { return height_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    void applyShadow();

    Layer layer_;
    double width_ = 0;
    double height_ = 0;
    bool print_ = false;
};

} // namespace cv

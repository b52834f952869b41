#pragma once
// The dashed anchors from linked free texts (the selected one, and the one the text tool hovers) to
// the top-left corner of their bars, each ending in a dot at the bar. Screen only.

#include <QGraphicsItem>
#include <QList>
#include <QPointF>

namespace cv {

struct FreeTextAnchor {
    QPointF barTopLeft;
    QPointF boxAnchor;
    friend bool operator==(const FreeTextAnchor&, const FreeTextAnchor&) = default;
};

class FreeTextAnchorItem : public QGraphicsItem {
  public:
    explicit FreeTextAnchorItem(QGraphicsItem* parent = nullptr);
    void setAnchors(QList<FreeTextAnchor> anchors);
    const QList<FreeTextAnchor>& anchors() const { return anchors_; }

    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    QList<FreeTextAnchor> anchors_;
    QRectF bounds_;
};

} // namespace cv

#pragma once
// The compass glyph of note edit mode: the move icon, 27 px in the accent colour, centred on the
// pointer while it is over the page and no bar is under it. It takes no pointer events and is drawn
// only in the view, never into a picture of the page.

#include <QGraphicsItem>
#include <optional>

namespace cv {

class KompassGlyphItem final : public QGraphicsItem {
  public:
    static constexpr double kSize = 27;

    KompassGlyphItem();
    // Centred on `centre`; none hides it.
    void place(std::optional<QPointF> centre);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

} // namespace cv

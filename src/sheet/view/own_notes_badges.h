#pragma once
// The two small badges at the top right of a bar that holds own (manual) notes, drawn like little
// chord boxes: "M" says the bar has own notes, "?" opens the help on them.

#include <QGraphicsObject>
#include <functional>

namespace cv {

class OwnNotesBadgeItem : public QGraphicsObject {
    Q_OBJECT
  public:
    static constexpr double kSize = 14;

    // `onTap` empty: the badge only informs.
    OwnNotesBadgeItem(const QString& text, const QString& tooltip, std::function<void()> onTap,
                      QGraphicsItem* parent);
    const QString& text() const { return text_; }
    QRectF boundingRect() const override { return QRectF(0, 0, kSize, kSize); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

  private:
    QString text_;
    std::function<void()> onTap_;
};

} // namespace cv

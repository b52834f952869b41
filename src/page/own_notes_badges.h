#pragma once
// The two small badges at the top right of a bar that holds own (manual) notes, drawn like little
// chord boxes: "M" says the bar has own notes, "?" opens the help on them. Each shows its tooltip
// once the pointer has rested on it for 300 ms.

#include "platform/timer_source.h"

#include <QGraphicsObject>
#include <QPoint>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace cv {

class PendingTimer;
class TimerSource;

class OwnNotesBadgeItem : public QGraphicsObject {
    Q_OBJECT
  public:
    static constexpr double kSize = 14;
    static constexpr std::chrono::milliseconds kTooltipDelay{300};

    // `onTap` empty: the badge only informs. `timers` time the tooltip; none: the event loop's.
    OwnNotesBadgeItem(const QString& text, const QString& tooltip, std::function<void()> onTap,
                      TimerSource* timers, QGraphicsItem* parent);
    ~OwnNotesBadgeItem() override;
    const QString& text() const { return text_; }
    const QString& tip() const { return tip_; }
    // A new tooltip text (a language change); a tip showing the old one goes.
    void setTip(const QString& tip);
    QRectF boundingRect() const override { return QRectF(0, 0, kSize, kSize); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

  private:
    void showTip();
    void hideTip();

    QString text_;
    QString tip_;
    std::function<void()> onTap_;
    TimerSource* timers_;
    std::unique_ptr<PendingTimer> tipTimer_;
    std::unique_ptr<TimerSource> ownTimers_;
    // Where the pointer rests, for the tooltip: the view's viewport and the global position.
    QPointer<QWidget> viewport_;
    QPoint screenPos_;
};

} // namespace cv

/*
 * Turns a left release inside the widget into a call of the action. The press handler passes the
 * press on or keeps it, the release handler checks it and hands the point to tappedAt(), and enter
 * and leave set the hover flag and repaint.
 */
#include "widgets/tap_tile.h"

#include <QMouseEvent>
#include <utility>

namespace cv {

TapTile::TapTile(std::function<void()> action, QWidget* parent, Press press)
    : QWidget(parent), action_(std::move(action)), press_(press) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void TapTile::setTappable(bool tappable) {
    tappable_ = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TapTile::setHovered(bool hovered) {
    hovered_ = hovered;
    update();
}

void TapTile::tappedAt(QPoint) {
    // A copy: the action may take the tile, and so its own function, away.
    if (const std::function<void()> action = action_) action();
}

void TapTile::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void TapTile::leaveEvent(QEvent*) {
    pressed_ = false;
    setHovered(false);
}

void TapTile::mousePressEvent(QMouseEvent* e) {
    if (press_ == Press::passOn) {
        QWidget::mousePressEvent(e);
        return;
    }
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void TapTile::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    // Only Press::required consults the flag. The exchange clears it before the button is checked,
    // so another button's release uses up the held press.
    const bool armed = press_ != Press::required || std::exchange(pressed_, false);
    e->accept();
    if (!armed || e->button() != Qt::LeftButton || !rect().contains(at) || !tappable_) return;
    tappedAt(at);
}

} // namespace cv

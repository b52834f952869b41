#pragma once
// A box that is one button: the pointing cursor, a hover flag its look reads, and its action on a left
// release inside it. What it shows and how it paints is the subclass's.

#include <QMouseEvent>
#include <QWidget>
#include <functional>

namespace cv {

class TapTile : public QWidget {
  public:
    TapTile(std::function<void()> action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    bool hovered() const { return hovered_; }

  protected:
    void enterEvent(QEnterEvent*) override {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovered_ = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && action_) action_();
    }

  private:
    std::function<void()> action_;
    bool hovered_ = false;
};

} // namespace cv

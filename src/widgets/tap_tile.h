#pragma once
// A box that is one button: the pointing cursor, a hover flag its look reads, and its action on a left
// release inside it. What it shows and how it paints is the subclass's.

#include <QWidget>
#include <functional>

class QEnterEvent;
class QMouseEvent;

namespace cv {

class TapTile : public QWidget {
  public:
    // What the tile does with a mouse press.
    enum class Press {
        passOn,   // the press goes on to the parent; any left release inside taps
        keep,     // the tile keeps the press from its parent; any left release inside taps
        required, // the tile keeps the press, and only the release of a left press inside taps;
                  // leaving the tile or another button's release drops that press
    };

    TapTile(std::function<void()> action, QWidget* parent, Press press = Press::passOn);

    bool hovered() const { return hovered_; }
    // An untappable tile ignores taps and shows the arrow pointer; it keeps its hover and tooltip.
    void setTappable(bool tappable);
    bool tappable() const { return tappable_; }

  protected:
    // For a tile whose hover follows more than the pointer (one that shows none while disabled).
    void setHovered(bool hovered);
    // A tap landed at `at`: runs the action. A tile whose tap depends on where it lands overrides it.
    virtual void tappedAt(QPoint at);

    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    std::function<void()> action_;
    Press press_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool tappable_ = true;
};

} // namespace cv

#pragma once
// A handle to a screen region that can explain itself: a widget, or an item on a graphics scene (the
// sheet's bars and rows). Through it the help controller's readers find the region's rectangle in its
// window, and see when the region is gone or hidden.

#include <QPointer>
#include <QRectF>
#include <optional>

class QGraphicsObject;
class QWidget;

namespace cv {

class HelpArea {
  public:
    HelpArea() = default;
    // Implicit, so that a widget or an item is registered as it is.
    HelpArea(QWidget* widget);
    HelpArea(QGraphicsObject* item);

    // The widget or item it stands for; null for the other kind and once the view is gone.
    QWidget* widget() const;
    QGraphicsObject* item() const;
    bool isAlive() const { return !object_.isNull(); }

    // The region's rectangle in the coordinates of its window while the user can see where it is:
    // the view and every ancestor shown (the window too; the page of an inactive tab is hidden), an
    // item on a scene that a shown view displays, through the first such view. The rectangle is not
    // cut to the view: a bar scrolled out of sight keeps its place outside the viewport.
    std::optional<QRectF> visibleRect() const;

    // The same view; handles of views that are gone are all equal.
    bool operator==(const HelpArea& other) const { return object_ == other.object_; }

  private:
    QPointer<QObject> object_;
    bool isItem_ = false;
};

} // namespace cv

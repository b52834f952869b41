#include "dialogs/help/help_area.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace cv {

HelpArea::HelpArea(QWidget* widget) : object_(widget), isItem_(false) {}

HelpArea::HelpArea(QGraphicsObject* item) : object_(item), isItem_(true) {}

QWidget* HelpArea::widget() const {
    return isItem_ ? nullptr : static_cast<QWidget*>(object_.data());
}

QGraphicsObject* HelpArea::item() const {
    return isItem_ ? static_cast<QGraphicsObject*>(object_.data()) : nullptr;
}

std::optional<QRectF> HelpArea::visibleRect() const {
    if (QWidget* w = widget()) {
        // isVisible() holds only while the widget and all of its ancestors, the window included, are shown.
        if (!w->isVisible()) return std::nullopt;
        return QRectF(QPointF(w->mapTo(w->window(), QPoint(0, 0))), QSizeF(w->size()));
    }
    QGraphicsObject* i = item();
    // An item is visible only while every ancestor item is.
    if (!i || !i->isVisible() || !i->scene()) return std::nullopt;
    const QRectF inScene = i->mapRectToScene(i->boundingRect());
    for (QGraphicsView* view : i->scene()->views()) {
        if (!view->isVisible()) continue;
        QWidget* viewport = view->viewport();
        const QRectF inViewport = view->viewportTransform().mapRect(inScene);
        return inViewport.translated(QPointF(viewport->mapTo(viewport->window(), QPoint(0, 0))));
    }
    return std::nullopt;
}

} // namespace cv

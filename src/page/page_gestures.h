#pragma once
// The page's pointer layer on the view: a drag from the bare page or a bar selects bars (the band or
// the range drag), a secondary press that no item below takes opens the sheet's menus, and while
// Command and Shift are held (bar-click mode) presses select bars. The bar-click mode follows every
// key of the application and ends when the window loses the focus, so a modifier let go elsewhere
// never leaves the layer over the sheet.

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

class QGraphicsView;
class QMouseEvent;

namespace cv {

class PageBarSelect;
class PageSheetMenus;

class PageContext;

class PageGestures : public QObject {
    Q_OBJECT
  public:
    PageGestures(PageContext& page, PageSheetMenus& menus, PageBarSelect& barSelect);
    ~PageGestures() override;

    // The page's view: the layer moves to its viewport.
    void attach(QWidget* focus);

    // The bar-click layer lies over the sheet now: the mode is on and no tool takes the presses.
    bool barClickLayerActive() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool onViewportEvent(QEvent* event);
    void onKey(QEvent* event);
    void endBarClickMode();
    bool deliver(QMouseEvent* event); // to the view as usual; answers whether an item took it
    bool secondaryPress(QMouseEvent* event);
    QPointF pagePos(const QMouseEvent* event) const;
    void cancelDrag();

    PageContext& page_;
    PageBarSelect& barSelect_;
    PageSheetMenus& menus_;
    QGraphicsView* view() const; // none while the view is going away
    QPointer<QWidget> view_;
    QPointer<QWidget> viewport_;
    bool delivering_ = false;
    bool armed_ = false;    // a left press on the bare page may become a drag
    bool dragging_ = false; // a band or range drag runs
    QPointF pressPage_;
    QPoint pressGlobal_;
    QPoint pressView_;
    bool barClickMode_ = false; // Command and Shift held over the sheet
};

} // namespace cv

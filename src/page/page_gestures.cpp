/*
 * Filters the application's events to track the bar-click mode and to sort the presses on the
 * page's view. Once attach has set the view, eventFilter sends keys to onKey and viewport events
 * to onViewportEvent. A left press goes to the scene items first and may arm a drag; a move past
 * the slop turns it into a selection run by PageBarSelect, which the release ends and Escape
 * cancels. A right press also goes to the items first and reaches PageSheetMenus when none of them
 * grabbed the mouse.
 */
#include "page/page_gestures.h"

#include "buses/tool_mode_controllers.h"
#include "page/page_bar_select.h"
#include "page/page_context.h"
#include "page/page_paper.h"
#include "page/page_sheet_menus.h"
#include "page/staff_click_layer.h"
#include "sheet/interaction/sheet_intents.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace cv {

namespace {

// Compared with a Manhattan length in viewport pixels: a move by (1, 0) gives 1 and stays a click,
// (1, 1) gives 2 and starts the drag.
constexpr int kGesturePanSlop = 2; // a mouse's pointer slop before a press becomes a drag

Qt::KeyboardModifiers modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

// Alt must be up, while Meta is not looked at.
bool bothHeld(Qt::KeyboardModifiers m) {
    return m.testFlag(Qt::ControlModifier) && m.testFlag(Qt::ShiftModifier) && !m.testFlag(Qt::AltModifier);
}

} // namespace

PageGestures::PageGestures(PageContext& page, PageSheetMenus& menus, PageBarSelect& barSelect)
    : QObject(&page), page_(page), barSelect_(barSelect), menus_(menus) {
    // The filter sits on the application because modifier keys may go to a widget other than the
    // view.
    qApp->installEventFilter(this);
}

PageGestures::~PageGestures() {
    qApp->removeEventFilter(this);
    if (viewport_) viewport_->removeEventFilter(this);
    if (view_) view_->removeEventFilter(this);
}

// The guarded pointer can still be set while the view's base destructors run; the cast fails by
// then, so callers get null.
QGraphicsView* PageGestures::view() const {
    return qobject_cast<QGraphicsView*>(view_.data());
}

void PageGestures::attach(QWidget* focus) {
    auto* view = qobject_cast<QGraphicsView*>(focus);
    // Attaching the same view again keeps a running drag. Null, or a widget that is no graphics
    // view, gets past this test and detaches the layer.
    if (view && view == view_.data()) return;
    if (viewport_) viewport_->removeEventFilter(this);
    if (view_) view_->removeEventFilter(this);
    view_ = view;
    viewport_ = view ? view->viewport() : nullptr;
    armed_ = dragging_ = false;
    if (view) {
        viewport_->installEventFilter(this);
        view->installEventFilter(this);
    }
}

// A tool that is missing from the inputs counts as idle.
bool PageGestures::barClickLayerActive() const {
    if (!barClickMode_) return false;
    const PageSheetInputs& in = page_.inputs();
    if (in.noteEditMode && in.noteEditMode->active()) return false;
    if (in.textTool && in.textTool->active()) return false;
    if (in.cutMode && in.cutMode->active()) return false;
    if (in.voltaMode && in.voltaMode->state() != VoltaModeState::idle) return false;
    if (in.markerPlace && in.markerPlace->state() == MarkerPlaceState::placing) return false;
    if (in.sectionMode && in.sectionMode->state() == SectionModeState::placing) return false;
    return true;
}

bool PageGestures::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        onKey(event);
        break;
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
        endBarClickMode();
        if (dragging_) cancelDrag();
        break;
    default:
        break;
    }
    // Key and deactivation events are handled above even without a view, and they are not consumed
    // there.
    if (!view_ || !viewport_ || !watched) return false;
    if (watched == view_.data()) {
        // Escape ends a drag and restores what was selected before it.
        if (dragging_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Accepting the ShortcutOverride claims Escape before a shortcut can take it; the
            // KeyPress that follows then does the cancelling.
            event->accept();
            if (event->type() == QEvent::KeyPress) cancelDrag();
            return true;
        }
        return false;
    }
    if (watched == viewport_.data() && view()) return onViewportEvent(event);
    return false;
}

// Adds or removes the key's own modifier by hand, so the result does not depend on whether the
// event already counts it. With Control down, pressing Shift gives Control and Shift, releasing it
// gives Control alone. Other keys map to NoModifier and change nothing. Running twice on one event
// gives the same held set.
void PageGestures::onKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers held = key->modifiers();
    const Qt::KeyboardModifiers own = modifierOfKey(key->key());
    if (event->type() == QEvent::KeyPress) {
        held |= own;
    } else {
        held &= ~own;
    }
    barClickMode_ = nextBarClickMode(barClickMode_, held);
}

void PageGestures::endBarClickMode() {
    barClickMode_ = false;
}

QPointF PageGestures::pagePos(const QMouseEvent* event) const {
    return view()->mapToScene(event->position().toPoint());
}

// Sends the event to the viewport from inside the filter. The event comes back through
// eventFilter, and delivering_ makes onViewportEvent let it pass instead of handling it again
// without end.
bool PageGestures::deliver(QMouseEvent* event) {
    delivering_ = true;
    event->setAccepted(false);
    QCoreApplication::sendEvent(viewport_.data(), event);
    delivering_ = false;
    return event->isAccepted();
}

// Returning true keeps the event from the view; false lets it go on as usual.
bool PageGestures::onViewportEvent(QEvent* event) {
    if (delivering_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (barClickLayerActive()) {
            const bool held = bothHeld(me->modifiers());
            if (me->button() == Qt::LeftButton) {
                // The mode can be on while the event's modifiers say otherwise; such a press is
                // swallowed without selecting. So is the second press of a double click, which
                // comes as MouseButtonDblClick.
                if (held && event->type() == QEvent::MouseButtonPress) barSelect_.barClick(pagePos(me));
                return true; // the layer takes every primary press
            }
            if (me->button() == Qt::RightButton && held) {
                barSelect_.barClick(pagePos(me));
                // The press goes on, once, to the views below the layer.
                return secondaryPress(me);
            }
            // Other buttons, and a right press without both modifiers, stop at the layer.
            return true;
        }
        if (me->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress)
            return secondaryPress(me);
        if (me->button() != Qt::LeftButton || event->type() != QEvent::MouseButtonPress) return false;
        // The items must see the press before the scene is asked for its mouse grabber, which
        // tells who took it. As the press is delivered here, the branch returns true; false would
        // deliver it a second time.
        deliver(me);
        // Only a press on the paper or on a staff row (which only clicks) may become a drag of the
        // page; whatever drags on its own keeps its press.
        QGraphicsItem* grabber = view()->scene() ? view()->scene()->mouseGrabberItem() : nullptr;
        armed_ = !grabber || dynamic_cast<PagePaper*>(grabber) || dynamic_cast<StaffClickLayer*>(grabber);
        // The drag starts later but from this point, so the press is kept in page and global
        // coordinates. The viewport position is for the slop test, which thus stays the same at
        // every zoom.
        pressPage_ = pagePos(me);
        pressGlobal_ = me->globalPosition().toPoint();
        pressView_ = me->position().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (dragging_) {
            barSelect_.bandUpdate(pagePos(me), me->globalPosition().toPoint());
            return true;
        }
        // Without an armed press the move belongs to the view, for instance while an item drags on
        // its own.
        if (!armed_ || !(me->buttons() & Qt::LeftButton)) return false;
        if ((me->position().toPoint() - pressView_).manhattanLength() < kGesturePanSlop) return false;
        armed_ = false;
        dragging_ = true;
        // The paper's press becomes the drag: its click must not follow.
        if (QGraphicsItem* grabber = view()->scene() ? view()->scene()->mouseGrabberItem() : nullptr)
            grabber->ungrabMouse();
        barSelect_.bandStart(pressPage_, pressGlobal_);
        // PageBarSelect may decline the drag. armed_ is already false, so later moves of this
        // press do not try again.
        if (!barSelect_.dragging()) {
            dragging_ = false;
            return true;
        }
        barSelect_.bandUpdate(pagePos(me), me->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        armed_ = false;
        // Any button's release disarms. During a drag, the release of another button passes to the
        // view and the drag goes on.
        if (!dragging_ || me->button() != Qt::LeftButton) return false;
        dragging_ = false;
        barSelect_.bandEnd();
        return true;
    }
    default:
        return false;
    }
}

// Needs a view. The positions are read before the delivery, and view() is asked again after it, as
// an item's handler may run a menu in between.
bool PageGestures::secondaryPress(QMouseEvent* event) {
    const QPointF at = pagePos(event);
    const QPoint global = event->globalPosition().toPoint();
    // The items below answer first (a chord block's menu, a label's menu): an item that took the
    // press holds the mouse. The page takes the rest.
    deliver(event);
    QGraphicsScene* scene = view() ? view()->scene() : nullptr;
    if (scene && !scene->mouseGrabberItem()) menus_.onSheetRightClick(at, global);
    // The press has been delivered already, so it is accepted and consumed whether or not an item
    // took it.
    event->accept();
    return true;
}

// The flags are cleared before bandCancel, so an event arriving during that call finds no drag
// running.
void PageGestures::cancelDrag() {
    dragging_ = false;
    armed_ = false;
    barSelect_.bandCancel();
}

} // namespace cv

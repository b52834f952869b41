/*
 * Turns pointer input on one marker's box into host calls and paints the box's hover and selection
 * frame. Press, move and release feed a shared gesture object, which tells a tap from a long-press
 * drag; the outcome goes to the host together with the bar index and kind held at that moment. The
 * host is looked up again for each call, and a call is dropped when there is none. A relay, itself
 * a host, forwards the same calls to a target that can be swapped while glyphs live on.
 */
#include "widgets/marker_hit_glyph.h"

#include "theme/cv_colors.h"
#include "widgets/sheet_box.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace cv {

MarkerHitGlyph::MarkerHitGlyph(int barIdx, MarkerKind kind, bool selected, QWidget* child,
                               HostRef<MarkerHost> host, TimerSource& timers, QWidget* parent)
    : QWidget(parent), barIdx_(barIdx), kind_(kind), selected_(selected), host_(host), timers_(timers) {
    auto* layout = new QHBoxLayout(this);
    // The insets enlarge the hit box beyond the glyph: a 20 by 10 child gives a 24 by 17 box, with
    // most of the extra below.
    layout->setContentsMargins(kInsets);
    if (child) {
        // The whole box takes the hits, gaps of the glyph included.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child);
    }
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::OpenHandCursor);
}

MarkerHitGlyph::~MarkerHitGlyph() = default;

// A hovered glyph moved from bar 3 to bar 5 reports false for 3, then true for 5, so the host's
// hover state doesn't stick to the old marker. The fields change first, so a host that reads them
// back sees the new marker.
void MarkerHitGlyph::setMarker(int barIdx, MarkerKind kind) {
    if (barIdx == barIdx_ && kind == kind_) return;
    const int oldBar = barIdx_;
    const MarkerKind oldKind = kind_;
    barIdx_ = barIdx;
    kind_ = kind;
    if (MarkerHost* host = host_.get(); hovered_ && host) {
        host->markerHoverChanged(oldBar, oldKind, false);
        host->markerHoverChanged(barIdx_, kind_, true);
    }
}

void MarkerHitGlyph::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void MarkerHitGlyph::paintEvent(QPaintEvent*) {
    if (!selected_ && !hovered_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Selection wins over hover, and the child glyph paints itself on top afterwards.
    if (selected_) {
        paintFramedBox(p, rect(), QPen(CvColors::accent(), 1.4), CvColors::accentLight(), 3);
    } else {
        paintFramedBox(p, rect(), QPen(CvColors::accentBorder(), 1), Qt::NoBrush, 3);
    }
}

void MarkerHitGlyph::setHovered(bool hovered) {
    // Repeated enters or leaves stop here, so the host hears about changes only.
    if (hovered == hovered_) return;
    hovered_ = hovered;
    update();
    if (MarkerHost* host = host_.get()) host->markerHoverChanged(barIdx_, kind_, hovered);
}

void MarkerHitGlyph::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void MarkerHitGlyph::leaveEvent(QEvent*) {
    setHovered(false);
}

void MarkerHitGlyph::mousePressEvent(QMouseEvent* e) {
    // Accepting keeps the press from travelling on to the parent widget.
    e->accept();
    if (e->button() == Qt::RightButton) {
        if (MarkerHost* host = host_.get()) host->showMarkerContextMenu(barIdx_, kind_, windowPoint(e));
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    gesture_.press(&timers_, trackingPoint(e), [this] { dragStarted(); });
}

void MarkerHitGlyph::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (const std::optional<QPointF> step = gesture_.move(trackingPoint(e)))
        if (MarkerHost* host = host_.get()) host->markerDragUpdate(barIdx_, kind_, *step);
}

void MarkerHitGlyph::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    const LongPressDrag::Release released = gesture_.release();
    if (released == LongPressDrag::Release::dragEnd) dragEnded();
    // A press that slid past the slop before the long press fired ends here with no call.
    if (released != LongPressDrag::Release::tap) return;
    if (MarkerHost* host = host_.get()) host->markerTap(barIdx_, kind_);
}

// The slop is measured in these units too: in a view zoomed to 200%, 18 scene units are 36 pixels
// on screen.
QPointF MarkerHitGlyph::trackingPoint(const QMouseEvent* e) const {
    if (const QGraphicsProxyWidget* proxy = graphicsProxyWidget(); proxy && proxy->scene())
        return proxy->mapToScene(e->position());
    return mapTo(window(), e->position());
}

QPoint MarkerHitGlyph::windowPoint(const QMouseEvent* e) const {
    // An embedded glyph is its own window, so mapping to window() would give a point inside the
    // glyph; the global position leads to the first view's window instead.
    if (const QGraphicsProxyWidget* proxy = graphicsProxyWidget(); proxy && proxy->scene()) {
        const QList<QGraphicsView*> views = proxy->scene()->views();
        if (!views.isEmpty()) return views.first()->window()->mapFromGlobal(e->globalPosition().toPoint());
    }
    return mapTo(window(), e->position().toPoint());
}

// A hidden glyph may never see the release, which would leave the host in an open drag.
void MarkerHitGlyph::hideEvent(QHideEvent*) {
    if (gesture_.cancel()) dragEnded(); // a cancelled drag ends like a finished one
}

void MarkerHitGlyph::dragStarted() {
    setCursor(Qt::ClosedHandCursor);
    update();
    if (MarkerHost* host = host_.get()) host->markerDragStart(barIdx_, kind_);
}

void MarkerHitGlyph::dragEnded() {
    if (MarkerHost* host = host_.get()) host->markerDragEnd(barIdx_, kind_);
    setCursor(Qt::OpenHandCursor);
    update();
}

void MarkerHostRelay::markerTap(int barIdx, MarkerKind kind) {
    if (MarkerHost* host = target_.get()) host->markerTap(barIdx, kind);
}

void MarkerHostRelay::showMarkerContextMenu(int barIdx, MarkerKind kind, QPoint windowPos) {
    if (MarkerHost* host = target_.get()) host->showMarkerContextMenu(barIdx, kind, windowPos);
}

void MarkerHostRelay::markerDragStart(int barIdx, MarkerKind kind) {
    if (MarkerHost* host = target_.get()) host->markerDragStart(barIdx, kind);
}

void MarkerHostRelay::markerDragUpdate(int barIdx, MarkerKind kind, QPointF movement) {
    if (MarkerHost* host = target_.get()) host->markerDragUpdate(barIdx, kind, movement);
}

void MarkerHostRelay::markerDragEnd(int barIdx, MarkerKind kind) {
    if (MarkerHost* host = target_.get()) host->markerDragEnd(barIdx, kind);
}

// The base version does nothing, so without this override hover changes would vanish here
// silently.
void MarkerHostRelay::markerHoverChanged(int barIdx, MarkerKind kind, bool hovered) {
    if (MarkerHost* host = target_.get()) host->markerHoverChanged(barIdx, kind, hovered);
}

} // namespace cv

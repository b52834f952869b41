/*
 * Holds one bar's interaction state across input updates and reports changes through callbacks.
 * Changes to what is shown go through rebuild(), which counts the build and requests a repaint.
 * Registration waits until after the frame, while unregistration happens at once, with the
 * callbacks held at that moment.
 */
#include "sheet/view/bar_view.h"

#include "buses/frame_scheduler.h"

#include <QPainter>
#include <QTimer>

namespace cv {

BarView::BarView(const BarKey& key, BarCallbacks callbacks, const SheetScopes& scopes, QGraphicsItem* parent)
    : QGraphicsObject(parent), key_(key), callbacks_(std::move(callbacks)), scopes_(scopes) {
    connectLiveResize();
    registerAfterFrame();
    rebuild();
}

BarView::~BarView() {
    QObject::disconnect(liveResizeConnection_);
    if (callbacks_.onUnregisterBar) callbacks_.onUnregisterBar(this);
}

void BarView::setInputs(const BarKey& key, BarCallbacks callbacks) {
    const bool indexChanged = key.globalIndex != key_.globalIndex;
    const bool notifierChanged = key.liveResize.data() != key_.liveResize.data();
    // The old handlers unregister the bar under its old index before the new ones take over.
    if (indexChanged && callbacks_.onUnregisterBar) callbacks_.onUnregisterBar(this);
    key_ = key;
    callbacks_ = std::move(callbacks);
    // This must follow the assignment of key_, because connectLiveResize reads the notifier from
    // it.
    if (notifierChanged) connectLiveResize();
    editingChordFields_.removeIf([](const QPointer<QObject>& f) { return f.isNull(); });
    if (indexChanged) registerAfterFrame();
    rebuild();
}

void BarView::connectLiveResize() {
    // Without this, the previous notifier would still reach the slot, or the same one would call
    // it twice.
    QObject::disconnect(liveResizeConnection_);
    listenedLiveResize_ = key_.liveResize;
    if (listenedLiveResize_) {
        liveResizeConnection_ = connect(listenedLiveResize_.data(), &LiveResizeNotifier::changed, this,
                                        &BarView::onLiveTrailingChanged);
    }
}

void BarView::onLiveTrailingChanged() {
    std::optional<double> live;
    if (listenedLiveResize_) {
        const auto& v = listenedLiveResize_->value();
        // A value meant for another bar counts as none, so the stored beats apply again. The
        // comparison below spares such bars a rebuild.
        if (v && v->receiverBar == key_.globalIndex) live = v->tailBeats;
    }
    if (live == liveTrailingBeats_) return;
    liveTrailingBeats_ = live;
    rebuild();
}

double BarView::effectiveTrailingPreExt() const {
    return liveTrailingBeats_.value_or(key_.trailingPreExtensionBeats);
}

void BarView::afterFrame(std::function<void()> work) {
    if (scopes_.frames) {
        scopes_.frames->afterFrame(this, std::move(work));
    } else {
        // With this bar as the context object, Qt drops the call if the bar is destroyed first.
        QTimer::singleShot(0, this, std::move(work));
    }
}

void BarView::registerAfterFrame() {
    afterFrame([this] {
        // The callbacks are read when the work runs, so handlers replaced in the meantime are the
        // ones called.
        if (callbacks_.onRegisterBar) callbacks_.onRegisterBar(this);
    });
}

void BarView::onResizeBegin() {
    // The snapshot keeps the bar as it was at the start, even if setInputs replaces key_ during
    // the resize.
    resizeSnapshot_ = key_.bar;
    resizing_ = true;
    rebuild();
    if (callbacks_.onChordResizing) callbacks_.onChordResizing(true);
}

void BarView::onResizeFinish() {
    resizeSnapshot_.reset();
    resizing_ = false;
    rebuild();
    if (callbacks_.onChordResizing) callbacks_.onChordResizing(false);
}

void BarView::onChordEditingChanged(int chord, bool editing, QObject* field) {
    bool changed = true;
    if (editing) {
        // A field reported open twice is stored once and causes no second rebuild, but the
        // callback still runs. Closing always rebuilds.
        changed = !editingChordFields_.contains(field);
        if (changed) editingChordFields_.append(field);
    } else {
        editingChordFields_.removeAll(field);
        chordRowHighlightSuppressed_ = true;
        suppressionOrigin_.reset();
    }
    if (changed) rebuild();
    if (callbacks_.onChordEditingChanged) callbacks_.onChordEditingChanged(chord, editing);
}

bool BarView::isEditing() const {
    for (const auto& f : editingChordFields_) {
        // Fields destroyed without a closing report leave null pointers, which do not count as
        // editing.
        if (f) return true;
    }
    return false;
}

void BarView::setSize(QSizeF size) {
    if (size == size_) return;
    // The scene must be told before size_ changes, since boundingRect() derives from it and the
    // scene's index would otherwise go stale.
    prepareGeometryChange();
    size_ = size;
    rebuild();
}

QRectF BarView::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void BarView::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void BarView::rebuild() {
    ++buildCount_;
    update();
}

} // namespace cv

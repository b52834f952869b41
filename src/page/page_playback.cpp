/*
 * Shows playback on the sheet: a line at the sounding beat while the engine plays, a triangle at
 * the starting bar while it does not, and scrolling that keeps the line in view. Engine signals
 * drive both items; a position change also queues a scroll for after the frame, which reads the
 * box that updateCursor left behind. Item positions come from a layout snapshot that afterBuild
 * refreshes, so it has to run after each build before the items are placed again.
 */
#include "page/page_playback.h"

#include "audio/audio_engine.h"
#include "audio/midi_input.h"
#include "buses/frame_scheduler.h"
#include "model/song_geometry.h"
#include "page/page_capture.h"
#include "page/page_context.h"
#include "sheet/edit/edit_document.h"
#include "sheet/interaction/selection_rules.h"
#include "theme/cv_colors.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>

namespace cv {

namespace {
// Above every line, tool layer and overlay of the sheet.
constexpr double kCursorZ = 1000;
constexpr double kCursorWidth = 2.0;
constexpr double kTriangleHalfWidth = 5;
constexpr double kTriangleHeight = 8;
} // namespace

AudioCursorItem::AudioCursorItem() {
    setZValue(kCursorZ);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    markScreenOnly(*this);
}

void AudioCursorItem::place(double x, double top, double height) {
    if (x == x_ && top == top_ && height == height_) return;
    // The bounding box depends on the height alone, so only a new height needs this call, and it
    // has to come before height_ changes.
    if (height != height_) prepareGeometryChange();
    x_ = x;
    top_ = top;
    height_ = height;
    // Moving the item repaints where it was and where it is, nothing else.
    setPos(x, top);
}

QRectF AudioCursorItem::boundingRect() const {
    // Leaves room for the pen: 2 wide, it reaches 1 to each side, and its default square cap
    // reaches 1 past both ends of the line.
    return QRectF(-kCursorWidth, -1, 2 * kCursorWidth, height_ + 2);
}

void AudioCursorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    ++paints_;
    painter->setPen(QPen(CvColors::accent(), kCursorWidth));
    painter->drawLine(QPointF(0, 0), QPointF(0, height_));
}

StartTriangleItem::StartTriangleItem() {
    // One below the cursor, so the cursor line is drawn over the triangle where they meet.
    setZValue(kCursorZ - 1);
    setAcceptedMouseButtons(Qt::NoButton);
    markScreenOnly(*this);
}

void StartTriangleItem::setTip(QPointF tip) {
    if (tip == tip_ && pos() == tip) return;
    tip_ = tip;
    setPos(tip);
}

QRectF StartTriangleItem::boundingRect() const {
    // The tip is the item's origin and the body lies above it. The extra 1 on each side holds the
    // outline, which reaches 0.7 past the path.
    return QRectF(-kTriangleHalfWidth - 1, -kTriangleHeight - 1, 2 * kTriangleHalfWidth + 2,
                  kTriangleHeight + 2);
}

void StartTriangleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainterPath path;
    path.moveTo(-kTriangleHalfWidth, -kTriangleHeight);
    path.lineTo(kTriangleHalfWidth, -kTriangleHeight);
    path.lineTo(0, 0);
    path.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    // Filled first, so that the inner half of the outline is not painted over.
    painter->fillPath(path, CvColors::sheet());
    QPen outline(CvColors::accent(), 1.4);
    outline.setJoinStyle(Qt::RoundJoin);
    painter->strokePath(path, outline);
}

PagePlayback::PagePlayback(PageContext& page) : QObject(&page), page_(page) {}

PagePlayback::~PagePlayback() {
    // Listeners and running animations go while the members they use still exist. An animation
    // that has already deleted itself has left a null pointer, which delete accepts.
    for (const auto& c : engineListeners_)
        disconnect(c);
    for (const QPointer<QVariantAnimation>& a : scrolls_)
        delete a.data();
}

// The scene owns both items once they are added. They are made together, so cursor_ alone tells
// whether they exist.
void PagePlayback::ensureItems() {
    if (cursor_) return;
    cursor_ = new AudioCursorItem;
    cursor_->setVisible(false);
    page_.scene()->addItem(cursor_);
    triangle_ = new StartTriangleItem;
    triangle_->setVisible(false);
    page_.scene()->addItem(triangle_);
}

void PagePlayback::setEngine(AudioEngine* engine, MidiInputController* midi) {
    for (const auto& c : engineListeners_)
        disconnect(c);
    engineListeners_.clear();
    engine_ = engine;
    midi_ = midi;
    // Taken over before the listeners are connected: a page given an engine that is already
    // playing must not take its next change signal for the start of a take.
    state_.wasPlaying = engine && engine->isPlaying();
    ensureItems();
    if (engine) {
        engineListeners_ << connect(engine, &AudioEngine::changed, this, &PagePlayback::onStateChanged);
        engineListeners_ << connect(engine, &AudioEngine::positionChanged, this,
                                    &PagePlayback::onPositionChanged);
    }
    updateCursor();
    updateTriangle();
}

// The engine's position runs ahead of what is heard by the output lead, so a position of 8 with a
// lead of 0.25 looks up beat 7.75. The playback order then maps that beat to its place in the
// written song. Without an engine the result is -1.
double PagePlayback::layoutBeat() const {
    if (!engine_) return -1;
    return playbackBeatToLayoutBeat(*page_.song(), engine_->playbackOrder(),
                                    engine_->position() - engine_->outputLeadBeats());
}

int PagePlayback::startBar() const {
    const Song& song = *page_.song();
    const EditDocument& doc = page_.document();
    return playbackStartBar(song, engine_ && engine_->loopEnabled(), doc.selection().bars,
                            currentBarOf(doc.selection(), doc.currentBar(), song));
}

void PagePlayback::onStateChanged() {
    if (!engine_) return;
    const bool playing = engine_->isPlaying();
    // Only a change from stopped to playing in record mode starts a take, while a change from
    // playing to stopped is reported in any mode. Other changes just refresh the items.
    if (playing && !state_.wasPlaying && midi_ && midi_->mode() == MidiInputMode::record) {
        emit takeStarts();
    } else if (!playing && state_.wasPlaying) {
        emit stopped();
    }
    state_.wasPlaying = playing;
    updateTriangle();
    updateCursor();
}

void PagePlayback::renumberBars(const BarIndexMap& map) {
    state_.follow.bar = renumberedBarOrNone(state_.follow.bar, map);
}

void PagePlayback::onPositionChanged() {
    if (!engine_) return;
    if (!engine_->isPlaying()) {
        // Forgets the followed place, so that the next start does not compare with where the last
        // one ended.
        state_.follow.bar = -1;
        state_.follow.line = -1;
    } else {
        FollowState follow = state_.follow; // kept only when the follow steps on
        if (const std::optional<FollowStep> step = followBeat(follow, *page_.song(), layoutBeat())) {
            state_.follow = follow;
            // The scroll waits until after the frame, and the step is copied because the local one
            // is gone by then. updateCursor below has meanwhile set the box to scroll to.
            page_.services().frames.afterFrame(
                this, [this, step = *step] { followCursor(step.movingForward, step.lineChanged); });
        }
    }
    updateCursor();
}

void PagePlayback::updateCursor() {
    const auto hide = [this] {
        if (cursor_) cursor_->setVisible(false);
        // An empty box also stops a follow that is still queued.
        followBox_ = {};
    };
    if (!engine_ || !engine_->isPlaying()) {
        state_.audioCursorBeat = -1;
        hide();
        return;
    }
    // The previous cursor beat goes in with the new one, so the result must be stored for the next
    // update; -1 means there is no previous one.
    const double d = nextCursorBeat(state_.audioCursorBeat, layoutBeat());
    state_.audioCursorBeat = d;
    const std::optional<CursorGeometry> g = cursorGeometryForBeat(snapshot_, page_, d);
    if (!g) {
        hide();
        return;
    }
    ensureItems();
    cursor_->place(g->x, g->lineTop, g->barHeight);
    cursor_->setVisible(true);
    // One and a half bars wide but at least 160, so the view shows some music ahead: a bar of 80
    // gives 160, one of 300 gives 450. The extra 30 lies below the line.
    followBox_ = QRectF(g->x, g->lineTop, std::clamp(g->barWidth * 1.5, 160.0, 100000.0), g->barHeight + 30);
}

void PagePlayback::updateTriangle() {
    const Song& song = *page_.song();
    state_.startTriangle.reset();
    if (!song.bars.isEmpty()) {
        const int bar = startBar();
        const int line = lineOfBar(song, bar);
        // The line is checked against the snapshot, whose line tops may not cover the line found
        // in the current song. Without a position the triangle is hidden.
        if (line >= 0 && line < snapshot_.lineTops.size())
            if (const std::optional<double> x = barLeftOnPage(snapshot_, page_, bar))
                state_.startTriangle = QPointF(*x, snapshot_.lineTops[line]);
    }
    ensureItems();
    // Print and playback only hide the triangle; its position stays in the state.
    const bool shown = state_.startTriangle && !page_.isPrint() && !(engine_ && engine_->isPlaying());
    if (state_.startTriangle) triangle_->setTip(*state_.startTriangle);
    triangle_->setVisible(shown);
}

void PagePlayback::afterBuild() {
    refreshCursorLayoutSnapshot(snapshot_, page_);
    placeAfterFrame();
}

void PagePlayback::placeAfterFrame() {
    // Song and selection are read inside the callback, so the engine gets the start beat that
    // holds after the frame, not the one at the time of queuing.
    page_.services().frames.afterFrame(this, [this] {
        if (engine_) {
            const Song& song = *page_.song();
            const EditDocument& doc = page_.document();
            engine_->setStartBeat(playbackSelectionOf(song, doc.selection(), doc.currentBar()).startBeat);
        }
        updateTriangle();
        updateCursor();
    });
}

void PagePlayback::scrollTo(QScrollBar* bar, int value) {
    // Clamped before the comparison: a bar resting at its maximum of 500 and asked for 700 starts
    // no animation.
    value = std::clamp(value, bar->minimum(), bar->maximum());
    if (value == bar->value()) return;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    animation->setDuration(kFollowMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    QPointer<QScrollBar> guard(bar);
    connect(animation, &QVariantAnimation::valueChanged, this, [guard](const QVariant& v) {
        // The scroll bar belongs to a view that may close while the animation runs.
        if (guard) guard->setValue(v.toInt());
    });
    // A newer follow of the same bar takes over from one still running.
    for (const QPointer<QVariantAnimation>& a : scrolls_)
        if (a && a->property("bar").value<QScrollBar*>() == bar) a->stop();
    // Marks which scroll bar the animation drives; the search above finds a running one by this
    // property.
    animation->setProperty("bar", QVariant::fromValue(bar));
    scrolls_.removeAll(nullptr);
    scrolls_ << animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PagePlayback::followCursor(bool movingForward, bool lineChanged) {
    // The cursor may have been hidden between queuing and now, and then there is nothing to
    // follow.
    if (followBox_.isEmpty()) return;
    for (QGraphicsView* view : page_.scene()->views()) {
        // Each view has its own zoom and scroll position, so the box is mapped into the pixels of
        // its viewport, the unit the offsets below are added in. A box ending at 900 in a port
        // ending at 700 scrolls down by 200.
        const QRect box = view->mapFromScene(followBox_).boundingRect();
        const QRect port = view->viewport()->rect();
        // Only as far as needed: forward keeps the box's end in view, back its start.
        QScrollBar* vertical = view->verticalScrollBar();
        if (movingForward && box.bottom() > port.bottom()) {
            scrollTo(vertical, vertical->value() + box.bottom() - port.bottom());
        } else if (!movingForward && box.top() < port.top()) {
            scrollTo(vertical, vertical->value() + box.top() - port.top());
        }
        QScrollBar* horizontal = view->horizontalScrollBar();
        // On a new line the cursor jumps back to the left, so the box's start counts there; within
        // a line its right end does.
        if (lineChanged && box.left() < port.left()) {
            scrollTo(horizontal, horizontal->value() + box.left() - port.left());
        } else if (!lineChanged && box.right() > port.right()) {
            scrollTo(horizontal, horizontal->value() + box.right() - port.right());
        }
    }
}

} // namespace cv

#pragma once
// The page while its song plays: a vertical cursor at the playing beat, on an item of its own so
// that a position tick repaints only the cursor, kept in view by scrolling the workspace; and while
// it does not play, a small triangle over the bar where playback will start. Also arms and ends a
// live take at the transitions of playing.

#include "page/page_cursor_geometry.h"
#include "sheet/edit/bar_renumbering.h"
#include "sheet/interaction/playback_follow.h"

#include <QGraphicsItem>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QVariantAnimation;
class QScrollBar;

namespace cv {

class AudioEngine;
class MidiInputController;
class PageContext;

// The playback cursor: a line of width 2 in the accent colour from (x, top) down `height`.
class AudioCursorItem final : public QGraphicsItem {
  public:
    AudioCursorItem();
    // Moves the line; repaints only when something changed.
    void place(double x, double top, double height);
    double x0() const { return x_; }
    double top() const { return top_; }
    double lineHeight() const { return height_; }
    int paintCount() const { return paints_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    double x_ = 0;
    double top_ = 0;
    double height_ = 0;
    int paints_ = 0;
};

// The start triangle: tip down at the bar's top-left corner, in the paper colour with an accent
// outline.
class StartTriangleItem final : public QGraphicsItem {
  public:
    StartTriangleItem();
    void setTip(QPointF tip);
    QPointF tip() const { return tip_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    QPointF tip_;
};

// The start triangle, the cursor and what the follow scrolled to last.
struct PagePlaybackState {
    bool wasPlaying = false;
    std::optional<QPointF> startTriangle; // the tip over the bar playback starts from
    double audioCursorBeat = -1.0;        // -1: the cursor is not shown
    FollowState follow;                   // bar and line -1: nothing followed yet
};

class PagePlayback : public QObject {
    Q_OBJECT
  public:
    static constexpr int kFollowMs = 400;

    explicit PagePlayback(PageContext& page);
    ~PagePlayback() override;

    // The tab's engine and MIDI input while it is the active one; none for a hidden tab.
    void setEngine(AudioEngine* engine, MidiInputController* midi);
    // At every build of the page: the snapshot now; after the frame the start beat handed to the
    // engine, the triangle and the cursor over the new layout.
    void afterBuild();
    // After the frame: the start beat handed to the engine, the triangle and the cursor.
    void placeAfterFrame();

    // The bar playback starts from.
    int startBar() const;
    // The layout beat of the engine's position, with the output's lead taken off.
    double layoutBeat() const;

    const PagePlaybackState& state() const { return state_; }
    // The lines' layout the cursor and the triangle are placed over, as the last build left it.
    const CursorLayoutSnapshot& layoutSnapshot() const { return snapshot_; }
    // A line reported a new layout: the next snapshot takes it again.
    void lineLaidOut(int line) { snapshot_.staleLines.insert(line); }
    PagePlaybackState& state() { return state_; }
    // Bars were inserted or deleted: the followed bar follows its bar.
    void renumberBars(const BarIndexMap& map);

    const AudioCursorItem* cursorItem() const { return cursor_; }
    const StartTriangleItem* triangleItem() const { return triangle_; }
    // The box the follow scrolling keeps in view; empty while the cursor is not shown.
    QRectF followBox() const { return followBox_; }

  signals:
    // Playback started while the MIDI input records: a live take begins.
    void takeStarts();
    // Playback stopped.
    void stopped();

  private:
    void onStateChanged();
    void onPositionChanged();
    void updateCursor();
    void updateTriangle();
    void followCursor(bool movingForward, bool lineChanged);
    void scrollTo(QScrollBar* bar, int value);
    void ensureItems();

    PageContext& page_;
    QPointer<AudioEngine> engine_;
    QPointer<MidiInputController> midi_;
    QList<QMetaObject::Connection> engineListeners_;
    AudioCursorItem* cursor_ = nullptr;     // owned by the scene
    StartTriangleItem* triangle_ = nullptr; // owned by the scene
    QRectF followBox_;
    PagePlaybackState state_;
    CursorLayoutSnapshot snapshot_;
    QList<QPointer<QVariantAnimation>> scrolls_;
};

} // namespace cv

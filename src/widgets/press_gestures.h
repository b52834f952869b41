#pragma once
// What a press on one of the sheet's framed items (free texts, section labels, marker glyphs)
// becomes: a tap, a long-press drag, or a secondary press that opens a menu at the pointer.

#include "platform/timer_source.h"

#include <QPoint>
#include <QPointF>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsSceneMouseEvent;

namespace cv {

// Where a press on a scene item lies in the window of the view it came through (a menu opens there);
// the origin when no view delivered it.
QPoint windowPosOf(const QGraphicsSceneMouseEvent& e);

// A primary press that turns into a drag once the pointer rested long enough: moving farther than
// the slop before then drops the press (neither tap nor drag), a release before then is a tap, and
// once dragging every move reports the step since the last. Points are in whatever coordinates the
// owner tracks the pointer in.
class LongPressDrag {
  public:
    LongPressDrag(std::chrono::milliseconds hold, double slop) : hold_(hold), slop_(slop) {}

    // A primary press at `at`. Once the hold passed, the drag has begun and `started` runs; without
    // timers the press can only become a tap.
    void press(TimerSource* timers, QPointF at, std::function<void()> started);
    // The pointer moved: the step of a running drag since the last, none otherwise.
    std::optional<QPointF> move(QPointF at);
    enum class Release { none, tap, dragEnd };
    // The primary button went up.
    Release release();
    // A double click: the press becomes no tap and no drag (a running drag goes on).
    void forgetPress();
    // The pointer was lost: a running drag ends as well. True when one ran.
    bool cancel();

    bool pressed() const { return pressAt_.has_value(); }
    bool dragging() const { return dragging_; }

  private:
    std::chrono::milliseconds hold_;
    double slop_;
    std::optional<QPointF> pressAt_;
    QPointF lastOffset_;
    bool dragging_ = false;
    std::unique_ptr<PendingTimer> holdTimer_;
};

} // namespace cv

#pragma once
// Makes one mark on the sheet (segno, coda, Fine, a jump, a barline mark...) clickable and
// draggable: a small box around the glyph that shows hover and selection and turns pointer input
// into calls of the host its builder passes in. It changes no song data itself.

#include "model/marker_kind.h"
#include "platform/host_ref.h"
#include "platform/timer_source.h"
#include "widgets/press_gestures.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <memory>

namespace cv {

// What a mark's box calls, with the marker it stands for now.
class MarkerHost {
  public:
    virtual void markerTap(int barIdx, MarkerKind kind) = 0;
    virtual void showMarkerContextMenu(int barIdx, MarkerKind kind, QPoint windowPos) = 0;
    virtual void markerDragStart(int barIdx, MarkerKind kind) = 0;
    virtual void markerDragUpdate(int barIdx, MarkerKind kind, QPointF movement) = 0;
    virtual void markerDragEnd(int barIdx, MarkerKind kind) = 0;
    // Optional: the markers drawn inside a line do without it.
    virtual void markerHoverChanged(int /*barIdx*/, MarkerKind /*kind*/, bool /*hovered*/) {}

  protected:
    ~MarkerHost() = default;
};

// Passes every call on to the host it holds at the moment: marks kept across builds reach the
// host of the newest build.
class MarkerHostRelay final : public MarkerHost {
  public:
    void setTarget(HostRef<MarkerHost> target) { target_ = target; }

    void markerTap(int barIdx, MarkerKind kind) override;
    void showMarkerContextMenu(int barIdx, MarkerKind kind, QPoint windowPos) override;
    void markerDragStart(int barIdx, MarkerKind kind) override;
    void markerDragUpdate(int barIdx, MarkerKind kind, QPointF movement) override;
    void markerDragEnd(int barIdx, MarkerKind kind) override;
    void markerHoverChanged(int barIdx, MarkerKind kind, bool hovered) override;

  private:
    HostRef<MarkerHost> target_;
};

class MarkerHitGlyph : public QWidget {
    Q_OBJECT
  public:
    static constexpr QMargins kInsets{2, 1, 2, 6};
    // A press held this long starts a drag.
    static constexpr std::chrono::milliseconds kLongPress{100};
    // Moving further than this before the long press fires is neither a tap nor a drag.
    static constexpr double kSlop = 18;

    MarkerHitGlyph(int barIdx, MarkerKind kind, bool selected, QWidget* child, HostRef<MarkerHost> host,
                   TimerSource& timers, QWidget* parent = nullptr);
    ~MarkerHitGlyph() override;

    // The glyph rebuilt for another marker: a hovered glyph tells the change.
    void setMarker(int barIdx, MarkerKind kind);
    void setSelected(bool selected);

    int barIdx() const { return barIdx_; }
    MarkerKind kind() const { return kind_; }
    bool hovered() const { return hovered_; }
    bool dragging() const { return gesture_.dragging(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent*) override;

  private:
    // Where the pointer is for measuring a drag: in scene units while the glyph stands in a scene, so
    // a drag follows the pointer 1:1 at any zoom and however the glyph moves meanwhile; else in
    // window coordinates.
    QPointF trackingPoint(const QMouseEvent* e) const;
    // The pointer in the coordinates of the window the glyph is seen in.
    QPoint windowPoint(const QMouseEvent* e) const;
    void dragStarted();
    void dragEnded();
    void setHovered(bool hovered);

    int barIdx_;
    MarkerKind kind_;
    bool selected_;
    HostRef<MarkerHost> host_;
    TimerSource& timers_;
    bool hovered_ = false;
    LongPressDrag gesture_{kLongPress, kSlop}; // in tracking points
};

} // namespace cv

#pragma once
// Whole bars selected on the page: the rubber band dragged over the sheet (bars it touches, or the
// repeat barlines a narrow band grabs), the drag that starts on a bar and sweeps a bar range, clicks
// with Command and Shift held (bar-click mode), and the keyboard bar marking ("<", ">", "≤", "≥").
// A band or range drag that selected bars opens the bar menu where the pointer was let go.

#include "sheet/edit/bar_renumbering.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

namespace cv {

class PageSelection;
class PageContext;
class RubberbandItem;

// The drags and markings of whole bars in progress.
struct BarSelectState {
    // The rubber band over the sheet, with the selection it started from.
    std::optional<QPointF> rubberbandOrigin;
    std::optional<QPointF> rubberbandCurrent;
    std::optional<QList<int>> rubberbandBaseBars;
    std::optional<QList<int>> rubberbandBaseRepeatBars;
    // The drag that started on a bar.
    bool barDragSelecting = false;
    std::optional<int> barDragAnchorBar;
    std::optional<int> barDragCurrentBar;
    std::optional<QPointF> lastDragGlobalPosition;
    // Bar-click mode and the keyboard bar marking.
    std::optional<int> lastClickedBar;
    std::optional<int> barMarkAnchor;
    std::optional<int> barMarkHead;
};

class PageBarSelect : public QObject {
    Q_OBJECT
  public:
    PageBarSelect(PageContext& page, PageSelection& selection);
    ~PageBarSelect() override;

    // One markable bar back (-1) or forward (+1), extending the marking or moving it; the head bar
    // is scrolled into view.
    void startBarMarkMove(int direction, bool extend = false);

    // A drag over the sheet, in page coordinates, with the pointer's screen position.
    void bandStart(QPointF page, QPoint global);
    void bandUpdate(QPointF page, QPoint global);
    void bandEnd();
    void bandCancel();
    bool dragging() const;
    // The band rectangle while one is drawn.
    std::optional<QRectF> bandRect() const;

    // Applies a band: true when it selected bars, false when it grabbed repeat barlines.
    bool applyBand(const QRectF& band);
    QList<int> barsInRect(const QRectF& band) const;
    std::optional<QList<int>> repeatGrabForRect(const QRectF& band) const;

    // Bar-click mode: a click selects the bar, or the range from the bar clicked last.
    void barClick(QPointF page);

    // Opens the bar menu for a bar at a screen position (installed by the page's menus).
    std::function<void(int bar, QPoint global)> openBarMenu;

    const BarSelectState& state() const { return state_; }
    BarSelectState& state() { return state_; }
    // Bars were inserted or deleted: the drag, the clicked bar and the marking follow their bars.
    void renumberBars(const BarIndexMap& map);

  private:
    bool noteEditMode() const;
    bool chordResizing() const;
    void clearVoltaAndBarlineForDrag(QPointF page);
    void setBars(QList<int> bars);
    void showBand();
    void openMenuAfterDrag();
    PageContext& page_;
    PageSelection& selection_;
    QPointer<RubberbandItem> bandItem_; // owned by the page's scene
    BarSelectState state_;
};

} // namespace cv

/*
 * Turns marking keys, drags and clicks into a bar selection in the document. A drag goes through
 * bandStart, any number of bandUpdate calls, then bandEnd or bandCancel. Where it starts decides
 * its kind: on a bar it selects a range from that bar, elsewhere it pulls up a rubber band that
 * takes the bars it touches or a group of repeat bars. Both kinds keep their progress in state_,
 * and the last pointer position stored there is where the bar menu opens afterwards.
 */
#include "page/page_bar_select.h"

#include "buses/frame_scheduler.h"
#include "buses/tool_mode_controllers.h"
#include "model/song_geometry.h"
#include "page/page_context.h"
#include "page/page_geometry.h"
#include "page/page_selection.h"
#include "sheet/interaction/bar_band.h"
#include "sheet/interaction/bar_marking_keys.h"
#include "sheet/interaction/selection_rules.h"
#include "theme/cv_colors.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <algorithm>

namespace cv {

namespace {

constexpr double kMinBand = 2.0; // a band thinner than this in either direction selects nothing
constexpr double kBandZ = 900;   // over the lines and marks, under the tool layers

} // namespace

// The band's box: the accent at 12 % bordered with the accent, never taking the pointer.
class RubberbandItem : public QGraphicsObject {
  public:
    RubberbandItem() {
        setZValue(kBandZ);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void setRect(const QRectF& r) {
        // Has to come before rect_ changes, so that the scene still sees the old bounds and can
        // repaint and re-index the area the band leaves.
        prepareGeometryChange();
        rect_ = r;
    }
    // The border is drawn centred on the edge of rect_, half of it outside. The extra unit on each
    // side covers that and its smoothing.
    QRectF boundingRect() const override { return rect_.adjusted(-1, -1, 1, 1); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        QColor fill = CvColors::accent();
        fill.setAlphaF(0.12f);
        p->setBrush(fill);
        p->setPen(QPen(CvColors::accent(), 1.0));
        p->drawRect(rect_);
    }

  private:
    QRectF rect_;
};

PageBarSelect::PageBarSelect(PageContext& page, PageSelection& selection)
    : QObject(&page), page_(page), selection_(selection) {}

PageBarSelect::~PageBarSelect() = default;

bool PageBarSelect::noteEditMode() const {
    const NoteEditModeController* m = page_.inputs().noteEditMode;
    return m && m->active();
}

bool PageBarSelect::chordResizing() const {
    return page_.resizeDrag().active;
}

// Works out the next marking from the selected bars and the stored anchor and head. When there is
// no step to take, selection and state stay as they are.
void PageBarSelect::startBarMarkMove(int direction, bool extend) {
    BarSelectState& st = state_;
    EditDocument& doc = page_.document();
    const Song& song = *page_.song();
    const std::optional<BarMarking> marking =
        barMarkStep(song,
                    BarMarkInputs{.selectedBars = doc.selection().bars,
                                  .anchor = st.barMarkAnchor,
                                  .head = st.barMarkHead,
                                  .currentBar = currentBarOf(doc.selection(), doc.currentBar(), song)},
                    direction, extend);
    if (!marking) return;
    Selection& sel = doc.selection();
    SelectionEffects effects = clearForBarMarking(sel, noteEditMode());
    QList<int> bars(marking->marked.begin(), marking->marked.end());
    // The marked bars are put in ascending order, so 4, 2, 3 is stored as 2, 3, 4.
    std::sort(bars.begin(), bars.end());
    sel.bars = bars;
    sel.note.reset();
    sel.repeatBars.clear();
    doc.setCurrentBar(marking->cursor);
    // Head and anchor are kept for the next key press, which continues the marking from them.
    st.barMarkHead = marking->cursor;
    st.barMarkAnchor = marking->anchor;
    effects.changed = true;
    effects.publishChords = true;
    effects.focusSheet = true;
    // Applied once the selection, current bar and marking ends are all set, so whatever reacts to
    // the effects finds them in agreement.
    selection_.apply(effects);
    page_.revealBar(marking->cursor);
}

// Drags -----------------------------------------------------------------------------------------

bool PageBarSelect::dragging() const {
    const BarSelectState& st = state_;
    return st.barDragSelecting || st.rubberbandOrigin.has_value();
}

std::optional<QRectF> PageBarSelect::bandRect() const {
    const BarSelectState& st = state_;
    if (!st.rubberbandOrigin || !st.rubberbandCurrent) return std::nullopt;
    // Normalizing allows a drag in any direction: from (100, 80) to (40, 20) gives a box at (40,
    // 20) that is 60 wide and 60 high.
    return QRectF(*st.rubberbandOrigin, *st.rubberbandCurrent).normalized();
}

void PageBarSelect::clearVoltaAndBarlineForDrag(QPointF p) {
    Selection& sel = page_.document().selection();
    sel.volta.reset();
    // A press on the end of a bar with a special barline keeps that barline selected.
    const PageGeometry g = page_.geometry();
    bool keepBarline = false;
    if (const std::optional<int> bar = g.barIdxAt(p)) {
        const Song& song = *page_.song();
        // A press away from the right edge, or on a normal barline, lets the selected barline go.
        keepBarline = g.isOnRightEdge(*bar, p) && song.bars[*bar]->endBarline != Barline::normal;
    }
    if (!keepBarline) sel.barline.reset();
}

void PageBarSelect::bandStart(QPointF p, QPoint global) {
    // No band starts while a chord is being resized, since both follow the same pointer, or before
    // there are lines laid out.
    if (chordResizing() || page_.lineLayouts().isEmpty()) return;
    BarSelectState& st = state_;
    st.lastDragGlobalPosition = QPointF(global);
    clearVoltaAndBarlineForDrag(p);
    Selection& sel = page_.document().selection();
    if (const std::optional<int> bar = page_.geometry().barIdxAt(p)) {
        st.barDragSelecting = true;
        st.barDragAnchorBar = bar;
        st.barDragCurrentBar = bar;
        sel.chords.clear();
        sel.anchor.reset();
        sel.bars = {*bar};
    } else {
        st.rubberbandOrigin = p;
        st.rubberbandCurrent = p;
        // Saved so that bandCancel can put the earlier selection back. A drag begun on a bar saves
        // no base, so cancelling it leaves the bars it has selected so far.
        st.rubberbandBaseBars = sel.bars;
        st.rubberbandBaseRepeatBars = sel.repeatBars;
    }
    emit page_.document().selectionChanged();
    showBand();
}

void PageBarSelect::bandUpdate(QPointF p, QPoint global) {
    if (chordResizing() || page_.lineLayouts().isEmpty()) return;
    BarSelectState& st = state_;
    st.lastDragGlobalPosition = QPointF(global);
    if (st.barDragSelecting && st.barDragAnchorBar) {
        const int last = static_cast<int>(page_.song()->bars.size()) - 1;
        // A pointer outside the bars counts as being on the last one: in a song of 8 bars, a drag
        // from bar index 2 into empty space selects 2 to 7.
        st.barDragCurrentBar = page_.geometry().barIdxAt(p).value_or(last);
        setBars(barRange(*st.barDragAnchorBar, *st.barDragCurrentBar));
        return;
    }
    if (!st.rubberbandOrigin) return;
    st.rubberbandCurrent = p;
    // The band is certain to exist here: the origin was tested above and the current point has
    // just been set.
    const QRectF r = *bandRect();
    if (r.width() >= kMinBand && r.height() >= kMinBand) applyBand(r);
    showBand();
}

void PageBarSelect::setBars(QList<int> bars) {
    Selection& sel = page_.document().selection();
    // Pointer moves within the same bar give the same list, and returning here spares the
    // listeners a signal for each of them.
    if (sel.bars == bars) return;
    sel.bars = std::move(bars);
    emit page_.document().selectionChanged();
}

void PageBarSelect::bandEnd() {
    BarSelectState& st = state_;
    if (st.barDragSelecting) {
        st.barDragSelecting = false;
        st.barDragAnchorBar.reset();
        st.barDragCurrentBar.reset();
        openMenuAfterDrag();
        return;
    }
    // The rectangle is taken before the resets, because bandRect reads the two points that are
    // cleared next.
    const std::optional<QRectF> r = bandRect();
    st.rubberbandOrigin.reset();
    st.rubberbandCurrent.reset();
    st.rubberbandBaseBars.reset();
    st.rubberbandBaseRepeatBars.reset();
    showBand();
    emit page_.document().selectionChanged();
    // The band is applied a last time with the drag state already cleared, so dragging() is false
    // while the effects run. The menu opens only when bars were selected, not after a grab of
    // repeat bars.
    if (r && r->width() >= kMinBand && r->height() >= kMinBand && applyBand(*r)) openMenuAfterDrag();
}

void PageBarSelect::bandCancel() {
    BarSelectState& st = state_;
    // Without a position openMenuAfterDrag does nothing, so a cancelled drag leaves no place for a
    // menu behind.
    st.lastDragGlobalPosition.reset();
    st.barDragSelecting = false;
    st.barDragAnchorBar.reset();
    st.barDragCurrentBar.reset();
    st.rubberbandOrigin.reset();
    st.rubberbandCurrent.reset();
    if (st.rubberbandBaseBars) {
        Selection& sel = page_.document().selection();
        sel.bars = *st.rubberbandBaseBars;
        sel.repeatBars = st.rubberbandBaseRepeatBars.value_or(QList<int>());
    }
    st.rubberbandBaseBars.reset();
    st.rubberbandBaseRepeatBars.reset();
    showBand();
    emit page_.document().selectionChanged();
}

void PageBarSelect::openMenuAfterDrag() {
    const BarSelectState& st = state_;
    const Selection& sel = page_.document().selection();
    if (sel.bars.isEmpty() || !st.lastDragGlobalPosition || !openBarMenu) return;
    // The list was found non-empty above, so there is a minimum to read. For bars 5, 3 and 4 the
    // menu opens for bar 3.
    const int lowest = *std::min_element(sel.bars.begin(), sel.bars.end());
    const QPoint at = st.lastDragGlobalPosition->toPoint();
    QPointer<PageBarSelect> self(this);
    // The menu waits for the next frame. Bar and position are captured by value, and both the
    // object and its callback are tested again, as either may be gone by then.
    page_.frames().afterFrame(this, [self, lowest, at] {
        if (self && self->openBarMenu) self->openBarMenu(lowest, at);
    });
}

// Returns true when the band selected bars and false when it took repeat bars, which are tried
// first. A repeat grab is always reported as a change, while the bar list is replaced only if it
// differs.
bool PageBarSelect::applyBand(const QRectF& band) {
    Selection& sel = page_.document().selection();
    if (const std::optional<QList<int>> grab = repeatGrabForRect(band)) {
        SelectionEffects e = clearForRubberband(sel, true);
        sel.repeatBars = *grab;
        e.changed = true;
        selection_.apply(e);
        return false;
    }
    SelectionEffects e = clearForRubberband(sel, false);
    const QList<int> bars = barsInRect(band);
    if (sel.bars != bars) {
        sel.bars = bars;
        e.changed = true;
    }
    selection_.apply(e);
    return true;
}

QList<int> PageBarSelect::barsInRect(const QRectF& band) const {
    const PageGeometry g = page_.geometry();
    QList<QRectF> rects;
    const int n = static_cast<int>(page_.song()->bars.size());
    rects.reserve(n);
    for (int b = 0; b < n; ++b)
        rects << g.barRectForIdx(b);
    return barsTouchingBand(rects, band);
}

std::optional<QList<int>> PageBarSelect::repeatGrabForRect(const QRectF& band) const {
    const PageGeometry g = page_.geometry();
    const Song& song = *page_.song();
    const double centre = band.center().y();
    const int lines = lineCount(song);
    for (int line = 0; line < lines; ++line) {
        const double top = g.lineBarRowTop(line);
        // The band belongs to the line that holds its vertical centre, even if it reaches over
        // others. The top edge counts and the bottom does not: a row from 120 to 160 takes a
        // centre of 120 but not 160.
        if (centre < top || centre >= top + g.lineBarHeight(line)) continue;
        const int count = g.lineBarCount(line);
        if (count <= 0) return std::nullopt;
        BandLine bl;
        bl.firstBar = g.lineFirstBar(line);
        const QRectF first = g.barRectForIdx(bl.firstBar);
        bl.gridStart = first.left();
        const auto layout = page_.lineLayouts().constFind(line);
        // Falls back to equal shares when the line has no layout or no positive width: a grid 800
        // wide with 4 bars gives 200 each.
        bl.barWidth = layout != page_.lineLayouts().cend() && layout->barWidth > 0 ? layout->barWidth
                                                                                   : g.gridWidth() / count;
        for (int j = 0; j < count; ++j)
            bl.barRightXs << g.barRectForIdx(bl.firstBar + j).right();
        return repeatGrabForBand(song, bl, band.left(), band.right());
    }
    return std::nullopt;
}

void PageBarSelect::showBand() {
    const std::optional<QRectF> r = bandRect();
    if (!r) {
        if (bandItem_) bandItem_->hide();
        return;
    }
    if (!bandItem_) {
        // Created for the first band and then only hidden and shown again. Adding it to the scene
        // gives the scene ownership.
        bandItem_ = new RubberbandItem();
        page_.scene()->addItem(bandItem_);
    }
    bandItem_->setRect(*r);
    bandItem_->show();
}

// Bar-click mode ----------------------------------------------------------------------------------

void PageBarSelect::barClick(QPointF p) {
    const std::optional<int> bar = page_.geometry().barIdxAt(p);
    if (!bar) return;
    BarSelectState& st = state_;
    Selection& sel = page_.document().selection();
    // Worked out from the selected bars as they are before the clearing below. The cv:: prefix
    // reaches the free function that this method's own name hides.
    const BarClickResult r = cv::barClick(sel.bars, st.lastClickedBar, *bar);
    const bool noteEdit = noteEditMode();
    SelectionEffects e = setSelectedVolta(sel, nullptr, noteEdit);
    // The effects of the separate clearing steps are merged, so the selection is applied once for
    // the whole click.
    e |= setSelectedBarline(sel, std::nullopt, noteEdit);
    e |= clearNoteSelectionForChordPath(sel, noteEdit);
    sel.chords.clear();
    sel.anchor.reset();
    sel.repeatBars.clear();
    sel.bars = r.bars;
    st.lastClickedBar = r.lastClicked;
    e.changed = true;
    e.publishChords = true;
    selection_.apply(e);
}

void PageBarSelect::renumberBars(const BarIndexMap& map) {
    // The band's two points are left alone, being places in the scene and not bar numbers. Only
    // the references to bars have to follow the map, so a drag that is running keeps its bars.
    BarSelectState& st = state_;
    st.barDragAnchorBar = renumberedBar(st.barDragAnchorBar, map);
    st.barDragCurrentBar = renumberedBar(st.barDragCurrentBar, map);
    if (st.rubberbandBaseBars) st.rubberbandBaseBars = renumberedBars(*st.rubberbandBaseBars, map);
    if (st.rubberbandBaseRepeatBars)
        st.rubberbandBaseRepeatBars = renumberedBars(*st.rubberbandBaseRepeatBars, map);
    st.lastClickedBar = renumberedBar(st.lastClickedBar, map);
    st.barMarkAnchor = renumberedBar(st.barMarkAnchor, map);
    st.barMarkHead = renumberedBar(st.barMarkHead, map);
}

} // namespace cv

/*
 * Draws the cells of a bar's chord row (chord blocks, the continuations of chords from another bar
 * and empty slots) and turns the pointer's work on the last two into calls to the bar item or the
 * page. The shared setCell stores segment, row, size and scale; the chord block and the
 * continuation extend it and read their selection again, and painting works from what is stored. A
 * drag adds up in the cell, and a resize is framed by a begin and a finish call that the bar
 * relies on. Answers to these calls can delete the cell, so work that runs later holds guarded
 * pointers, copied values or the shared callbacks.
 */
#include "page/chord_cells.h"

#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "model/chord_syntax.h"
#include "page/bar_view.h"
#include "page/chord_menu_popup.h"
#include "page/chord_text.h"
#include "page/selection_model.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/text_measure.h"
#include "theme/cv_colors.h"
#include "theme/picture_cache.h"
#include "widgets/small_controls.h"

#include <QCoreApplication>

#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace cv {

// Gives the gradient in the coordinates of the box and not of the path being filled, so the
// colours run over the full box even where the outline is inset. A relative gradient from (0, 0)
// to (0, 1) on a box with top 10 and height 20 becomes one from y = 10 to y = 30. Other gradients
// are returned as they are, and without a gradient the box gets no fill.
QBrush chordBoxBrush(const BarView& bar, const QRectF& box) {
    const auto gradient = CvColors::sheetChordGradient(bar.settings(), bar.print());
    if (!gradient) return Qt::NoBrush;
    QLinearGradient g = *gradient;
    if (g.coordinateMode() == QGradient::ObjectMode || g.coordinateMode() == QGradient::ObjectBoundingMode) {
        // Map the relative gradient onto the box.
        QLinearGradient mapped(
            box.left() + g.start().x() * box.width(), box.top() + g.start().y() * box.height(),
            box.left() + g.finalStop().x() * box.width(), box.top() + g.finalStop().y() * box.height());
        mapped.setStops(g.stops());
        return mapped;
    }
    return g;
}

// Runs clockwise from the end of the top left corner. Qt counts arc angles counterclockwise, hence
// the sweep of -90 at each corner. With the right side at 100, the top at 0 and tr = 6, the arc's
// square is 12 wide from x = 88, and the path goes from (94, 0) to (100, 6). A radius of 0 skips
// the arc and leaves a square corner.
QPainterPath roundedBox(const QRectF& r, double tl, double tr, double br, double bl) {
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

// Strokes the whole outline once and hides the unwanted sides by clipping, so the corners between
// drawn sides stay joined. A side may be left out only if its corners have radius 0.
void paintBoxSides(QPainter& p, const QPainterPath& outline, const QRectF& r, bool left, bool top, bool right,
                   bool bottom, const QColor& color, double width) {
    if (width <= 0 || color.alpha() == 0) return;
    p.save();
    // A left-out side has square corners, so cutting a strip along it removes exactly that side.
    QRectF keep = r.adjusted(-width, -width, width, width);
    // The kept area starts one pen width larger than the box, so that drawn sides are not trimmed.
    // A missing side pulls its border inwards by half a pen and a little more: with left at 0 and
    // width 1 the clip begins at 0.51.
    if (!left) keep.setLeft(r.left() + width / 2 + 0.01);
    if (!right) keep.setRight(r.right() - width / 2 - 0.01);
    if (!top) keep.setTop(r.top() + width / 2 + 0.01);
    if (!bottom) keep.setBottom(r.bottom() - width / 2 - 0.01);
    // Intersecting keeps a clip the caller has already set.
    p.setClipRect(keep, Qt::IntersectClip);
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();
}

namespace {

// A soft halo of `spread` pixels around a box.
void paintSpreadShadow(QPainter& p, const QPainterPath& outline, const QColor& color, double spread) {
    p.save();
    // The pen is centred on the outline, so half of it falls outside: a spread of 2 needs a pen of
    // 4. The inner half is covered by the box's fill, which has to be painted afterwards.
    p.setPen(QPen(color, 2 * spread));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();
}

// Runs `work` after the frame even when the bar item goes meanwhile.
void afterFrameAnyway(BarView* bar, std::function<void()> work) {
    // Goes to the page's scheduler directly and not through the bar item, because the callers are
    // destructors and the bar may be next to go.
    if (bar && bar->scopes().frames) {
        bar->scopes().frames->afterFrame(bar->scopes().frames, std::move(work));
    } else {
        // The application serves as context, so the work is not dropped together with an item.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
    }
}

} // namespace

void ChordCellItem::setCell(const BarSegment& segment, const ChordsRowInput& row, QSizeF size,
                            double pxPerBeat) {
    // Must come before size_ changes, since boundingRect is derived from it and the scene needs
    // the old area to keep its index and repaints right.
    if (size != size_) prepareGeometryChange();
    segment_ = segment;
    row_ = row;
    size_ = size;
    pxPerBeat_ = pxPerBeat;
    update();
}

// ---- chord block ----

ChordBlockItem::ChordBlockItem(BarView* bar, QGraphicsItem* parent) : ChordCellItem(bar, parent) {
    setAcceptHoverEvents(true);
    setFlag(ItemIsFocusable);
    setCursor(Qt::PointingHandCursor);
    // The registration waits for a frame because the segment, and with it the chord's index, is
    // set by setCell after construction.
    QPointer<ChordBlockItem> self(this);
    bar_->afterFrame([self] {
        if (!self) return;
        self->registered_ = true;
        // Kept apart from the segment's index, which a later setCell may change; the destructor
        // has to sign off under the index used here.
        self->registeredIndex_ = self->segment_.chordIndex;
        self->bar_->callbacks().registerChord(self->registeredIndex_, self);
    });
}

ChordBlockItem::~ChordBlockItem() {
    // The bar and the page leave a running resize and the chord field's editing even when the block
    // goes in the middle of them.
    const bool resizing = resizingLeft_ || resizingRight_;
    if (resizing || editing_) {
        // The work runs after this object is gone, so it takes copies of the values and never
        // touches the block. The bar is held by a guarded pointer; if it has gone too, the page is
        // told directly through the shared callbacks.
        QPointer<BarView> bar(bar_);
        const std::shared_ptr<const BarCallbacks> page = bar_->sharedCallbacks();
        const int chord = segment_.chordIndex;
        const bool editing = editing_;
        afterFrameAnyway(bar_, [bar, page, resizing, editing, chord] {
            if (resizing) {
                if (bar) {
                    bar->onResizeFinish();
                } else {
                    page->chordResizing(false);
                }
            }
            if (editing) {
                if (bar) {
                    // The null stands in place of the block, which no longer exists at this point.
                    bar->onChordEditingChanged(chord, false, nullptr);
                } else {
                    page->chordEditingChanged(chord, false);
                }
            }
        });
    }
    // A block deleted before its first frame has never registered and has nothing to withdraw.
    if (registered_) bar_->callbacks().unregisterChord(registeredIndex_, this);
    flashTimer_.reset();
    // Deleting the proxy can make the line edit lose its focus, and the filter must not be called
    // on a block that is half destroyed.
    if (edit_) edit_->removeEventFilter(this);
    // Takes the line edit along. Without an open field the pointer is null and nothing happens.
    delete proxy_;
}

void ChordBlockItem::setCell(const BarSegment& segment, const ChordsRowInput& row, QSizeF size,
                             double pxPerBeat) {
    // Read before the base class replaces row_, as the change from on to off is visible only now.
    const bool cutWasOn = row_.cutMode;
    ChordCellItem::setCell(segment, row, size, pxPerBeat);
    // Forgets the last pointer position, so the line does not reappear at an old place when the
    // scissors are taken up again.
    if (cutWasOn && !row.cutMode) cutHoverX_.reset();
    // An open field follows the new size. The sums are those of openEditor and have to stay the
    // same, or the field would jump at the first refresh.
    if (proxy_) {
        const bool print = bar_->print();
        const double top = print ? chordTextZoneHeight(true) - 20 : (size.height() - 20) / 2;
        proxy_->setGeometry(QRectF(6, top, std::max(20.0, size.width() - 10), 20));
    }
    // Comes last, because the selection is looked up by bar and index and both may just have
    // changed.
    readSelection();
}

void ChordBlockItem::setNameRoom(double room) {
    if (room == nameRoom_) return;
    nameRoom_ = room;
    // The room limits the name's size in print only, so the screen needs no repaint.
    if (bar_->print()) update();
}

void ChordBlockItem::setPlace(const ChordBlockPlace& place) {
    place_ = place;
    // Only the first placement can open the field. Later calls update the place, and a chord that
    // is emptied afterwards does not start editing by itself.
    if (!placed_) {
        placed_ = true;
        // A block without text opens in edit mode.
        if (place.startsEditing) {
            // Does not go through startEdit: the page already awaits the field, because the empty
            // slot announced it when it asked for the block, and the report of the editing waits
            // for the next frame.
            editing_ = true;
            openEditor();
            QPointer<ChordBlockItem> self(this);
            bar_->afterFrame([self] {
                if (!self || !self->editing_) return;
                self->focusEditor();
                self->reportEditing(true);
                // The report goes out to the bar and may cost the block its life, hence the second
                // check.
                if (self) self->fieldOpened();
            });
        }
    }
    update();
}

// Must cover whatever paint draws: a cell of 100 by 40 claims the area from (-80, -24) to (180,
// 44). A badge outside it would leave traces when it moves.
QRectF ChordBlockItem::boundingRect() const {
    // Badges float above the block and beside its edges; the shadow spreads around it.
    return QRectF(QPointF(), size_).adjusted(-80, -24, 80, 4);
}

// Without this the hit area would follow boundingRect, and the block would catch clicks up to 80
// pixels inside its neighbours.
QPainterPath ChordBlockItem::shape() const {
    QPainterPath p;
    p.addRect(QRectF(QPointF(), size_));
    return p;
}

namespace {

// A white bold label on the accent colour, as the drag badges show.
void paintBadge(QPainter& p, const QString& text, QPointF topLeft, std::optional<double> width = {}) {
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    const QFontMetricsF m(f);
    const double w = width.value_or(m.horizontalAdvance(text) + 12);
    const QRectF r(topLeft, QSizeF(w, m.height() + 4));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(CvColors::accent());
    p.drawRoundedRect(r, 4, 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

// The left badge needs its width before it is painted, as it ends 6 left of the block: a badge of
// 30 starts at -36. Size, weight and the 12 of padding have to match paintBadge.
double badgeWidth(const QString& text) {
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    return QFontMetricsF(f).horizontalAdvance(text) + 12;
}

} // namespace

// Keeps the converted name between repaints. The notation is part of the key, so a change of that
// setting is noticed at the next paint without any signal.
QString ChordBlockItem::displayName() const {
    const QString& chord = segment_.chord.chord;
    const ChordNotation notation = ChordSyntax::notation();
    if (!shownName_ || shownName_->chord != chord || shownName_->notation != notation)
        shownName_ = ShownName{chord, notation, ChordSyntax::toDisplay(chord, notation, true)};
    return shownName_->shown;
}

void ChordBlockItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool print = bar_->print();
    const ChordBar& c = segment_.chord;
    const double zoneH = chordNameZoneHeight(print);
    // On screen the strip fills the cell and the name lies inside it; in print the name stands above.
    const QRectF box = print ? QRectF(0, chordTextZoneHeight(true), size_.width(), chordBalkenHeight(true))
                             : QRectF(QPointF(), size_);
    const bool highlighted = isHoverHighlighted();
    // A side that runs on into another cell has no rounding and no border, so the two boxes meet
    // without a gap.
    const double l = place_.openLeft ? 0 : 6;
    const double r = place_.openRight ? 0 : 6;
    if (!print) {
        QBrush fill = chordBoxBrush(*bar_, box);
        QColor border = selected_ || highlighted ? CvColors::accent() : CvColors::sheetChordBorder();
        // The order decides: a rejection covers the editing colours, and either one hides the ring
        // and the halo of a selection.
        if (errorFlash_) {
            fill = CvColors::dangerLight();
            border = CvColors::danger();
        } else if (editing_) {
            fill = QColor::fromRgba(0xFFEEF2FF);
            border = QColor::fromRgba(0xFF5680C0);
        }
        const bool accentRing = !errorFlash_ && !editing_ && (selected_ || highlighted);
        const bool shadow = selected_ && !errorFlash_ && !editing_;
        const QColor ring = CvColors::accent();
        const QColor halo = CvColors::accentLight();
        const auto paintBox = [&](QPainter& q) {
            // The inset of half a pixel puts the one-pixel border on whole pixels.
            const QPainterPath outline = roundedBox(box.adjusted(0.5, 0.5, -0.5, -0.5), l, r, r, l);
            // Painted first, so that the fill covers the inner half of the halo.
            if (shadow) paintSpreadShadow(q, outline, halo, 2);
            q.fillPath(outline, fill);
            paintBoxSides(q, outline, box, !place_.openLeft, true, !place_.openRight, true, border, 1);
            if (accentRing)
                paintBoxSides(q, outline, box, !place_.openLeft, true, !place_.openRight, true, ring, 1.5);
        };
        // A page's boxes are of a few looks: each is filled and stroked once per zoom and place.
        PictureLook look;
        // The ring and halo colours only where they are drawn: a scheme transition changes them at
        // every frame, and a box without them keeps its picture.
        look << box << l << r << place_.openLeft << place_.openRight << fill << border.rgba() << accentRing
             << (accentRing ? ring.rgba() : 0u) << shadow << (shadow ? halo.rgba() : 0u);
        // The margin of 3 leaves room for the halo. When no kept picture can be used, the box is
        // painted directly.
        if (!paintKeptPicture(p, box.adjusted(-3, -3, 3, 3), look.view(), paintBox)) paintBox(p);
        // The edge handles: stronger while their drag runs, faint under the pointer.
        const auto handle = [&](bool leftSide, bool running, bool hover) {
            QColor col = CvColors::accent();
            col.setAlphaF(running ? 0.55 : hover ? 0.25 : 0.0);
            if (col.alpha() == 0) return;
            const QRectF h = leftSide ? QRectF(box.left(), box.top(), 8, box.height())
                                      : QRectF(box.right() - 8, box.top(), 8, box.height());
            p.fillPath(leftSide ? roundedBox(h, l, 0, 0, l) : roundedBox(h, 0, r, r, 0), col);
        };
        // The scissors take every left press on the block, so no edge offers a drag meanwhile.
        if (!row_.cutMode) {
            handle(true, resizingLeft_, leftHandleHovered_);
            handle(false, resizingRight_, rightHandleHovered_);
        }
    }
    // The name, unless the field stands in its place: hidden-in-print chords vanish in print unless
    // the pointer is over them.
    if (!editing_) {
        const bool noChord = c.isNoChord();
        ChordTextStyle style{.print = print,
                             .look = bar_->printLook(),
                             .screenSize = noChord ? 15.0 : 18.0,
                             .printSize = noChord ? 28.6 : 33.8,
                             .strikeThrough = !print && c.hideInPrintMode};
        QString text = displayName();
        if (c.chord == ChordSyntax::productToken) {
            style.color = CvColors::accent().rgba();
        } else if (print && c.hideInPrintMode) {
            style.color = withAlpha(kInk, 0.3);
            // The name comes back in a faint ink while the pointer is over the block, so a hidden
            // chord can still be found.
            if (!hovered_) text.clear();
        } else if (print || !c.hideInPrintMode) {
            style.color = noChord ? 0xFF999999 : chordTextColor(print, false);
        } else {
            style.color = chordTextColor(false, true);
        }
        // Comes after the text is settled, because the size is made to fit that very text into the
        // room set by setNameRoom.
        if (print) style.printSize = chordNameSizeWithin(text, style, nameRoom_);
        const QRectF zone(0, 0, size_.width(), zoneH);
        p.save();
        // On screen a long name is cut at the cell; in print it may run on to the right.
        if (!print) p.setClipRect(zone);
        paintDisplayList(p, chordNameInZone(text, style, zone, print ? 4 : 6));
        p.restore();
    }
    // Rhythm slashes over the block, unless the staff draws them.
    if (row_.slashesOn && !row_.slashesInStaff)
        paintDisplayList(p, chordSlashItems(c.lengthBeats, print, box, qtRunMeasure()));
    if (print) return;
    // The badges of a running edge drag, and the scissors' line with the length of the first part.
    const QString badge = badgeText();
    if (resizingRight_) paintBadge(p, badge, QPointF(box.right() + 6, box.top() - 20));
    // Ends 6 before the block's left side, as the right badge starts 6 after its right side.
    if (resizingLeft_) paintBadge(p, badge, QPointF(box.left() - 6 - badgeWidth(badge), box.top() - 20));
    if (const auto beat = cutBeat()) {
        // The beat is turned back into a position, so the line stands where the cut will fall on
        // the grid and not under the pointer.
        if (const auto x = cutXForBeat(beat, size_.width(), c.startBeat, segment_.visibleLength)) {
            p.save();
            p.setPen(QPen(CvColors::accent(), 1.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(*x, box.top()), QPointF(*x, box.bottom()));
            p.restore();
            paintBadge(p, badge, QPointF(*x - 18, box.top() - 20));
        }
    }
}

// ---- continuation block ----

ContinuationBlockItem::ContinuationBlockItem(BarView* bar, QGraphicsItem* parent)
    : ChordCellItem(bar, parent) {
    setCursor(Qt::PointingHandCursor);
}

ContinuationBlockItem::~ContinuationBlockItem() {
    // Without a running resize there is no begin call waiting for its finish.
    if (!resizing_) return;
    // The bar and the page must leave the resize even when the block goes in the middle of it.
    QPointer<BarView> bar(bar_);
    // Taken now, while the bar is still there; the lambda uses it when the bar has gone by the
    // time it runs.
    const std::shared_ptr<const BarCallbacks> page = bar_->sharedCallbacks();
    afterFrameAnyway(bar_, [bar, page] {
        if (bar) {
            bar->onResizeFinish();
        } else {
            page->chordResizing(false);
        }
    });
}

void ContinuationBlockItem::setCell(const BarSegment& segment, const ChordsRowInput& row, QSizeF size,
                                    double pxPerBeat) {
    ChordCellItem::setCell(segment, row, size, pxPerBeat);
    // The end handle exists only in the bar where the chord ends, so other stretches need no
    // hover.
    setAcceptHoverEvents(segment.endsInBar);
    readSelection();
}

void ContinuationBlockItem::readSelection() {
    QPointer<ContinuationBlockItem> self(this);
    // Looked up under the bar the chord starts in, so this block lights up together with the chord
    // it continues.
    const bool now = SelectionModel::isSelected(bar_->scopes().selection, this, segment_.sourceBar,
                                                segment_.chordIndex, [self] {
                                                    if (self) self->readSelection();
                                                });
    // An unchanged answer ends here, which saves a repaint at every refresh of the row.
    if (now == selected_) return;
    selected_ = now;
    update();
}

void ContinuationBlockItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    hovered_ = true;
    setCursor(Qt::SizeHorCursor);
    update();
}

void ContinuationBlockItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hovered_ = false;
    setCursor(Qt::PointingHandCursor);
    update();
}

void ContinuationBlockItem::tap(bool shift) {
    // Selects the chord itself, by its own bar and index; a continuation is never selected on its
    // own.
    bar_->callbacks().selectionRequestAt(segment_.sourceBar, segment_.chordIndex,
                                         shift ? SelectionMode::extend : SelectionMode::single);
}

void ContinuationBlockItem::dragStart() {
    resizing_ = true;
    dragDx_ = 0;
    // This is the length of the whole chord, not of the stretch shown in this bar.
    startLength_ = segment_.chord.lengthBeats;
    update();
    bar_->onResizeBegin();
}

void ContinuationBlockItem::dragUpdate(double dx) {
    if (!resizing_ || pxPerBeat_ <= 0 || !startLength_) return;
    // The travel is summed and applied to the starting length. Adding steps to the current length
    // would count the changes already made by this drag twice.
    dragDx_ += dx;
    // Always half-beat steps, whatever the grid.
    const double steps = std::round(dragDx_ / (pxPerBeat_ * 0.5));
    // At 40 pixels a beat one step is 20 pixels, so a travel of 33 gives 1.65, rounded to 2 steps:
    // a chord of 5 beats becomes 6. It cannot be made shorter than half a beat.
    const double length = std::max(*startLength_ + steps * 0.5, 0.5);
    // Moves within the same step send nothing.
    if (std::abs(length - segment_.chord.lengthBeats) > 0.0001) {
        bar_->callbacks().chordResizeCrossBarAt(segment_.sourceBar, segment_.chordIndex, length);
    }
}

void ContinuationBlockItem::dragEnd() {
    if (!resizing_) return;
    // Cleared before the bar is told, so if the answer deletes the block, its destructor does not
    // report the finish again.
    resizing_ = false;
    dragDx_ = 0;
    startLength_.reset();
    update();
    bar_->onResizeFinish();
}

void ContinuationBlockItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressX_ = e->scenePos().x();
    lastX_ = *pressX_;
    e->accept();
}

void ContinuationBlockItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (!pressX_) return;
    const double x = e->scenePos().x();
    if (!resizing_) {
        // Where the chord does not end in this bar no drag ever starts, and the release counts as
        // a click however far the pointer went.
        if (!segment_.endsInBar || std::abs(x - *pressX_) < 2) return;
        // The drag counts from where it was recognised, not from the press.
        dragStart();
        lastX_ = x;
        return;
    }
    // The bar item may be rebuilt by the page's answer; the block keeps its drag.
    dragUpdate(x - lastX_);
    lastX_ = x;
}

void ContinuationBlockItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (resizing_) {
        dragEnd();
    } else if (pressX_) {
        // A press without a drag selects, and Shift extends the selection.
        tap(e->modifiers().testFlag(Qt::ShiftModifier));
    }
    pressX_.reset();
}

void ContinuationBlockItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool print = bar_->print();
    const ChordBar& c = segment_.chord;
    const bool ends = segment_.endsInBar;
    const QRectF strip = print ? QRectF(0, chordTextZoneHeight(true), size_.width(), chordBalkenHeight(true))
                               : QRectF(QPointF(), size_);
    const double radius = ends ? 6 : 0;
    // The left side is neither inset nor rounded, because the chord comes in from the bar before
    // and that side has no border.
    const QPainterPath outline = roundedBox(strip.adjusted(0, 0.5, -0.5, -0.5), 0, radius, radius, 0);
    if (!print) {
        if (selected_) paintSpreadShadow(p, outline, CvColors::accentLight(), 2);
        p.fillPath(outline, chordBoxBrush(*bar_, strip));
        const QColor border =
            selected_ ? CvColors::accent() : CvColors::sheetChordBorderFor(bar_->settings(), false);
        paintBoxSides(p, outline, strip, false, true, ends, true, border, selected_ ? 1.5 : 1.0);
        if (ends) {
            // The end handle.
            QColor handle = CvColors::accent();
            handle.setAlphaF(resizing_ ? 0.55 : hovered_ ? 0.25 : 0.0);
            if (handle.alpha() > 0) {
                const QRectF h(strip.right() - 5, strip.top(), 5, strip.height());
                p.fillPath(roundedBox(h, 0, radius, radius, 0), handle);
            }
        }
    }
    ChordTextStyle style{
        .print = print, .look = bar_->printLook(), .strikeThrough = !print && c.hideInPrintMode};
    style.color = chordTextColor(print, c.hideInPrintMode);
    // A chord hidden in print keeps its strip's place but shows no text there.
    const QString text = print && c.hideInPrintMode ? QString() : c.chord;
    const QRectF zone(0, 0, size_.width(), chordNameZoneHeight(print));
    // The name may run on to the right of its cell.
    paintDisplayList(p, chordNameInZone(text, style, zone, print ? 4 : 6));
}

// ---- empty slot ----

EmptySlotItem::EmptySlotItem(BarView* bar, QGraphicsItem* parent) : ChordCellItem(bar, parent) {
    setAcceptHoverEvents(true);
    setCursor(Qt::CrossCursor);
}

QRectF EmptySlotItem::boundingRect() const {
    // A drag's range and badge may overflow the slot.
    return QRectF(QPointF(), size_).adjusted(-40, -24, 40, 0);
}

// Keeps presses to the slot itself, although the painted area reaches 40 pixels into the
// neighbours.
QPainterPath EmptySlotItem::shape() const {
    QPainterPath p;
    p.addRect(QRectF(QPointF(), size_));
    return p;
}

void EmptySlotItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    hovered_ = true;
    update();
}

void EmptySlotItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hovered_ = false;
    update();
}

std::optional<BeatRange> EmptySlotItem::dragRange() const {
    // Empty without a drag, and also when snappedDragRange finds no range in the travel.
    // mouseReleaseEvent takes both as the whole slot.
    if (!dragStartX_ || !dragX_) return std::nullopt;
    return snappedDragRange(*dragStartX_, *dragX_, size_.width(), segment_.start, segment_.length,
                            row_.gridBeats);
}

void EmptySlotItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    if (!QRectF(QPointF(), size_).contains(e->pos())) {
        e->ignore();
        return;
    }
    if (e->button() == Qt::RightButton) {
        showMenu(e->screenPos());
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // The drag's start is where the pointer went down, not clamped.
    dragStartX_ = e->pos().x();
    // Both ends start at the same point, so a press without any move has no travel at all.
    dragX_ = dragStartX_;
    e->accept();
}

void EmptySlotItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (!dragStartX_) return;
    // The moving end is held within the slot. The start needs no such limit, because the press had
    // to lie inside it.
    dragX_ = std::clamp(e->pos().x(), 0.0, std::max(0.0, size_.width()));
    update();
}

void EmptySlotItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    if (!dragStartX_) return;
    // Worked out before the two positions are cleared, since dragRange depends on them.
    const std::optional<BeatRange> range = dragRange();
    dragStartX_.reset();
    dragX_.reset();
    update();
    // Shorter than 4 pixels it was a click: a block over the whole slot.
    const double start = range ? range->start : segment_.start;
    // A click on a slot that starts at beat 2 with 2 beats adds a chord from 2 to 4.
    const double length = range ? range->length : segment_.length;
    // The new block's field opens a frame or two later; what the musician types at once is its.
    const std::shared_ptr<const BarCallbacks> page = bar_->sharedCallbacks();
    // Can make the page rebuild the row and delete this slot. The next call therefore goes through
    // the local pointer and start, not through a member.
    bar_->addChord(start, length);
    page->chordFieldAwaited(start);
}

void EmptySlotItem::showMenu(QPointF screenPos) {
    // The menu may outlive the slot, so its answer works with copies of the start, the length and
    // the shared callbacks.
    const std::shared_ptr<const BarCallbacks> page = bar_->sharedCallbacks();
    const double start = segment_.start;
    const double length = segment_.length;
    showChordContextMenu(this, screenPos, ChordMenuContext{.emptySlot = true, .canPaste = row_.hasClipboard},
                         CvStrings(bar_->settings().language), [page, start, length](ChordAction a) {
                             if (a == ChordAction::paste) {
                                 page->pasteIntoSlot(start, length);
                             } else {
                                 // The index -1 says that no chord is meant, as a slot has none.
                                 page->chordAction(-1, a);
                             }
                         });
}

void EmptySlotItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool print = bar_->print();
    const std::optional<BeatRange> range = dragRange();
    // Differs from range, which may still be empty in a short drag. The plus sign already goes
    // with the press, before there is a range to show.
    const bool dragging = dragStartX_ && dragX_;
    DashedBoxLook look;
    // In print the frame is transparent, so an empty slot leaves no mark unless the pointer is on
    // it.
    look.color = print ? QColor(Qt::transparent) : hovered_ ? CvColors::accent() : argb(0xFFCCCCCC);
    look.strokeWidth = 1.5;
    look.fill = hovered_ && !dragging && !print ? argb(0x3D64A2FF) : QColor(Qt::transparent);
    const QRectF box = QRectF(QPointF(), size_).adjusted(0, 1, 0, -1);
    paintDashedBox(p, box, look);
    if (hovered_ && !dragging) {
        paintDisplayList(p, {DrawItem{.kind = DrawItem::Kind::text,
                                      .color = CvColors::accent().rgba(),
                                      .text = QStringLiteral("+"),
                                      .size = 16,
                                      .at = box.center()}});
    }
    // Also guards the division below against a slot without length.
    if (!range || segment_.length <= 0) return;
    // The range being added, with its note value above it.
    const double pxPerBeat = size_.width() / segment_.length;
    // A slot 160 wide with 2 beats from beat 2 has 80 pixels a beat; a range from 3 with 1 beat
    // starts at x = 80 and is 80 wide.
    const QRectF r((range->start - segment_.start) * pxPerBeat, 1, range->length * pxPerBeat,
                   size_.height() - 2);
    p.save();
    p.setPen(QPen(CvColors::accent(), 1.5));
    p.setBrush(CvColors::accentLight());
    p.drawRoundedRect(r, 3, 3);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    // Fixed at 40 wide and centred over the range. A longer label is drawn past its sides, since
    // the text is not clipped.
    const QRectF badge(r.center().x() - 20, -20, 40, QFontMetricsF(f).height() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(CvColors::accent());
    p.drawRoundedRect(badge, 4, 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter | Qt::TextDontClip, noteValueLabel(range->length));
    p.restore();
}

} // namespace cv

/*
 * Draws the volta brackets over one line's bars and lets the pointer drag a closing end.
 * setInputs() stores the pairs and the line's bar edges, and painting and hit testing both work
 * from that state. A press on a closing end opens a drag, moves offer changed pairs to the page
 * through onVoltaChanged, and endDrag() closes it. Pairs are told apart by pointer, so a pair
 * replaced during a drag has to be carried over into the drag and hover state.
 */
#include "page/volta_strip.h"

#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/text_paint.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace cv {

namespace {

const QColor kVoltaInk = QColor::fromRgba(0xFF1A1A1A);
constexpr double kStroke = 1.8;

CvTextStyle voltaLabelStyle(const QColor& colour, double size) {
    return {.color = colour, .size = size, .lineHeight = 1.0, .weight = 700};
}

} // namespace

VoltaStrip::VoltaStrip(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void VoltaStrip::setInputs(VoltaStripInputs in, VoltaLine line) {
    // Only the last edge counts, as the bounding box depends on nothing else of the line. value()
    // gives 0 for an empty list, so the first call works too. The comparison and
    // prepareGeometryChange() must come before line_ is replaced, while boundingRect() still gives
    // the old box.
    const bool wider = line.edges.value(line.edges.size() - 1) != line_.edges.value(line_.edges.size() - 1);
    if (wider) prepareGeometryChange();
    in_ = std::move(in);
    line_ = std::move(line);
    update();
}

// The order sets the precedence: print ignores all editing state, and an invalid pair stays in the
// danger colour even while hovered or selected. The null checks keep a null pair from matching an
// unset `invalid` or `selected`.
QColor VoltaStrip::colourOf(const VoltaPairPtr& pair) const {
    if (in_.print) return kVoltaInk;
    if (pair && pair == in_.invalid) return CvColors::danger();
    if (pair && ((pair == hovered_ && zone_ != VoltaHoverZone::none) || pair == in_.selected))
        return CvColors::accent();
    return kVoltaInk;
}

QRectF VoltaStrip::boundingRect() const {
    // The labels stand a little above the strip.
    const double width = line_.edges.isEmpty() ? 0 : line_.edges.last();
    return QRectF(0, -5, width, kHeight + 5);
}

void VoltaStrip::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    // A bar lies between two edges, so fewer than two edges enclose nothing.
    if (line_.edges.size() < 2 || line_.barCount <= 0) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    for (const VoltaPairPtr& pair : in_.voltas) {
        if (!pair) continue;
        const QColor colour = colourOf(pair);
        for (int n = 1; n <= pair->endings.size(); ++n)
            paintRun(*p, *pair, n, colour);
    }
    if (!in_.print) paintPreview(*p);
    p->restore();
}

// Draws the part of one ending that falls in this line, and nothing when the ending has no bar
// here. `number` counts from 1, hence the index one lower.
void VoltaStrip::paintRun(QPainter& p, const VoltaPair& pair, int number, const QColor& colour) const {
    const std::optional<VoltaRun> run = voltaRunInLine(pair, number, line_);
    if (!run) return;
    const VoltaEnding& ending = *pair.endings[number - 1];
    const VoltaRunPlace place = voltaRunPlace(ending, *run, line_);
    const double h = in_.print ? 10 : 13;
    // Two endings that share a barline each stay 1.5 away from it, which leaves a gap of 3 between
    // their brackets.
    const double x0 = place.left + 1.5;
    const double x1 = place.right - 1.5;
    // The paper hides whatever lies beneath the bracket.
    p.fillRect(QRectF(QPointF(x0, 0), QPointF(x1, 2 + h)), in_.print ? QColor(Qt::white) : CvColors::sheet());
    p.setPen(QPen(colour, kStroke));
    p.drawLine(QPointF(x0, h), QPointF(x1, h));
    // A run that merely carries on from an earlier line has no left hook and no label.
    const bool starts = pair.isSegmentStart(run->first);
    if (starts) p.drawLine(QPointF(x0, h), QPointF(x0, kHeight));
    if (place.closes) p.drawLine(QPointF(x1, h), QPointF(x1, kHeight));
    if (!starts) return;
    QString label = voltaEndingLabel(ending.passes, number);
    if (pair.isContinuationSegment(run->first)) label = QLatin1Char('(') + label + QLatin1Char(')');
    paintTextLine(p, label, voltaLabelStyle(colour, 13), QPointF(x0 + 10, in_.print ? -4 : -2));
}

void VoltaStrip::paintPreview(QPainter& p) const {
    if (!in_.preview) return;
    // Clips the preview to this line. With bars 6 to 9 previewed on a line of bars 8 to 11, start
    // is 8 and end 9, so the bracket runs from edge 0 to edge 2, the right edge of the second bar.
    const int start = std::max(in_.preview->first, line_.firstBar);
    const int end = std::min(in_.preview->last, line_.lastBar());
    if (end < start) return;
    const double e = line_.edgeAt(start - line_.firstBar);
    const double f = line_.edgeAt(end - line_.firstBar + 1);
    p.setPen(QPen(CvColors::accent(), kStroke));
    p.drawLine(QPointF(e + 1.5, 13), QPointF(f - 1.5, 13));
    p.drawLine(QPointF(e + 1.5, 13), QPointF(e + 1.5, kHeight));
    p.drawLine(QPointF(f - 1.5, 13), QPointF(f - 1.5, kHeight));
    const double x = start == line_.firstBar ? e + 22 : e + 10;
    paintTextLine(p, QString::number(in_.preview->number) + QLatin1Char('.'),
                  voltaLabelStyle(CvColors::accent(), 10), QPointF(x, -2));
}

void VoltaStrip::setHover(VoltaHoverZone zone, VoltaPairPtr pair) {
    // Hover moves arrive constantly; an unchanged state ends here without a repaint.
    if (zone == zone_ && pair == hovered_) return;
    zone_ = zone;
    hovered_ = std::move(pair);
    updateCursor();
    update();
}

void VoltaStrip::updateCursor() {
    // A running drag keeps the resize cursor whatever the hover zone says, so this has to run
    // whenever either of them changes.
    if (drag_ || zone_ == VoltaHoverZone::resize) {
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
    }
}

void VoltaStrip::hoverMoveEvent(QGraphicsSceneHoverEvent* e) {
    const std::optional<VoltaHit> hit = hitTestVolta(in_.voltas, line_, e->pos().x());
    if (hit) {
        setHover(hit->zone, hit->pair);
    } else {
        setHover(VoltaHoverZone::none, nullptr);
    }
}

void VoltaStrip::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    setHover(VoltaHoverZone::none, nullptr);
}

void VoltaStrip::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // Only a press on a closing end is the strip's; every other press goes to what lies beneath.
    const std::optional<VoltaHit> hit =
        e->button() == Qt::LeftButton ? hitTestVolta(in_.voltas, line_, e->pos().x()) : std::nullopt;
    const std::optional<VoltaDrag> drag = hit ? beginVoltaDrag(*hit, e->pos().x()) : std::nullopt;
    if (!drag) {
        // An ignored press goes on to the items below. An accepted one makes this item the mouse
        // grabber, which is what brings it the moves and the release.
        e->ignore();
        return;
    }
    drag_ = drag;
    updateCursor();
    e->accept();
    if (in_.onResizeBegin) in_.onResizeBegin();
}

void VoltaStrip::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (!drag_) return;
    const std::optional<int> bar = in_.barLookup ? in_.barLookup(e->scenePos()) : std::nullopt;
    const VoltaPairPtr proposal = resolveVoltaDragUpdate(*drag_, line_, bar, e->pos().x());
    // The same pointer means the pair has not changed, so the page is not called for each small
    // move within a bar.
    if (!proposal || proposal == drag_->currentPair || !in_.onVoltaChanged) return;
    // A copy, because drag_ may be changed or emptied during the call below.
    const VoltaPairPtr current = drag_->currentPair;
    // The page may rebuild the line inside this call; the drag lives on in this item.
    const VoltaPairPtr installed = in_.onVoltaChanged(current, proposal);
    // The drag may have ended inside the call, so it is tested again before use. With no installed
    // pair the drag keeps the previous one as its base for the next move.
    if (!drag_ || !installed) return;
    drag_->currentPair = installed;
    // colourOf() compares pointers, so without this the dragged bracket would lose its accent
    // colour as soon as its pair is replaced.
    if (hovered_ == current) hovered_ = installed;
}

void VoltaStrip::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    endDrag();
}

bool VoltaStrip::sceneEvent(QEvent* e) {
    // Losing the mouse (a popup, the window deactivated) cancels the drag like a release.
    if (e->type() == QEvent::UngrabMouse) endDrag();
    return QGraphicsObject::sceneEvent(e);
}

// Runs for the release and again for the loss of the mouse that follows it; the second call finds
// no drag, so onResizeEnd is called once. The drag is cleared before updateCursor(), which would
// otherwise keep the resize cursor.
void VoltaStrip::endDrag() {
    if (!drag_) return;
    drag_.reset();
    updateCursor();
    if (in_.onResizeEnd) in_.onResizeEnd();
}

} // namespace cv

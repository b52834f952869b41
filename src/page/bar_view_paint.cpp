// How a bar paints itself: its frame, the barline strips, the chord row's pointer frame, and the
// dashed box of a hidden bar. What it holds is built in bar_view.cpp.
#include "page/bar_view.h"

#include "page/chords_row.h"
#include "theme/cv_colors.h"
#include "widgets/small_controls.h"

#include <QPainter>
#include <QPainterPath>

namespace cv {

namespace {

// Takes the colour by value, so the caller's colour keeps its own alpha.
QColor withAlphaF(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

} // namespace

void BarView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    // Tested before the print look, so a hidden bar never reaches the frame: it gets the dashed
    // box on screen and nothing on paper.
    if (key_.hidden) {
        paintHidden(p);
        return;
    }
    if (print_ && !isEffectiveModeB() && !isEffectiveShowNotation()) return; // the chart bar paints itself
    paintFrame(p);
}

void BarView::paintHidden(QPainter& p) const {
    if (print_) return;
    const bool selected = marks_.barSelected;
    const QColor grey = argb(0xFF999999);
    DashedBoxLook look;
    look.color = selected ? CvColors::accent() : withAlphaF(grey, 0.6);
    look.strokeWidth = selected ? 1.6 : 1.2;
    look.fill = selected ? withAlphaF(CvColors::accent(), 0.1) : withAlphaF(grey, 0.06);
    const QRectF box(QPointF(), size_);
    // The pixel of inset leaves room for the outer half of the stroke, 0.8 at its widest.
    paintDashedBox(p, box.adjusted(1, 1, -1, -1), look);
    // A crossed-out eye, 16 pixels.
    const QColor icon = selected ? CvColors::accent() : grey;
    const QPointF c = box.center();
    p.save();
    p.setPen(QPen(icon, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath eye;
    eye.moveTo(c.x() - 7, c.y());
    // A quadratic curve reaches only half way to its control point, so offsets of 7 give an eye 14
    // wide and 7 high.
    eye.quadTo(c.x(), c.y() - 7, c.x() + 7, c.y());
    eye.quadTo(c.x(), c.y() + 7, c.x() - 7, c.y());
    p.drawPath(eye);
    p.drawEllipse(c, 2.2, 2.2);
    p.drawLine(QPointF(c.x() - 6, c.y() + 6), QPointF(c.x() + 6, c.y() - 6));
    p.restore();
}

void BarView::paintFrame(QPainter& p) const {
    const bool screen = !print_;
    const QRectF box(QPointF(), size_);
    // Goes first, because the opaque sheet colour would cover the lines drawn below. Print gets no
    // background.
    if (screen) p.fillRect(box, marks_.barSelected ? withAlphaF(CvColors::accent(), 0.1) : CvColors::sheet());
    const QColor grey = argb(0xFF888888);
    if (screen) {
        p.fillRect(QRectF(0, 0, size_.width(), 1), grey);
        p.fillRect(QRectF(0, size_.height() - 1, size_.width(), 1), grey);
        if (content_.left() > 0) p.fillRect(QRectF(0, 0, content_.left(), size_.height()), grey);
    }
    // The barline fills whatever the last build left right of the content: a width of 240 with
    // content ending at 238 gives 2 pixels.
    const double rightW = size_.width() - content_.right();
    if (rightW > 0) {
        const Barline end = effectiveEndBarline();
        QColor c = argb(0xFF333333);
        // Tested before the highlight, so a normal barline inside the line stays grey even when
        // highlighted; at the line's end it is dark or accented.
        if (end == Barline::normal && !key_.isLastInLine) {
            c = grey;
        } else if (endHighlighted()) {
            c = CvColors::accent();
        }
        p.fillRect(QRectF(content_.right(), 0, rightW, size_.height()), c);
    }
    // The chord row's frame lights up under the pointer; never on paper.
    if (screen && chordRowHighlighted() && chordsRow_) {
        const QRectF frame = chordsRow_->mapRectToParent(chordsRow_->boundingRect()).adjusted(-1, -1, 1, 1);
        p.save();
        // Pens 6, 4 and 2 wide overlap into a glow that is strongest at the edge, about 0.14 alpha
        // where all three meet, and fades outwards.
        for (int i = 3; i >= 1; --i) {
            p.setPen(QPen(withAlphaF(CvColors::accent(), 0.05), 2 * i));
            p.drawRect(frame.translated(0, 1));
        }
        p.setPen(QPen(withAlphaF(CvColors::accent(), 0.35), 1));
        // The opaque fill hides the inner half of the glow, so it must follow the loop.
        p.setBrush(argb(0xFFE6EEFA));
        // Half a pixel inwards puts the one-pixel outline just inside the frame's edge.
        p.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        p.restore();
    }
}

} // namespace cv

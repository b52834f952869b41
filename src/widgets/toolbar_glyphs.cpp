/*
 * Draws three toolbar signs straight into a painter, with filled shapes set to no pen and outlines
 * to no brush. Each function brackets its work in save and restore, so the caller's pen, brush,
 * render hints and transform come back unchanged.
 */
#include "widgets/toolbar_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace cv {

void paintTransportGlyph(QPainter& p, const QRectF& box, bool playing, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double w = box.width(), h = box.height();
    if (playing) {
        // In a 20 by 16 box the side is 12, leaving 4 at the left and right and 2 above and below.
        const double side = 0.75 * h;
        p.drawRoundedRect(QRectF(box.left() + (w - side) / 2, box.top() + (h - side) / 2, side, side), 1, 1);
    } else {
        // The width follows from the height alone: a box narrower than 0.86 h makes the offset
        // negative, and the triangle sticks out equally on both sides.
        const double x = box.left() + (w - 0.86 * h) / 2;
        QPainterPath play;
        play.moveTo(x, box.top());
        play.lineTo(x, box.top() + h);
        play.lineTo(x + 0.86 * h, box.top() + h / 2);
        play.closeSubpath();
        p.drawPath(play);
    }
    p.restore();
}

void paintRepeatPlayGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    const double h = box.height();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // All x positions are fixed from the box's left edge, the thick line ending at 13.4; only the
    // height adapts.
    p.drawEllipse(QPointF(3, h / 2 - 3.2), 1.4, 1.4);
    p.drawEllipse(QPointF(3, h / 2 + 3.2), 1.4, 1.4);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8.5, 1), QPointF(8.5, h - 1));
    p.setPen(QPen(color, 2.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(12, 1), QPointF(12, h - 1));
    p.restore();
}

void paintMetronomeIcon(QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    const double w = box.width(), h = box.height();
    const QPen stroke(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.moveTo(w / 2, 1.6);
    body.lineTo(2.6, h - 1.6);
    body.lineTo(w - 2.6, h - 1.6);
    body.closeSubpath();
    p.drawPath(body);

    // The pendulum swings a little to the left of straight up.
    const QPointF pivot(w / 2 + 0.4, 0.6 * h);
    const QPointF q(w / 2 - 3.6, 3.6);
    const double a = -5.0 * std::numbers::pi / 180.0;
    const QPointF v = q - pivot;
    // Rotation about the pivot. With y pointing down, the negative angle moves the tip further
    // left: in a 20 by 20 box q (6.4, 3.6) becomes about (5.7, 4.0).
    const QPointF tip =
        pivot + QPointF(v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a));
    p.drawLine(pivot, tip);
    p.drawEllipse(tip, 1.6, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(pivot, 2.0, 2.0);
    p.restore();
}

} // namespace cv

/*
 * Paints the toolbar's icons and the small pictures that lead the rows of its flyout menus, from
 * font glyphs, text and plain shapes. paintStIcon picks the drawing for a button icon, and
 * stIconSize gives the box size that goes with it. The flyout functions paint nothing themselves:
 * they return a size with a closure that the menu calls later with painter, box and colour. Both
 * groups share the helpers here, which place their drawing by the box they are given and take the
 * colour from the caller.
 */
#include "shell/song_toolbar_glyphs.h"

#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/text_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace cv {

namespace {

// Centres by the measured width and the style's line box, not by the ink of the letters, so
// different texts of one style share a baseline.
void paintCentredText(QPainter& p, const QString& text, const CvTextStyle& style, const QRectF& box) {
    const double w = textWidth(text, style);
    paintTextLine(p, text, style, QPointF(box.center().x() - w / 2, box.center().y() - style.lineBox() / 2));
}

CvTextStyle glyphStyle(const QColor& colour, double size, int weight, double spacing = 0) {
    return {.color = colour, .size = size, .lineHeight = 1.0, .weight = weight, .letterSpacing = spacing};
}

// A positive `down` moves the glyph below the centre of the box.
void paintSmufl(QPainter& p, const QString& glyph, double size, const QRectF& box, const QColor& colour,
                double down = 0) {
    const SmuflText t(glyph, size, colour);
    const QSizeF e = t.extent();
    t.paint(p, QPointF(box.center().x() - e.width() / 2, box.center().y() - e.height() / 2 + down), colour);
}

void paintDoubleStroke(QPainter& p, const QRectF& box, double size, const QColor& colour) {
    // Stroke and gap grow with the size within limits. Size 18 gives strokes of 1.8 and a gap of
    // 5.4, 9 in total; the stroke stops shrinking below size 12 and stops growing above 25, the
    // gap below 10 and above 20.
    const double w = std::clamp(size / 10, 1.2, 2.5);
    const double gap = std::clamp(size * 0.3, 3.0, 6.0);
    const double total = 2 * w + gap;
    const double left = box.center().x() - total / 2;
    const double top = box.center().y() - size / 2;
    p.fillRect(QRectF(left, top, w, size), colour);
    p.fillRect(QRectF(left + w + gap, top, w, size), colour);
}

CvMenuLeading leading(QSizeF size, std::function<void(QPainter&, const QRectF&, const QColor&)> paint) {
    return {.size = size, .paint = std::move(paint)};
}

} // namespace

// Icons without a case of their own get the default of 22 by 18, so a new one that needs more
// height must be added here.
QSizeF stIconSize(StIcon icon) {
    switch (icon) {
    case StIcon::notes:
    case StIcon::segno:
    case StIcon::coda:
        return {22, 22};
    case StIcon::text:
        return {18, 16};
    default:
        return {22, 18};
    }
}

// Only the centre of `box` matters: each icon is drawn at a fixed size around it and is neither
// scaled nor clipped to the box. `shifted` affects the notes icon alone, moving it down by 3. The
// switch has no default, so an icon without a case draws nothing.
void paintStIcon(QPainter& p, StIcon icon, const QRectF& box, const QColor& colour, bool shifted) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (icon) {
    case StIcon::lyrics:
        paintCentredText(p, QStringLiteral("T"), glyphStyle(colour, 16, 500), box);
        break;
    case StIcon::notes:
        paintSmufl(p, QStringLiteral("\uE1D7"), 22, box, colour, shifted ? 3 : 0);
        break;
    case StIcon::compass:
        paintCvIcon(p, CvIcon::move, QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), colour);
        break;
    case StIcon::repeat:
        paintCentredText(p, QStringLiteral(":||:"), glyphStyle(colour, 13, 700, -1), box);
        break;
    case StIcon::section: {
        const QRectF frame(box.center() - QPointF(9, 7), QSizeF(18, 14));
        // The half unit inset keeps the 1 wide outline inside the frame.
        p.setPen(QPen(colour, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        paintCentredText(p, QStringLiteral("A"), glyphStyle(colour, 10, 700), frame);
        break;
    }
    case StIcon::volta:
        paintCentredText(p, QStringLiteral("1.\u2014"), glyphStyle(colour, 12, 600), box);
        break;
    case StIcon::jump:
        paintCentredText(p, QStringLiteral("D.C."), glyphStyle(colour, 11, 600), box);
        break;
    case StIcon::segno:
        paintSmufl(p, QStringLiteral("\uE047"), 22, box, colour);
        break;
    case StIcon::coda:
        paintSmufl(p, QStringLiteral("\uE048"), 22, box, colour);
        break;
    case StIcon::barline:
        paintDoubleStroke(p, box, 18, colour);
        break;
    case StIcon::timeSig: {
        const TimeSigToolGlyph g(18, colour);
        // The glyph's size is known only after it is built, so its top left corner is worked out
        // from the extent.
        const QSizeF e = g.extent();
        g.paint(p, box.center() - QPointF(e.width() / 2, e.height() / 2), colour);
        break;
    }
    case StIcon::scissors:
        paintCvIcon(p, CvIcon::cut, QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), colour);
        break;
    case StIcon::text: {
        const QRectF area(box.center() - QPointF(9, 8), QSizeF(18, 16));
        paintDashedRect(p, area, colour);
        paintCentredText(p, QStringLiteral("T"), glyphStyle(colour, 11, 600), area);
        break;
    }
    }
    p.restore();
}

void paintDashedRect(QPainter& p, const QRectF& a, const QColor& colour) {
    p.save();
    // The flat cap keeps each dash at its exact length; Qt's default square cap would lengthen it
    // by half the pen's width at both ends and narrow the gaps.
    p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
    const double w = a.width();
    const double h = a.height();
    // Dashes of 2 with gaps of 1.5. The last one is cut at the edge: at width 18 it starts at 17.5
    // and is only 0.5 long.
    for (double x = 0; x < w; x += 3.5) {
        const double end = std::min(x + 2, w);
        p.drawLine(QPointF(a.left() + x, a.top() + 0.5), QPointF(a.left() + end, a.top() + 0.5));
        p.drawLine(QPointF(a.left() + x, a.top() + h - 0.5), QPointF(a.left() + end, a.top() + h - 0.5));
    }
    for (double y = 0; y < h; y += 3.5) {
        const double end = std::min(y + 2, h);
        p.drawLine(QPointF(a.left() + 0.5, a.top() + y), QPointF(a.left() + 0.5, a.top() + end));
        p.drawLine(QPointF(a.left() + w - 0.5, a.top() + y), QPointF(a.left() + w - 0.5, a.top() + end));
    }
    p.restore();
}

// Fills the area between two curves that share their end points, so the tie tapers to nothing at
// both tips. A quadratic curve goes halfway towards its control point: the lower edge reaches 5 in
// the middle and the upper one 3.6, which makes it 1.4 thick. Only the width of `a` counts; the
// depth is fixed.
void paintTieGlyph(QPainter& p, const QRectF& a, const QColor& colour) {
    const double w = a.width();
    QPainterPath path(a.topLeft() + QPointF(0, 1));
    path.quadTo(a.topLeft() + QPointF(w / 2, 9), a.topLeft() + QPointF(w, 1));
    path.quadTo(a.topLeft() + QPointF(w / 2, 6.2), a.topLeft() + QPointF(0, 1));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

// Two separate hooks leave a gap of 5 in the middle for the digit. At width 22 the left one runs
// from 1 to 8.5 and the right one from 21 back to 13.5.
void paintTupletBracket(QPainter& p, const QRectF& a, const QColor& colour) {
    const double w = a.width();
    const QPointF o = a.topLeft();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath left(o + QPointF(1, 4));
    left.lineTo(o + QPointF(1, 1));
    left.lineTo(o + QPointF(w / 2 - 2.5, 1));
    QPainterPath right(o + QPointF(w - 1, 4));
    right.lineTo(o + QPointF(w - 1, 1));
    right.lineTo(o + QPointF(w / 2 + 2.5, 1));
    p.drawPath(left);
    p.drawPath(right);
    p.restore();
}

void paintStrichPreview(QPainter& p, const QRectF& a, StrichGlyphKind kind, const QColor& colour) {
    const double w = a.width();
    const double h = a.height();
    // The unit is 1 in a box of 26 by 22 and follows the tighter dimension, so the strokes keep
    // their proportions in other sizes.
    const double u = std::min(w / 26, h / 22);
    const double top = a.top() + 2 * u;
    const double height = h - 4 * u;
    // Takes the stroke's centre, not its left edge, measured from the left of the area.
    const auto line = [&](double centreX, double width) {
        p.fillRect(QRectF(a.left() + centreX - width / 2, top, width, height), colour);
    };
    line(w / 2 - 2.5 * u, u);
    if (kind == StrichGlyphKind::doubleBar) {
        line(w / 2 + 2.5 * u, u);
    } else {
        // In a 26 wide box the thick stroke is centred at 16.5 and covers 15.25 to 17.75, while
        // the thin one before it covers 10 to 11.
        line(w / 2 + 3.5 * u, 2.5 * u);
    }
}

CvMenuLeading notenFlyoutGlyph(const QString& smufl) {
    // The glyph name is captured by value because the closure runs after this function has
    // returned.
    return leading({16, 24}, [smufl](QPainter& p, const QRectF& box, const QColor& c) {
        const SmuflText t(smufl, 16, c);
        const QSizeF e = t.extent();
        // 8 + 4 puts the glyph's centre 12 below the top, which is the middle of the 24 high box
        // asked for.
        t.paint(p, QPointF(box.center().x() - e.width() / 2, box.top() + 8 - e.height() / 2 + 4), c);
    });
}

CvMenuLeading tupletFlyoutGlyph() {
    return leading({22, 14}, [](QPainter& p, const QRectF& box, const QColor& c) {
        // Rebuilds the intended area around the centre, so the bracket keeps its size if the box
        // differs from the one asked for.
        const QRectF area(box.center() - QPointF(11, 7), QSizeF(22, 14));
        paintTupletBracket(p, area, c);
        const CvTextStyle digit = glyphStyle(c, 9, 700);
        const double w = textWidth(QStringLiteral("3"), digit);
        paintTextLine(p, QStringLiteral("3"), digit, QPointF(area.center().x() - w / 2, area.top() + 1));
    });
}

CvMenuLeading dottedFlyoutGlyph() {
    return leading({24, 24}, [](QPainter& p, const QRectF& box, const QColor& c) {
        const SmuflText t(QStringLiteral("\uE1D5"), 16, c);
        const QSizeF e = t.extent();
        // Centres note and dot as one group: 3 is the gap and 4 the dot's diameter. A note 8 wide
        // makes the group 15 wide, so it starts 7.5 left of the centre.
        const double left = box.center().x() - (e.width() + 3 + 4) / 2;
        const double top = box.top() + 8 - e.height() / 2 + 4;
        t.paint(p, QPointF(left, top), c);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The ellipse is given by its centre, hence the gap plus the radius of 2; 0.72 of the
        // glyph's height sets the dot in its lower part.
        p.drawEllipse(QPointF(left + e.width() + 3 + 2, top + e.height() * 0.72), 2, 2);
        p.restore();
    });
}

CvMenuLeading accidentalFlyoutGlyph() {
    return notenFlyoutGlyph(QStringLiteral("\uE262"));
}

CvMenuLeading tieFlyoutGlyph() {
    return leading({22, 10}, [](QPainter& p, const QRectF& box, const QColor& c) {
        // The height of 10 leaves room for the tie, whose lowest point is 5 below the top of this
        // area.
        paintTieGlyph(p, QRectF(box.center() - QPointF(11, 5), QSizeF(22, 10)), c);
    });
}

CvMenuLeading strichFlyoutGlyph(StrichGlyphKind kind) {
    return leading({26, 22}, [kind](QPainter& p, const QRectF& box, const QColor& c) {
        // An area of exactly 26 by 22 gives the preview a unit of 1.
        paintStrichPreview(p, QRectF(box.center() - QPointF(13, 11), QSizeF(26, 22)), kind, c);
    });
}

} // namespace cv

#pragma once
// Engraved output as plain data: what a painter draws, item by item, in the row's coordinates (y grows
// downwards). Geometry produces it, painters only read it, and tests compare it as text.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace cv {

using Argb = quint32;

inline constexpr Argb kInk = 0xFF1A1A1A;
inline constexpr Argb kBarlineInk = 0xFF333333;
inline constexpr Argb kPrintStaffInk = 0xFF555555;
inline constexpr Argb kChordToneGreen = 0xFF3FAA6E;

// The colour with its alpha replaced (0..1).
Argb withAlpha(Argb color, double alpha);

// A colour of the colour scheme that an item is drawn in: a painter given the scheme's colours on
// show takes the role's colour from them at paint time, so a scheme switch repaints the item without
// laying it out again. `color` keeps the role's colour when the item was made (its alpha is the
// item's own opacity) and is what a painter given no colours paints.
enum class InkRole : quint8 { none, accent, danger };

struct InkRoles {
    Argb accent = 0;
    Argb danger = 0;
};

struct DrawItem {
    enum class Kind {
        glyph,    // music-font text, left end of its baseline at `at` (of its top with `fromTop`); turned
                  // or stretched glyphs have their ink centre on `at` instead
        text,     // text centred on `at` (both ways)
        rect,     // rectangle, filled or stroked
        ellipse,  // ellipse in `rect` rotated by `rotation` degrees about its centre; filled or stroked
        polyline, // open stroked line through `points`
        shape,    // closed filled path: points[0], then (control, end) pairs of quadratic curves
        polygon,  // closed filled polygon through `points`
    };
    Kind kind = Kind::rect;
    Argb color = kInk;
    InkRole role = InkRole::none;
    QString text;
    QString family;
    double size = 0;
    int weight = 400;
    bool italic = false;
    QPointF at;
    QRectF rect;
    double rotation = 0;    // degrees clockwise
    double stretch = 1;     // glyphs: upright stretch, applied before the turn
    double strokeWidth = 0; // 0: filled
    bool roundCap = false;  // stroked lines: round caps, else square
    bool fromTop = false;   // glyphs: `at` is the top of a line box as tall as the size
    QList<QPointF> points;

    friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

using DisplayList = QList<DrawItem>;

// One line per item, numbers to two decimals, for readable diffs of engraving changes.
QString describe(const DisplayList& items);

// The items drawn in the colour `drawnIn` (at any opacity) take `role`.
DisplayList inRole(DisplayList items, InkRole role, Argb drawnIn);

// Moves every item by (dx, dy).
DisplayList translated(DisplayList items, double dx, double dy);
// Every item magnified by `factor` about `centre` (sizes and stroke widths too).
DisplayList scaledAbout(DisplayList items, QPointF centre, double factor);

} // namespace cv

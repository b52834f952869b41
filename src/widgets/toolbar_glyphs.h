#pragma once
// The painted glyphs of the toolbars: the play and stop sign, the end-repeat sign of arrangement
// playback and the metronome. Each fills or strokes in one colour into the box it is given.

#include <QColor>
#include <QRectF>

class QPainter;

namespace cv {

// Playing: a square of side 0.75 h with corners of radius 1 (stop); else a right-pointing triangle
// 0.86 h wide over the full height (play); centred in the box.
void paintTransportGlyph(QPainter& p, const QRectF& box, bool playing, const QColor& color);
// Two dots, a thin and a thick line: an end-repeat sign.
void paintRepeatPlayGlyph(QPainter& p, const QRectF& box, const QColor& color);
// A triangular body with a pendulum turned 5 degrees, its weight and its pivot.
void paintMetronomeIcon(QPainter& p, const QRectF& box, const QColor& color);

} // namespace cv

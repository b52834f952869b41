#pragma once
// Horizontal placement of segno, coda and fine markers over a sheet line. Bar edges: the left edge of
// each bar of the line in line coordinates, then the right edge of its last bar.

#include "model/marker_kind.h"

#include <QList>
#include <optional>

namespace cv {

// The marker's base x in line coordinates; none for other kinds or an index outside the line.
std::optional<double> markerBaseLeftFor(MarkerKind kind, const QList<double>& barEdges, int indexInLine,
                                        bool barHasSegno, bool printLayout);
// A marker's left x kept on a line of the given width.
double clampMarkerLeft(double left, double lineWidth);
// The index within the line of the bar under x; left of the line the first, right of it the last.
int barIndexAtX(const QList<double>& barEdges, int barCount, double x);

} // namespace cv

/*
 * Places markers over a sheet line and finds the bar under an x, both from the same list of bar
 * edges, which holds one entry more than there are bars.
 */
#include "sheet/engrave/marker_layout.h"

#include <algorithm>

namespace cv {

std::optional<double> markerBaseLeftFor(MarkerKind kind, const QList<double>& barEdges, int indexInLine,
                                        bool barHasSegno, bool printLayout) {
    const int k = indexInLine;
    // Bar k needs its right edge too: edges {0, 100, 200} allow 0 and 1 only.
    if (k < 0 || k + 1 >= barEdges.size()) return std::nullopt;
    switch (kind) {
    case MarkerKind::segno:
        return barEdges[k] + 4;
    case MarkerKind::coda:
        // A coda beside a segno in the same bar stands right of it; print glyphs are larger.
        return barEdges[k] + 4 + (barHasSegno ? (printLayout ? 60 : 40) : 0);
    case MarkerKind::fine:
        return barEdges[k + 1] - 36;
    default:
        return std::nullopt;
    }
}

double clampMarkerLeft(double left, double lineWidth) {
    return std::clamp(left, 0.0, std::max(0.0, lineWidth - 20));
}

int barIndexAtX(const QList<double>& barEdges, int barCount, double x) {
    int answer = barCount - 1;
    for (int i = 0; i < barCount && !barEdges.isEmpty(); ++i) {
        // Stays on the last edge if barCount exceeds the bars the edges describe.
        const qsizetype edge = std::min<qsizetype>(i + 1, barEdges.size() - 1);
        if (x < barEdges[edge]) {
            answer = i;
            break;
        }
    }
    // With no bars the answer is -1 and becomes 0.
    return std::clamp(answer, 0, std::max(barCount - 1, 0));
}

} // namespace cv

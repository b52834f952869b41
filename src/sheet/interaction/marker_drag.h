#pragma once
// Dragging the marks that stand over the bars: segno, coda and Fine glyphs kept on their line and
// re-anchored to the bar they are dragged over (staying exactly where they are drawn), jump texts
// moved freely, and section labels kept inside their line and moved to an unlabelled bar. Also the
// in-place edit of a label. Each step computes the new song; the page installs it.

#include "model/song.h"
#include "sheet/edit/edit_outcome.h"
#include "sheet/edit/selection.h"

#include <QPointF>
#include <optional>

namespace cv {

// The line of a dragged mark as the page laid it out.
struct MarkLine {
    int firstBar = 0;
    int barCount = 0; // capped at the song's end
    QList<double>
        lefts; // each bar's left edge from the line's first bar, then the line's end; empty before layout
    double topY = 0;     // the line's top on the page
    double aboveRow = 0; // marker and volta rows above the number strip
};

// The bar's marker offset kept on the page: its left edge within the line, its top between the
// page's top and 14 above the bottom of a default bar row.
Offset clampMarkerOffset(const Song& song, int bar, MarkerKind kind, Offset offset, const MarkLine& line,
                         double defaultBarHeight);

// The bar the glyph at `offset` now stands over, with the offset that keeps it where it is drawn;
// none while it stays over its own bar or the other bar has such a marker already.
struct MarkerReanchor {
    int bar = 0;
    Offset offset;
    friend bool operator==(const MarkerReanchor&, const MarkerReanchor&) = default;
};
std::optional<MarkerReanchor> reanchorMarker(const Song& song, int bar, MarkerKind kind, Offset offset,
                                             const MarkLine& line);

// One step of a marker drag by `delta`. No song for a bar outside the song or a kind that does not move.
struct MarkerDragStep {
    SongPtr song;
    std::optional<MarkerRef> movedTo; // the marker now belongs to another bar
};
MarkerDragStep markerDragStep(const Song& song, int bar, MarkerKind kind, QPointF delta, const MarkLine& line,
                              double defaultBarHeight);

// Where a label stands without a stored offset, from its bar's left edge and the top of the bar row.
// `printNameRoom`: in print, how far the line's chord names rise above the bar row; the label stands
// above them.
Offset sectionLabelDefaultOffset(bool firstInLine, bool hasSegnoOrCoda, bool print, double aboveRow,
                                 double printNameRoom = 0);

// One step of a section label drag by `delta`; `labelWidth` is the label's measured width and
// `defaultOffset` its place without a stored offset.
struct SectionDragStep {
    SongPtr song;
    std::optional<int> movedTo; // the label now belongs to another bar
};
SectionDragStep sectionDragStep(const Song& song, int bar, QPointF delta, const QList<double>& edges,
                                int lineFirstBar, int barsInLine, double aboveRow, double defaultBarHeight,
                                double labelWidth, Offset defaultOffset);

// The label's in-place edit submitted: a changed text with one undo entry, an unchanged one nothing.
EditOutcome submitSectionLabel(const Song& song, int bar, const QString& text);

} // namespace cv

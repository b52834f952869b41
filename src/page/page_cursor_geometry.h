#pragma once
// Where the page draws a cursor at a song beat: the layout snapshot of the lines (the top of each
// bar row, where its bar grid starts, its bar width) taken at every build, and the x of any beat
// inside its bar, read from the bar's own item when it is laid out. The playback cursor, the start
// triangle and the step cursor read these.

#include <QList>
#include <QSet>
#include <memory>
#include <optional>

namespace cv {

class PageContext;

// The layout snapshot of the lines the cursors are placed over.
struct CursorLayoutSnapshot {
    QList<double> lineTops;
    QList<double> barWidths;
    QList<double> headerWidths;
    double leftPad = 88.0;
    double barHeight = 82.0;
    // The column the snapshot was taken from, and the lines that reported a new layout since: while
    // the column stays, only those lines are taken again.
    std::shared_ptr<const void> column;
    QSet<int> staleLines;
};

struct CursorGeometry {
    double barWidth = 0;
    double barHeight = 0;
    double lineTop = 0; // the top of the line's bar row
    double x = 0;
    friend bool operator==(const CursorGeometry&, const CursorGeometry&) = default;
};

// Takes the snapshot of the page as it was last built.
void refreshCursorLayoutSnapshot(CursorLayoutSnapshot& s, const PageContext& page);

// The geometry of a song beat; none below 0, at or past the song's end and for a bar or line the
// snapshot does not know.
std::optional<CursorGeometry> cursorGeometryForBeat(const CursorLayoutSnapshot& s, const PageContext& page,
                                                    double beat);

// The left edge of a bar on the page: the item's when it is laid out, else the snapshot's even
// grid; none for a bar the snapshot does not know.
std::optional<double> barLeftOnPage(const CursorLayoutSnapshot& s, const PageContext& page, int bar);

} // namespace cv

#pragma once
// What a line view reports about itself after laying out, and what a bar view reports about the x of
// its beats: the page keeps the last report of each and reads bar positions from them.

#include "sheet/engrave/notes_row.h" // BeatAnchor: the x of one beat inside a bar

#include <QList>
#include <QMap>

namespace cv {

// The measured layout of one sheet line.
struct LineLayout {
    double aboveRow = 0;     // marker row + volta row
    QList<double> barLefts;  // left edge of every bar from the end of the line header, then the closing edge
    double barWidth = 0;     // average slot width; 0 or less when the line has no slot
    double outerHeaderW = 0; // width of the print line header in front of the bars (145 or 0)
};

// Equal within 0.01 in every number, with the same number of bar edges: a line that moved by less
// must not make the page lay out again.
bool sameLineLayout(const LineLayout& a, const LineLayout& b);

// Stores `report` as line `line`'s layout unless an equal one is stored; true when it stored it.
// Entries are never removed: a line that went away keeps its entry until its index is used again.
bool storeLineLayout(QMap<int, LineLayout>& layouts, int line, const LineLayout& report);

} // namespace cv

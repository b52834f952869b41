#pragma once
// Inserting and deleting bars and lines, and moving a bar between two lines. Everything that names
// bars by index (voltas, free texts, selections) follows the bars it named.

#include "sheet/edit/edit_outcome.h"

#include <QList>
#include <optional>

namespace cv {

// Where a bar index lands after an insertion or a deletion; none when the bar is gone.
int barAfterInsert(int bar, int at, int count);
std::optional<int> barAfterDelete(int bar, int first, int last);

// The pair with every segment moved by an insertion of `count` bars at `at`; an ending the
// insertion lies in (or right after) grows over the new bars. The endings keep their passes.
VoltaPairPtr shiftVoltaForInsert(const VoltaPair& pair, int at, int count);
// The pair after bars `first`..`last` are deleted, or none when one of its boundary bars was among them.
VoltaPairPtr shiftVoltaForDelete(const VoltaPair& pair, int first, int last);

// `count` blank bars after bar `after` (-1: at the start).
EditOutcome insertBarsAt(const Song& song, int after, int count);
EditOutcome insertBarBeforeSelection(const Song& song, const Selection& selection);
EditOutcome insertBarAfterSelection(const Song& song, const Selection& selection);
EditOutcome insertBlankLineAt(const Song& song, int after);
EditOutcome insertLineAfterBar(const Song& song, int bar);
EditOutcome insertLineBeforeBar(const Song& song, int bar);
EditOutcome insertLinesAtEnd(const Song& song, int lines);

// Bars `first`..`last`, both included; a song keeps at least one bar.
EditOutcome deleteBarRange(const Song& song, int first, int last);
// Exactly the named bars (any order, repeats ignored), as one change; a song keeps at least one bar.
EditOutcome deleteBars(const Song& song, QList<int> bars);
// From the first to the last bar of the selection, every bar between included.
EditOutcome deleteSelectedBars(const Song& song, const Selection& selection);

// The song with its present line layout written as manual line breaks.
SongPtr bakedManualSong(const Song& song);
// Every bar after `bar` loses its break; then every `barsPerLine`-th bar after it ends a line.
void reflowBelow(QList<BarPtr>& bars, int bar, int barsPerLine);
EditOutcome pushBarDownFromLine(const Song& song, int line);
EditOutcome pullBarUpToLine(const Song& song, int line);
bool canPushDown(const Song& song, int line);
bool canPullUp(const Song& song, int line);

// The refusal of the selection-based bar operations when nothing is selected.
EditOutcome selectionRequired();

} // namespace cv

#pragma once
// What a MIDI keyboard writes, as plain rules: where step-time entry starts and which bars take notes
// (those shown in mode B), and a key recorded live while the song plays, quantised to the input grid,
// split at barlines into tied pieces, replacing what the take has passed over.

#include "model/song.h"
#include "sheet/edit/selection.h"
#include "sheet/interaction/step_cursor_rules.h"

#include <QList>
#include <optional>

namespace cv {

bool barShownInModeB(const Song& song, int bar, SongModus globalModus);
// The first bar at or after `from` shown in mode B.
std::optional<int> nextModeBBar(const Song& song, int from, SongModus globalModus);

// Where step time starts without a cursor (always on step 0): the selected note's start, else the
// chord selection's anchor (or first chord), else, with no bar selected, behind the song's last note or
// at the first mode-B bar, else the lowest selected bar.
std::optional<StepCursor> stepTimeStartCursor(const Song& song, const Selection& selection,
                                              SongModus globalModus);

// The recording grid in beats: one subdivision, half a beat without a grid.
double recordQuantum(double subdivisionsPerBeat);

// A take's key from raw start to raw end (layout beats of the written song).
struct RecordedKey {
    int pitch = 0;
    double start = 0;
    double end = 0;
};
struct RecordedPlacement {
    QList<BarPtr> bars;
    int firstBar = 0; // the first bar that received a piece
    double end = 0;   // the quantised end of the note
};
// None when the key is refused (past the song's end, outside mode-B bars, nothing long enough).
// `clearFrom` is the take's latest end so far (none for its first note): the take replaces every
// manual note from there to this note's end.
std::optional<RecordedPlacement> placeRecordedKey(const Song& song, const RecordedKey& key,
                                                  double latencyBeats, double quantum,
                                                  std::optional<double> clearFrom, SongModus globalModus);

} // namespace cv

#pragma once
// The volta tool's decisions: where a drag over the bars ends, whether a range may become the first
// or the second ending, and the song each commit makes (the first ending's repeat end, the second
// ending's double barline, overlapping pairs removed).

#include "model/song.h"
#include "sheet/edit/edit_outcome.h"

#include <optional>

namespace cv {

// The end bar of a drag begun over `start`, with the pointer at x over bar `under` whose middle lies
// at `underCentre`: a bar joins the range only once the pointer has passed its middle. None without
// a bar under the pointer, or without the bar's middle when it is not the start bar.
std::optional<int> voltaToolEndBar(int start, std::optional<int> under, std::optional<double> underCentre,
                                   double x);

// The status the tool shows beside the pointer.
struct VoltaToolStatus {
    enum class Kind { v1NeedsFollowingBar, v2MustFollowV1, autoRepeatAdded };
    Kind kind = Kind::v1NeedsFollowingBar;
    int bar = 0; // 1-based bar number of the two messages with a number
    friend bool operator==(const VoltaToolStatus&, const VoltaToolStatus&) = default;
};

// The first bar after `bar` that is not hidden; the bar count when there is none.
int firstShownBarAfter(const Song& song, int bar);

// The first ending over first..last: refused (no song) unless a shown bar follows it; else the song
// with a repeat end on `last` (unless it ends a repeat already, then the song is unchanged but given).
struct FirstEndingCommit {
    SongPtr song; // none: refused
    std::optional<VoltaToolStatus> status;
};
FirstEndingCommit commitFirstEnding(const SongPtr& song, int first, int last);

// The second ending's range after a first ending that ends at `volta1Last`: it must start at the
// first shown bar after it (a drag begun one bar early snaps forward). None with the refusal status.
struct SecondEndingRange {
    std::optional<std::pair<int, int>> range;
    std::optional<VoltaToolStatus> refusal;
};
SecondEndingRange decideSecondEnding(const Song& song, int volta1Last, int first, int last);

// Whether the main ranges of two pairs share a bar (second segments are not compared).
bool pairOverlapsNew(const VoltaPair& existing, const VoltaPair& added);

// The song with the new pair appended, every overlapping pair removed, and a double barline closing
// the second ending when its last bar ends in a normal or final barline.
SongPtr commitSecondEnding(const Song& song, const VoltaPairPtr& pair, int last);

} // namespace cv

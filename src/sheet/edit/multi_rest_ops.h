#pragma once
// Folding a run of empty bars into one multi-bar rest and unfolding it; and rest swallowing: the
// note before a deleted rest grows over it.

#include "sheet/edit/edit_outcome.h"
#include "sheet/edit/note_ops.h"

#include <optional>

namespace cv {

// The multi-bar rest command: the selected bars (or the fallback bar) become one rest, or the rest
// that holds the first of them is dissolved.
EditOutcome toggleMultiRestOnSelection(const Song& song, const Selection& selection,
                                       std::optional<int> fallbackBar);
EditOutcome setMultiRest(const Song& song, int first, int last);
EditOutcome dissolveMultiRest(const Song& song, int head);

// `handled` is false when the beat holds no rest piece, or the note before it is a triplet member:
// the caller goes on with its own handling.
EditOutcome swallowRestAt(const Song& song, int bar, double beat, const RestPieceLookup& restPieceAt);

} // namespace cv

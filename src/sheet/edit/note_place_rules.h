#pragma once
// When a tie or slur may be set from a note to the next one, when the bow key may toggle it, and
// when an existing bow survives an edit. Mouse, keyboard and the song's clean-up share these rules.

#include "model/bar.h"

#include <optional>

namespace cv {

// `crossesBar`: the note is its bar's last and `next` is the first note of the following bar.
bool bowMayBeSet(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength);
bool bowToggleAllowed(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength);
bool bowStaysValid(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength);

} // namespace cv

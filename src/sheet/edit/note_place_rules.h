#pragma once
// When a tie or legato slur may be set from a note to the next, when the bow key may toggle it, and
// when an existing bow stays valid after an edit. The mouse, the keyboard and the tie clean-up share
// these rules. `crossesBar`: the note is its bar's last and `next` the following bar's first.

#include "model/bar.h"

#include <optional>

namespace cv {

bool bowMayBeSet(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength);
bool bowToggleAllowed(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength);
bool bowStaysValid(bool crossesBar, const std::optional<Note>& next, const Note& note, double barLength);

} // namespace cv

#pragma once
// Keyboard marking of bars: the cursor steps over hidden bars and bars inside a multi-bar rest.

#include "model/song.h"

#include <QSet>
#include <optional>

namespace cv {

// The next bar from `from` in direction `step` that is not hidden and not covered by a multi-bar
// rest (a rest's first bar is allowed), or none when the walk leaves the bars (or `step` is 0).
std::optional<int> nextMarkableBar(const Song& song, int from, int step);

struct BarMarking {
    int anchor = 0;
    int cursor = 0;
    QSet<int> marked;
    friend bool operator==(const BarMarking&, const BarMarking&) = default;
};

// One step of the keyboard marking. With `extend` the anchor stays and every bar between anchor and
// cursor is marked (hidden and covered ones included); without it the marking collapses to the cursor.
BarMarking stepBarMarking(const Song& song, int anchor, bool extend, int cursor, int step);

} // namespace cv

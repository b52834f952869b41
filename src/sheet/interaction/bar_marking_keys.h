#pragma once
// The keyboard bar marking: "<" and ">" move it one markable bar, "≤" and "≥" extend it. Where the
// step starts depends on what is selected: the marking's own ends while they are still selected,
// else the current bar, else the ends of a wider selection in the direction of the step.

#include "model/bar_marking.h"

#include <QList>
#include <optional>

namespace cv {

struct BarMarkInputs {
    QList<int> selectedBars;
    std::optional<int> anchor; // the marking's fixed end
    std::optional<int> head;   // its moving end
    std::optional<int> currentBar;
};

// The marking after one step (bars, anchor and head); none for a song without bars.
std::optional<BarMarking> barMarkStep(const Song& song, const BarMarkInputs& in, int direction, bool extend);

} // namespace cv

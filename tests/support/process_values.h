#pragma once
// Puts the process-wide display values and chord notation back when a test ends, whatever the
// controllers it created installed meanwhile, so tests pass in any order.

#include "model/chord_syntax.h"
#include "settings/display_values.h"

namespace cv::test {

struct ProcessValuesGuard {
    DisplayValues::Override display{DisplayValues::current()};
    ChordSyntax::NotationOverride notation{ChordSyntax::notation()};
};

} // namespace cv::test

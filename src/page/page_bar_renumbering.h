#pragma once
// The page's own bar references after bars were inserted or deleted: every field of the page state
// that names a bar follows its bar, and texts that are gone stop being edited, hovered or dragged.

#include "sheet/edit/bar_renumbering.h"

namespace cv {

class Song;
struct PageState;

// `installed` is the song now in force.
void renumberPageState(PageState& state, const BarIndexMap& map, const Song& installed);

} // namespace cv

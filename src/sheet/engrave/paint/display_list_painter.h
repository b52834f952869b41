#pragma once
// Paints an engraving display list; reads the items, computes nothing.

#include "sheet/engrave/display_list.h"

class QPainter;

namespace cv {

void paintDisplayList(QPainter& painter, const DisplayList& items);

} // namespace cv

#pragma once
// Paints an engraving display list; reads the items, computes nothing.

#include "sheet/engrave/display_list.h"

class QPainter;

namespace cv {

void paintDisplayList(QPainter& painter, const DisplayList& items);

// How many fills of outlines this thread has blitted from kept pictures: the tests check that the
// pictures are used wherever they can be.
int keptInkBlits();

} // namespace cv

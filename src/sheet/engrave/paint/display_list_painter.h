#pragma once
// Paints an engraving display list; reads the items, computes nothing.

#include "sheet/engrave/display_list.h"

#include <optional>

class QPainter;

namespace cv {

// Items in a role of the scheme take their colour from `roles` when given, at their own opacity.
void paintDisplayList(QPainter& painter, const DisplayList& items, const std::optional<InkRoles>& roles = {});

// How many fills of outlines this thread has blitted from kept pictures: the tests check that the
// pictures are used wherever they can be.
int keptInkBlits();

} // namespace cv

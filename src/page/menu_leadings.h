#pragma once
// Pictures at the start of the sheet's popup menu rows: an icon, or the letter "A" at a size (the
// size entries of the label and free-text menus).

#include "widgets/cv_icons.h"
#include "widgets/popups.h"

namespace cv {

CvMenuLeading iconLeading(CvIcon icon);
CvMenuLeading letterLeading(double size);

} // namespace cv

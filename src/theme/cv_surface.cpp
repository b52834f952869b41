/*
 * Assembles the two popup looks from the colours in force at the call; a returned surface holds
 * plain copies and does not follow later scheme changes.
 */
#include "theme/cv_surface.h"

#include "theme/cv_colors.h"
#include "theme/cv_scheme.h"

namespace cv {

namespace {

CvTextStyle smallHintStyle() {
    return {.color = argb(0xFF999999), .size = 10, .lineHeight = 1.2};
}

} // namespace

CvSurface CvSurface::chrome() {
    return {.background = CvColors::menuDropdownBg(),
            .borderColor = CvColors::borderMid(),
            .radius = 4,
            .itemStyle = CvTextStyles::chromeMenuItem(),
            .hintStyle = smallHintStyle()};
}

CvSurface CvSurface::sheet() {
    return {.background = CvColors::sheet(),
            .borderColor = CvColors::sheetChordBorder(),
            .radius = 12,
            .itemStyle = {.color = argb(0xFF1A1A1A), .size = 12, .lineHeight = 1.2},
            .hintStyle = smallHintStyle()};
}

} // namespace cv

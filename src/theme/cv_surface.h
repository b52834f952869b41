#pragma once
// The look of a popup panel in its two places: the window chrome (menu bar, toolbars, tab bar) and
// the sheet. Built anew at each use from the active colours, so a scheme or preset change reaches
// the next menu that opens.

#include "theme/cv_text_style.h"

namespace cv {

struct CvSurface {
    QColor background;
    QColor borderColor; // the 1 px outline
    double borderWidth = 1;
    double radius = 4;
    CvTextStyle itemStyle; // menu rows
    CvTextStyle hintStyle; // shortcut hints and other small texts

    // Menus of the window chrome: the drop-down colours, 4 px corners.
    static CvSurface chrome();
    // Context menus and steppers on the sheet: paper, the chord-box border, 12 px corners, dark text
    // in every scheme.
    static CvSurface sheet();

    bool operator==(const CvSurface&) const = default;
};

} // namespace cv

#pragma once
// The theme of the active colour scheme that the application hands to Qt, so that Qt's own controls
// (text, icons, tooltips, drop-down lists, checkboxes, buttons) match the scheme. A value: the
// widgets layer applies it to the application and again after a scheme change.

#include "theme/cv_text_style.h"

#include <QMargins>
#include <QPalette>

namespace cv {

struct CvColorRoles {
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background, onBackground;
    bool operator==(const CvColorRoles&) const = default;
};

struct CvTooltipLook {
    QMargins padding;
    QColor background;
    QColor border; // 1 px
    double radius = 4;
    CvTextStyle text;
    int delayMs = 500; // the pointer rests this long before a tooltip shows
};

struct CvTheme {
    bool dark = true;
    QFont font;              // default font of all text: the UI font with its fallbacks
    QColor textColor;        // body and display text
    QColor windowBackground; // window and canvas
    CvColorRoles roles;
    QColor iconColor;
    CvTooltipLook tooltip;

    static CvTheme forActiveScheme();

    // Qt's palette for the theme: window, base and button in the scheme's backgrounds, the accent
    // as highlight, faint text for disabled controls.
    QPalette palette() const;
};

} // namespace cv

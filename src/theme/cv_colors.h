#pragma once
// The colours that painting reads without going through the view tree: the active scheme and the
// chord-box colours. Both follow the display values that the settings controller installs, so a
// change of scheme reaches every view that rebuilds on a settings change. UI thread only.

#include "settings/app_settings.h"
#include "theme/cv_scheme.h"

#include <QLinearGradient>
#include <QPen>
#include <optional>

namespace cv {

class CvColors {
  public:
    CvColors() = delete;

    // The colours painting reads: those of the scheme in force.
    static const CvScheme& active() { return inForce(); }
    // The scheme in force (the dark one until the settings controller installs one).
    static const CvScheme& inForce();

    static bool istHell() { return active().istHell; }
    static QColor appBg() { return active().appBg; }
    static QColor barBg() { return active().barBg; }
    static QColor workBg() { return active().workBg; }
    static QColor songToolbarBg() { return active().songToolbarBg; }
    static QColor menuDropdownBg() { return active().menuDropdownBg; }
    static QColor panelBg() { return active().panelBg; }
    static QColor text() { return active().text; }
    static QColor textSecondary() { return active().textSecondary; }
    static QColor textTertiary() { return active().textTertiary; }
    static QColor border() { return active().border; }
    static QColor borderMid() { return active().borderMid; }
    static QColor accent() { return active().accent; }
    static QColor accentLight() { return active().accentLight; }
    static QColor accentBorder() { return active().accentBorder; }
    static QColor danger() { return active().danger; }
    static QColor dangerLight() { return active().dangerLight; }
    static QColor dangerMuted() { return active().dangerMuted; }
    static QColor success() { return active().success; }
    static QColor shortcutHint() { return active().shortcutHint; }
    static QColor closeDot() { return active().closeDot; }
    static QColor veil() { return active().veil; }
    static QColor sheet() { return active().sheet; }
    static QColor sheetEdge() { return active().sheetEdge; }

    // Tint of hovered and pressed controls: the scheme's overlay base at opacity
    // x × overlayFactor, kept within 0 .. 1 (callers pass 0.04 to 0.14).
    static QColor overlay(double x);

    // Chord-box fill and border of the preset in force; 0xFFBDC8DA and 0xFF6E7689 until one is installed.
    static QColor sheetChord();
    static QColor sheetChordBorder();

    // Fill of a chord box in relative (object bounding box) coordinates: none in print; with the
    // gradient on, dark colour at the bottom rising to the fill at 40 % and above; else the plain fill.
    static std::optional<QLinearGradient> sheetChordGradient(const AppSettings& settings, bool inPrint);
    // Transparent in print, else the border of the settings' preset.
    static QColor sheetChordBorderFor(const AppSettings& settings, bool inPrint);

    // A ticked checkbox: transparent fill in a light scheme, the accent in a dark one.
    static QColor checkboxFill();
    // The 1 px outline in borderMid. A dark scheme draws it only while the box is not ticked (the
    // accent fill shows instead); a light scheme draws it in every state. Qt::NoPen when not drawn.
    static QPen checkboxSide(bool ticked);
};

} // namespace cv

#pragma once
// Chord names as the bar items draw them: the display form typeset for screen or print in the chord
// font of the print look, measured, and placed in a zone the way chord names align (centred on the
// left or right inside the chord strip on screen, at the bottom in print).

#include "buses/view_flags.h"
#include "sheet/engrave/display_list.h"

#include <QRectF>
#include <QString>

namespace cv {

// Heights of the chord row: the strip, the name zone above it (print only), both together, and the
// zone the name sits in (the strip on screen).
double chordBalkenHeight(bool print);
double chordTextZoneHeight(bool print);
double chordRowHeight(bool print);
double chordNameZoneHeight(bool print);

struct ChordTextStyle {
    bool print = false;
    PrintModeVariant look = PrintModeVariant::off;
    double screenSize = 18;
    double printSize = 33.8;
    Argb color = 0xFF3D3D3D;
    bool strikeThrough = false;

    double size() const { return print ? printSize : screenSize; }
    QString family() const; // empty: the interface font
    int weight() const { return print ? 400 : 500; }
    friend bool operator==(const ChordTextStyle&, const ChordTextStyle&) = default;
};

// Characters of a chord name that are typeset: even the narrowest glyphs of the smallest chord size
// overflow the widest zone long before.
inline constexpr qsizetype kMaxDrawnChordLength = 256;

// The name's items in a zone: inset from the left (or the right with `right`), centred vertically on
// screen, on the zone's bottom in print. With `keepRightEnd`, a name wider than the zone keeps its right
// end at the zone's right edge and grows to the left.
DisplayList chordNameInZone(const QString& display, const ChordTextStyle& style, const QRectF& zone,
                            double inset, bool right = false, bool keepRightEnd = false);
double chordNameWidth(const QString& display, const ChordTextStyle& style);
// The size, at most the style's, at which the name as typeset advances no more than `room`: in print a
// name may run past its block but is set smaller where it would reach the next name.
double chordNameSizeWithin(const QString& display, const ChordTextStyle& style, double room);
// In print a name stands on its zone's bottom: how far the ink of the tallest names reaches above it.
double chordNameExtentAboveZoneBottom(const ChordTextStyle& style);

// The chord-name colour: ink in print, dark grey on screen; a chord hidden in print shows on screen
// in ink at 45 %.
Argb chordTextColor(bool print, bool hiddenInPrint);

} // namespace cv

#pragma once
// The pictures of the song toolbar: the icons of its thirteen buttons and the pictures in the rows of
// its flyouts. Music symbols are SMuFL glyphs, the rest text, standard icons or small painters;
// each takes the colour it is given.

#include "widgets/popup_overlay.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace cv {

enum class StIcon {
    lyrics,
    notes,
    compass,
    repeat,
    section,
    volta,
    jump,
    segno,
    coda,
    barline,
    timeSig,
    scissors,
    text
};

// The box an icon is laid out in.
QSizeF stIconSize(StIcon icon);
// Paints the icon centred in `box`. `shifted`: the notes glyph 3 px lower, as the button shows it.
void paintStIcon(QPainter& p, StIcon icon, const QRectF& box, const QColor& colour, bool shifted = true);

// Dashed frame: dashes 2 long every 3.5 along each edge, half a pixel in.
void paintDashedRect(QPainter& p, const QRectF& area, const QColor& colour);
// A tie bowed downwards, thicker in the middle.
void paintTieGlyph(QPainter& p, const QRectF& area, const QColor& colour);
// A tuplet bracket with hooks down and a gap of 5 in the middle.
void paintTupletBracket(QPainter& p, const QRectF& area, const QColor& colour);
enum class StrichGlyphKind { doubleBar, finalBar };
void paintStrichPreview(QPainter& p, const QRectF& area, StrichGlyphKind kind, const QColor& colour);

// Flyout row pictures.
CvMenuLeading notenFlyoutGlyph(const QString& smufl); // 16 px with 8 px above
CvMenuLeading tupletFlyoutGlyph();
CvMenuLeading dottedFlyoutGlyph();
CvMenuLeading accidentalFlyoutGlyph();
CvMenuLeading tieFlyoutGlyph();
CvMenuLeading strichFlyoutGlyph(StrichGlyphKind kind);

} // namespace cv

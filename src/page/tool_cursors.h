#pragma once
// The glyphs that follow the pointer while a placement tool is active: the volta bracket with its
// ending number, the marker tool's glyph of each kind (segno, coda, texts, repeat and barline
// signs, the time-signature icon), the pending section label and the free-text "T". Each measures
// and paints itself centred on a point; the tool layer shows one at a time.

#include "model/marker_kind.h"

#include <QPainter>
#include <QSizeF>
#include <QString>

namespace cv {

// What the cursor shows.
struct ToolCursorGlyph {
    enum class Kind { volta, marker, section, freeText };
    Kind kind = Kind::volta;
    int voltaNumber = 1;                   // volta: 1 or 2
    MarkerKind marker = MarkerKind::segno; // marker
    QString sectionText;                   // section
    friend bool operator==(const ToolCursorGlyph&, const ToolCursorGlyph&) = default;
};

QSizeF toolCursorSize(const ToolCursorGlyph& glyph);
// Paints the glyph with its box centred on `centre`.
void paintToolCursor(QPainter& p, const ToolCursorGlyph& glyph, QPointF centre);

// The repeat sign of the marker tool: 1 repeat start, -1 repeat end, 0 both sides.
QSizeF wdhCursorSize(int direction);
void paintWdhCursor(QPainter& p, QPointF topLeft, int direction);

} // namespace cv

#pragma once
// One note or rest of a bar as drawn items: heads (or a chord of heads on one stem), stem, flag, dot
// and accidentals, or the rest sign with its dot. The glyph box is 24 wide; the head centre lies 7
// from its left edge at half its height. Everything musical (step, stem direction, beamed stem length,
// chord offsets, accidentals, displaced heads) is decided by the caller.

#include "settings/app_settings.h"
#include "sheet/engrave/display_list.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/staff_spelling.h"

#include <QList>
#include <optional>

namespace cv {

struct NoteGlyph {
    double value = 1; // beats: 4 whole … 0.25 sixteenth, dotted 3, 1.5, 0.75, 0.375
    bool dimmed = false;
    bool isRest = false;
    bool beamed = false;
    bool stemDown = false;
    std::optional<double> stemLength; // from the beam layout
    QList<int> chordSteps;            // offsets of the other heads, up positive
    AccidentalGlyph accidental;
    QList<AccidentalGlyph> chordAccidentals;
    bool displaced = false;
    QList<bool> chordDisplaced;
    std::optional<Argb> color;
    bool highlighted = false;
    friend bool operator==(const NoteGlyph&, const NoteGlyph&) = default;
};

struct GlyphStyle {
    NoteStyle noteStyle = NoteStyle::sebastian;
    double scale = 1; // 1.5 in print
    Argb accent = 0xFF3B82F6;
};

// The items of a glyph whose box has its top-left corner at `origin` and the given height.
DisplayList noteGlyphItems(const NoteGlyph& glyph, const GlyphStyle& style, const GlyphMetrics& metrics,
                           QPointF origin, double boxHeight);

// The rest sign of a value, with the dot appended for dotted values.
QString restGlyphText(double value);

// Text centred horizontally on a point with its baseline there.
DrawItem centredGlyph(const QString& text, const QString& family, double size, QPointF at, Argb color,
                      const GlyphMetrics& metrics);

} // namespace cv

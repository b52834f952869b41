#pragma once
// Note and rest decomposition: the standard printable values, and how notes, rests and gaps of a bar
// split into them. Beats are quarter-note beats from the bar's start; all functions are pure.

#include "model/bar.h"

#include <QList>
#include <array>
#include <optional>

namespace cv {

// Longest first; every rule that takes the first value that fits searches in this order.
inline constexpr std::array<double, 9> kStandardNoteValues = {4, 3, 2, 1.5, 1, 0.75, 0.5, 0.375, 0.25};

// One printable piece of a note or rest.
struct Piece {
    double length = 0;
    double start = 0;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// Whether a note of at most one beat unit that crosses a beat boundary may stay one glyph.
bool syncopationSingleAllowed(bool syncopationSingleGlyph, double beatUnit, double barLength, double length,
                              double start);
// The pieces of one note, in time order, tied one to the next.
QList<Piece> decomposeNoteValue(bool syncopationSingleGlyph, double start, double length, double barLength,
                                double beatUnit);
// The pieces of one rest, in time order.
QList<Piece> decomposeRest(double start, double length, double barLength, double beatUnit);
// The rest piece that covers a beat: a written rest, or a piece of a gap between notes; none under a note.
std::optional<Piece> restPieceAt(const QList<Note>& notes, double barLength, double beat, double beatUnit);
// Standard values covering a length from a start beat (no bar middle is kept here).
QList<double> splitToStandardValues(double start, double length, double barLength);
// The largest standard value not above the value; 0.0625 below every standard value.
double floorToStandardNoteValue(double value);
// The standard value nearest to a length among those up to `largest` that lie on the grid.
double snapToStandardNoteValue(double length, double largest, double gridStep);
bool isDottedRest(double length);

} // namespace cv

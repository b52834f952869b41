#pragma once
// Ties, slurs and chord bows inside one bar: end points, directions and the crescent shapes drawn for
// them. Bows across a barline are drawn by the line, not here.

#include "model/bar.h"
#include "sheet/engrave/display_list.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/row_geometry.h"

#include <functional>
#include <optional>

namespace cv {

struct Tie {
    double sourceX = 0;
    bool stemDown = false; // the tie arches upwards
    double targetX = 0;
    double y = 0;
    friend bool operator==(const Tie&, const Tie&) = default;
};

struct Slur {
    double aX = 0;
    double aY = 0;
    double bX = 0;
    double bY = 0;
    bool stemDown = false; // the slur arches upwards
    friend bool operator==(const Slur&, const Slur&) = default;
};

QList<Tie> intraBarTies(const RowGeometry& row, const QList<ResolvedEntry>& entries,
                        const std::function<int(int)>& renderedStepOf);
QList<Slur> intraBarSlurs(const RowGeometry& row, const QList<ResolvedEntry>& entries,
                          const std::function<int(int)>& renderedStepOf);

struct ChordBows {
    QList<Slur> slurs;
    QList<Tie> ties;
};
// Bows between the automatic notes of neighbouring chord blocks whose first has a bow to the next.
ChordBows autoChordBows(const RowGeometry& row, const Bar& bar, AutoChordNotesMode mode,
                        const std::optional<QList<QList<int>>>& voicings);

DisplayList tieItems(const QList<Tie>& ties, Argb color, double scale);
DisplayList slurItems(const QList<Slur>& slurs, Argb color, double scale);

} // namespace cv

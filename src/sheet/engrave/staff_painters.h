#pragma once
// The parts of a bar that are not note glyphs: ledger lines above and below the staff, rhythm slashes
// in place of notation, and the bar of a multi-bar rest.

#include "model/bar.h"
#include "sheet/engrave/display_list.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/row_geometry.h"

#include <QMap>
#include <functional>
#include <optional>

namespace cv {

struct LedgerLines {
    Argb color = kInk;
    double thickness = 1;
    std::function<double(int)> xShift; // extra x per note index
    QMap<int, int> steps;              // spelt steps by note index
    std::optional<double> fixedX;      // one centre x for every note
};

// Lines of 20 × scale at every even step between the staff and each note outside it; the notes of a
// chord share their lines.
DisplayList ledgerLineItems(const RowGeometry& row, const QList<ResolvedEntry>& notes, const LedgerLines& in);

// Slashes per chord block: one per beat (at least one), 14 wide and 27 high, rising to the right.
DisplayList staffSlashItems(const RowGeometry& row, const QList<ChordBar>& blocks, bool print);

// The thick bar of a multi-bar rest with its end strokes, kept `inset` from the box's ends.
DisplayList multiRestItems(double width, double middleY, double scale, Argb color, double inset);

} // namespace cv

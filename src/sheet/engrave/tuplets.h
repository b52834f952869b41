#pragma once
// Triplet brackets: one per written triplet of a bar with three slots even when members are missing,
// and a fainter one over the triplet being entered note by note.

#include "sheet/engrave/display_list.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/row_geometry.h"

#include <QMap>
#include <QSet>
#include <optional>

namespace cv {

struct TupletMember {
    double x = 0;
    double y = 0; // the head's height at this slot
    double xEnd = 0;
    friend bool operator==(const TupletMember&, const TupletMember&) = default;
};

struct TupletGroup {
    QList<TupletMember> members; // slots 0, 1, 2
    bool stemDown = false;       // the bracket sits close above the heads
    bool buildUp = false;        // the triplet being entered
    bool allShort = false;       // every member an eighth or shorter
    friend bool operator==(const TupletGroup&, const TupletGroup&) = default;
};

// The triplet being entered in this bar: its start beat, the written value of one member, filled slots.
struct TupletBuildUp {
    double startBeat = 0;
    double noteSpan = 0;
    QSet<int> filledSlots;
    double slotBeat(int slot) const { return startBeat + slot * noteSpan * 2 / 3; }
};

QList<TupletGroup> tupletGroups(const RowGeometry& row, const QMap<int, int>& stepOf,
                                const QList<ResolvedEntry>& entries,
                                const std::optional<TupletBuildUp>& buildUp);

// Brackets with their hooks and the number 3 in the gap; build-up brackets fainter.
DisplayList tupletBracketItems(const QList<TupletGroup>& groups, Argb color, double scale);

} // namespace cv

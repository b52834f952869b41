#pragma once
// Beam groups per time signature, stem directions, beam slants with their limits, minimum stems, and
// the beam shapes. Notes are addressed by their index in the bar's resolved entries.

#include "sheet/engrave/display_list.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/row_geometry.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <functional>

namespace cv {

// A note's length for beaming: a tuplet member counts its length × r / (r − 1).
double effectiveBeamLength(const Note& note);

// Groups of at least two beamable notes, in list order.
QList<QList<int>> beamGroups(const QList<ResolvedEntry>& entries, double beatUnit, double barLength);

// The direction of a group's stems: by the member farthest from the middle line (the higher on a tie).
bool stemDownForGroup(const QList<int>& group, const std::function<int(int)>& stepOf);

// The largest beam slant in pixels for a step difference between the outer notes.
double slantInPxForStepDiff(int stepDiff, bool twoMembers, double spanX);

struct BeamLayout {
    QList<int> members;
    bool stemDown = false;
    QPointF start; // first member's stem x, beam y there
    QPointF end;   // last member's stem x, beam y there
    QMap<int, double> stemLengths;
    QMap<int, QPointF> stemEnds;
    friend bool operator==(const BeamLayout&, const BeamLayout&) = default;
};

// One layout per group. `stepOf`: spelt steps (may lack entries); `xShift`: extra x per index.
QList<BeamLayout> computeBeamLayouts(const RowGeometry& row, const QList<QList<int>>& groups,
                                     const QMap<int, int>& stepOf, const QList<ResolvedEntry>& entries,
                                     const std::function<double(int)>& xShift = {});

struct BeamSegment {
    QList<QPointF> points; // the beam's reference line, left to right
    friend bool operator==(const BeamSegment&, const BeamSegment&) = default;
};

// The primary beam of each layout and the secondary beams of its sixteenth runs.
QList<BeamSegment> beamSegments(const QList<BeamLayout>& layouts, const QList<ResolvedEntry>& entries,
                                double scale);
// Beams are 4.5 × scale thick and hang below their reference line.
DisplayList beamItems(const QList<BeamSegment>& segments, Argb color, double scale);

} // namespace cv

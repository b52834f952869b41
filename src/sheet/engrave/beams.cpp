/*
 * Works out which notes of a bar share a beam, and where beams and stems go. The steps run in
 * order: entries are grouped, each group gets a sloped line with a stem end per member, the lines
 * become segments for the first and second beam, and the segments become polygons. Groups and
 * layouts refer to notes by their index in the entry list, so the same unchanged list must be
 * passed to each step that takes one. Canvas y grows downward throughout.
 */
#include "sheet/engrave/beams.h"

#include "model/beat_tolerance.h"
#include "model/pitch.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cv {

namespace {

bool near(double a, double b) {
    return std::abs(a - b) < kBeatEps;
}

// A note without pitch is given step -1, so that direction and slant can still be computed.
int staffStepOfNote(const Note& n, int clefStepOffset) {
    return n.pitchMidi ? staffStepFromMidi(*n.pitchMidi, clefStepOffset) : -1;
}

} // namespace

// Gives the written length of a tuplet note, which decides its number of beams. A triplet eighth
// lasts 1/3 beat; with ratio 3 it becomes 1/3 × 3/2 = 0.5, an eighth again and not a sixteenth.
// Ratios below 2 are passed over, as 1 would divide by zero.
double effectiveBeamLength(const Note& note) {
    if (note.tupletRatio && *note.tupletRatio >= 2) {
        const double r = *note.tupletRatio;
        return note.lengthBeats * r / (r - 1);
    }
    return note.lengthBeats;
}

// One pass collects indices in `group` and closes it at each reason to break the beam. The
// previous slot and step carry over between notes and are cleared where the next note must not be
// compared with the one before.
QList<QList<int>> beamGroups(const QList<ResolvedEntry>& entries, double beatUnit, double barLength) {
    const double c = std::min(beatUnit, 1.0);
    const bool commonTime = near(barLength, 4) && near(beatUnit, 1);
    QList<QList<int>> groups;
    QList<int> group;
    std::optional<double> prevSlot;
    std::optional<int> prevStep;
    const auto close = [&] {
        // A lone note is dropped here, so every group returned has at least two members.
        if (group.size() >= 2) groups << group;
        group.clear();
    };

    for (int i = 0; i < entries.size(); ++i) {
        const Note& n = entries[i].note;
        if (!n.isRest && i > 0) {
            const Note& p = entries[i - 1].note;
            // Further notes of a chord are skipped, so the chord is represented by its first
            // entry. Only the entry just before is compared, so the notes of a chord must stand
            // next to each other.
            if (!p.isRest && near(p.startBeat, n.startBeat) && near(p.lengthBeats, n.lengthBeats)) continue;
        }
        const double eff = effectiveBeamLength(n);
        if (n.isRest || eff >= c - kBeatEps) {
            close();
            prevSlot.reset();
            prevStep.reset();
            continue;
        }
        // In common time a slot is half a bar, otherwise one beat unit: start 1.5 falls in slot 0
        // and start 2 in slot 1. The tolerance lifts a start that rounding left just below a
        // boundary.
        const double slot =
            std::floor(commonTime ? n.startBeat / 2 + kBeatEps : n.startBeat / beatUnit + kBeatEps);

        bool sixteenthBreak = false;
        if (commonTime && !group.isEmpty() &&
            std::floor(n.startBeat + kBeatEps) !=
                std::floor(entries[group.last()].note.startBeat + kBeatEps)) {
            // Plain eighths may beam across a beat within the half bar, so starts 0, 0.5, 1 and
            // 1.5 stay together. Once this note or a collected one is a sixteenth or shorter, the
            // beam breaks at the beat.
            sixteenthBreak = eff < 0.4999 || std::any_of(group.begin(), group.end(), [&](int m) {
                                 return effectiveBeamLength(entries[m].note) < 0.4999;
                             });
        }
        if (!group.isEmpty()) {
            const Note& last = entries[group.last()].note;
            // Index 0 opens a new tuplet, so two triplets in a row get separate beams although
            // their ratios match.
            if (n.tupletRatio.value_or(0) != last.tupletRatio.value_or(0) ||
                (n.tupletRatio && n.tupletIndex == 0)) {
                close();
                prevSlot.reset();
                prevStep.reset();
            }
        }
        if ((prevSlot && slot != *prevSlot) || sixteenthBreak) {
            close();
            prevStep.reset();
        }
        const std::optional<int> step =
            n.pitchMidi ? std::optional<int>(staffStepFromMidi(*n.pitchMidi)) : std::nullopt;
        // A leap of more than 10 staff steps splits the beam; exactly 10 does not. Notes without
        // pitch never cause a split.
        if (!group.isEmpty() && prevStep && step && std::abs(*step - *prevStep) > 10) close();
        group << i;
        prevSlot = slot;
        prevStep = step;
    }
    close();
    return groups;
}

// The step farthest from 0 decides for the whole group, and on a tie the positive one: steps -3
// and 3 give 3.
bool stemDownForGroup(const QList<int>& group, const std::function<int(int)>& stepOf) {
    if (group.isEmpty()) return false;
    int chosen = stepOf(group.first());
    for (int i = 1; i < group.size(); ++i) {
        const int s = stepOf(group[i]);
        if (std::abs(s) > std::abs(chosen) || (std::abs(s) == std::abs(chosen) && s > chosen)) chosen = s;
    }
    return stemDownForStep(chosen);
}

double slantInPxForStepDiff(int stepDiff, bool twoMembers, double spanX) {
    if (stepDiff < 1) return 0;
    double factor = 1.5;
    if (stepDiff == 1)
        factor = 0.25;
    else if (stepDiff == 2)
        factor = 0.5;
    else if (stepDiff == 3)
        factor = 0.75;
    else if (stepDiff <= 5)
        factor = 1.0;
    else if (stepDiff == 6)
        factor = 1.25;
    // The steepest slant allowed: 4 steps give 9, and 7 or more give 13.5. Pairs and short beams
    // are held to 4.5, since the same rise over a short span looks much steeper.
    const double px = 9 * factor;
    return twoMembers || spanX < 30 ? std::min(px, 4.5) : px;
}

QList<BeamLayout> computeBeamLayouts(const RowGeometry& row, const QList<QList<int>>& groups,
                                     const QMap<int, int>& stepOf, const QList<ResolvedEntry>& entries,
                                     const std::function<double(int)>& xShift) {
    const double v = row.scale;
    const double stemScale = printStemScale(v);
    const double h = headEdgeHalfW(row.noteStyle, v);
    // A step supplied by the caller takes precedence over the one derived from the pitch.
    const auto stepOfIndex = [&](int i) {
        return stepOf.contains(i) ? stepOf.value(i) : staffStepOfNote(entries[i].note, row.clefStepOffset);
    };

    QList<BeamLayout> layouts;
    for (const QList<int>& group : groups) {
        if (group.size() < 2) continue;
        BeamLayout out;
        out.members = group;
        // Outside mode B stems point up and all heads lie on the middle line, so the beams come
        // out level.
        out.stemDown = row.modeB && stemDownForGroup(group, stepOfIndex);
        const bool down = out.stemDown;

        // After this step, each member has its head y (the outer head of a chord) and natural stem tip.
        QList<double> headY, tip, stemX;
        for (int i : group) {
            const Note& n = entries[i].note;
            double y = row.middleY;
            if (row.modeB) {
                if (!n.pitchMidi) {
                    y = row.middleY + 4.5 * v;
                } else {
                    int step = staffStepFromMidi(*n.pitchMidi, row.clefStepOffset);
                    bool chord = false;
                    // The group holds one index per chord, so the other heads are looked up among
                    // all entries. The head nearest the beam counts, the lowest step with stems
                    // down and the highest with stems up; measured from another head, the stem
                    // could end inside the chord.
                    for (int j = 0; j < entries.size(); ++j) {
                        const Note& o = entries[j].note;
                        if (j == i || o.isRest || !o.pitchMidi) continue;
                        if (!near(o.startBeat, n.startBeat) || !near(o.lengthBeats, n.lengthBeats)) continue;
                        chord = true;
                        const int s = staffStepFromMidi(*o.pitchMidi, row.clefStepOffset);
                        step = down ? std::min(step, s) : std::max(step, s);
                    }
                    // The supplied step moves a single note only; a chord keeps the steps of its
                    // pitches.
                    if (!chord && stepOf.contains(i)) step = stepOf.value(i);
                    y = row.stepY(step);
                }
            }
            headY << y;
            tip << (down ? y + 31.5 * stemScale : y - 31.5 * stemScale);
            const double shift = xShift ? xShift(i) : 0.0;
            // Up stems stand at the head's right side and down stems at its left, half a unit
            // inside the edge.
            stemX << row.headX(n.startBeat) + (down ? 0.5 - h : h - 0.5) + shift;
        }

        const double spanX = std::abs(stemX.last() - stemX.first());
        const int stepDiff = std::abs(stepOfIndex(group.last()) - stepOfIndex(group.first()));
        const double limit = slantInPxForStepDiff(stepDiff, group.size() == 2, spanX);
        double slant = tip.last() - tip.first();
        if (std::abs(slant) >= 0.001 && limit >= 0.001)
            slant = std::clamp(slant, -limit, limit);
        else
            slant = 0;

        // The end lying farther out in the stem direction keeps its natural tip.
        double startY, endY;
        // The other end is moved outward to meet the limited slant, so neither end stem gets
        // shorter. For up stems with tips at 50 and 32 and a limit of 4.5, the end stays at 32 and
        // the start moves from 50 to 36.5.
        if (!down) {
            if (tip.first() > tip.last()) {
                endY = tip.last();
                startY = endY - slant;
            } else {
                startY = tip.first();
                endY = startY + slant;
            }
        } else if (tip.first() >= tip.last()) {
            startY = tip.first();
            endY = startY + slant;
        } else {
            endY = tip.last();
            startY = endY - slant;
        }

        double shortest = 0;
        for (int k = 0; k < group.size(); ++k) {
            // Places each stem end on the beam by its share of the width; stems at practically the
            // same x would divide by zero and take the start height.
            const double t = spanX < 0.001 ? 0 : (stemX[k] - stemX.first()) / (stemX.last() - stemX.first());
            const double beamY = spanX < 0.001 ? startY : startY + t * (endY - startY);
            const double length = down ? beamY - headY[k] : headY[k] - beamY;
            out.stemLengths[group[k]] = length;
            out.stemEnds[group[k]] = QPointF(stemX[k], beamY);
            shortest = k == 0 ? length : std::min(shortest, length);
        }
        out.start = QPointF(stemX.first(), startY);
        out.end = QPointF(stemX.last(), endY);

        const double minimum = 22.5 * stemScale;
        // An inner head can lie close to the beam or even beyond it. The whole beam then moves
        // outward by what the shortest stem lacks, which keeps its slant: with a minimum of 22.5
        // and a shortest stem of 15, every stem grows by 7.5.
        if (shortest < minimum) {
            const double missing = minimum - shortest;
            const double dy = down ? missing : -missing;
            for (int i : group) {
                out.stemLengths[i] += missing;
                out.stemEnds[i].ry() += dy;
            }
            out.start.ry() += dy;
            out.end.ry() += dy;
        }
        layouts << out;
    }
    return layouts;
}

QList<BeamSegment> beamSegments(const QList<BeamLayout>& layouts, const QList<ResolvedEntry>& entries,
                                double scale) {
    const double v = scale;
    QList<BeamSegment> segments;
    for (const BeamLayout& l : layouts) {
        // The first beam extends a little past the outer stems, so that their full width is
        // covered.
        segments << BeamSegment{{l.start - QPointF(0.6 * v, 0), l.end + QPointF(0.6 * v, 0)}};
        // The second beam lies on the side of the heads. With beams 4.5 × v thick, a step of 6.75
        // × v leaves a gap of 2.25 × v in both directions.
        const QPointF level(0, l.stemDown ? -6.75 * v : 6.75 * v);
        const QList<int>& m = l.members;
        int k = 0;
        while (k < m.size()) {
            if (effectiveBeamLength(entries[m[k]].note) >= 0.4999) {
                ++k;
                continue;
            }
            int last = k;
            // Neighbouring members shorter than an eighth form a run and share one second beam;
            // the limit just under 0.5 keeps rounded eighths out.
            while (last + 1 < m.size() && effectiveBeamLength(entries[m[last + 1]].note) < 0.4999)
                ++last;
            const QPointF a = l.stemEnds.value(m[k]);
            if (last > k) {
                segments << BeamSegment{{a + level, l.stemEnds.value(m[last]) + level}};
            } else {
                // A single short note gets a stub 0.4 of the way to a neighbour: the next one, or
                // the previous one for the last member, as in a dotted eighth and a sixteenth.
                // Groups have at least two members, so one of them exists.
                const bool towardsNext = k + 1 < m.size();
                const QPointF neighbour = l.stemEnds.value(m[towardsNext ? k + 1 : k - 1]);
                const QPointF partial = a + 0.4 * (neighbour - a);
                segments << (towardsNext ? BeamSegment{{a + level, partial + level}}
                                         : BeamSegment{{partial + level, a + level}});
            }
            k = last + 1;
        }
    }
    return segments;
}

DisplayList beamItems(const QList<BeamSegment>& segments, Argb color, double scale) {
    DisplayList items;
    const QPointF thick(0, 4.5 * scale);
    for (const BeamSegment& s : segments) {
        for (int i = 0; i + 1 < s.points.size(); ++i) {
            const QPointF p = s.points[i];
            const QPointF q = s.points[i + 1];
            // The thickness is added straight downward whatever the slant, so the beam's ends stay
            // vertical like the stems.
            items << DrawItem{
                .kind = DrawItem::Kind::polygon, .color = color, .points = {p, q, q + thick, p + thick}};
        }
    }
    return items;
}

} // namespace cv

/*
 * Collects a bar's triplet notes into groups of three slots and draws a bracket over each group.
 * tupletGroups works out each triplet's start from a note's own beat, place and written length, so
 * notes find each other without any stored link. Notes on the slots of the triplet being entered
 * are held back from that pass and get one group of their own, appended last. tupletBracketItems
 * needs nothing but the finished groups, a colour and a scale.
 */
#include "sheet/engrave/tuplets.h"

#include "model/beat_tolerance.h"
#include "model/pitch.h"
#include "sheet/engrave/beams.h"

#include <cmath>

namespace cv {

namespace {

// A triplet has the places 0, 1 and 2; a note claiming any other place belongs to none.
bool isTripletMember(const Note& n) {
    return n.tupletRatio == 3 && n.tupletIndex.has_value() && *n.tupletIndex >= 0 && *n.tupletIndex <= 2;
}

// The entry at the place nearest to `place` among the filled places (the lower one of two as near).
int nearestMember(const QMap<int, int>& byPlace, int place) {
    // The -1 survives only for an empty map. Callers use the result as an index into the entries,
    // so they must pass at least one filled place.
    int chosen = -1;
    int best = 0;
    for (auto it = byPlace.cbegin(); it != byPlace.cend(); ++it) {
        const int distance = std::abs(it.key() - place);
        // QMap walks its keys upwards, so the strict comparison is what keeps the lower place on a
        // tie: with 0 and 2 filled, place 1 takes the entry at 0.
        if (chosen < 0 || distance < best) {
            best = distance;
            chosen = it.value();
        }
    }
    return chosen;
}

} // namespace

QList<TupletGroup> tupletGroups(const RowGeometry& row, const QMap<int, int>& stepOf,
                                const QList<ResolvedEntry>& entries,
                                const std::optional<TupletBuildUp>& buildUp) {
    const double v = row.scale;
    // Added to a slot's x to give its xEnd, where the bracket's right end stops.
    const double m = printHeadScale(row.noteStyle, v) * 12 / 2 - 0.5;
    // Reads the tuplet index unchecked, so isTripletMember must have held for the note first.
    const auto belongsToBuildUp = [&](const Note& n) {
        return buildUp && std::abs(n.startBeat - buildUp->slotBeat(*n.tupletIndex)) < kBeatEps;
    };
    // A step already worked out for the entry wins over one derived from its pitch; a note with
    // neither has no step.
    const auto stepFor = [&](int i) -> std::optional<int> {
        if (stepOf.contains(i)) return stepOf.value(i);
        const Note& n = entries[i].note;
        if (n.pitchMidi) return staffStepFromMidi(*n.pitchMidi, row.clefStepOffset);
        return std::nullopt;
    };
    // Page y grows downwards, so at scale 1 a step of 2 lies 9 above the middle line. A note
    // without a step is put 4.5 below it, and outside modeB every head sits on the line itself.
    const auto yFor = [&](std::optional<int> step) {
        if (!row.modeB) return row.middleY;
        return step ? row.middleY - *step * 4.5 * v : row.middleY + 4.5 * v;
    };

    QList<int> candidates;
    for (int i = 0; i < entries.size(); ++i) {
        if (isTripletMember(entries[i].note) && !belongsToBuildUp(entries[i].note)) candidates << i;
    }

    QList<TupletGroup> groups;
    QList<double> made;
    for (int c : candidates) {
        const Note& n = entries[c].note;
        // Three members share the time of two written values, so slots lie two thirds of the
        // written length apart. A note of length 0.5 at place 2 starting at beat 1.6667 gives a
        // spacing of 0.3333 and a triplet start of beat 1.
        const double o = n.lengthBeats * 2 / 3;
        const double t = n.startBeat - *n.tupletIndex * o;
        // Thirds of a beat are not exact in a double, so starts are compared within a tolerance.
        // The first member met builds the group and the others end here.
        if (std::any_of(made.begin(), made.end(), [t](double s) { return std::abs(s - t) < kBeatEps; }))
            continue;
        made << t;
        QMap<int, int> members; // tuplet index -> entry
        for (int d : candidates) {
            const Note& e = entries[d].note;
            // Measured with the first member's spacing, not the note's own. Where several notes
            // share a place, as in a chord, the earliest entry stands for it. The note that opened
            // the group matches itself, so the map is never empty.
            if (std::abs(e.startBeat - *e.tupletIndex * o - t) < kBeatEps &&
                !members.contains(*e.tupletIndex)) {
                members.insert(*e.tupletIndex, d);
            }
        }
        TupletGroup g;
        g.allShort = std::all_of(members.begin(), members.end(),
                                 [&](int d) { return effectiveBeamLength(entries[d].note) < 0.9999; });
        QList<std::optional<int>> steps;
        for (int j = 0; j < 3; ++j) {
            // An empty slot borrows the height of its nearest filled neighbour but keeps its own
            // x, so the bracket spans the full triplet.
            const int chosen = members.contains(j) ? members.value(j) : nearestMember(members, j);
            const std::optional<int> step = stepFor(chosen);
            steps << step;
            const double x = row.headX(t + j * o);
            g.members << TupletMember{x, yFor(step), x + m};
        }
        // The step farthest from the middle line decides the stem direction, the earlier slot
        // winning a tie: steps 1, -4 and 4 give -4. Without any step it is decided for step 0.
        if (row.modeB) {
            int far = 0;
            bool any = false;
            for (const auto& s : steps) {
                if (s && (!any || std::abs(*s) > std::abs(far))) {
                    far = *s;
                    any = true;
                }
            }
            g.stemDown = stemDownForStep(far);
        }
        groups << g;
    }

    if (buildUp) {
        QMap<int, int> slotNotes;
        QList<int> filled = buildUp->filledSlots.values();
        std::sort(filled.begin(), filled.end());
        for (int slot : filled) {
            for (int i = 0; i < entries.size(); ++i) {
                const Note& n = entries[i].note;
                // Matched by ratio and beat alone, without the tuplet index; the first entry found
                // on the slot stands for it.
                if (n.tupletRatio == 3 && std::abs(n.startBeat - buildUp->slotBeat(slot)) < kBeatEps) {
                    slotNotes.insert(slot, i);
                    break;
                }
            }
        }
        // With no note found there is no height to borrow, and nearestMember would return -1.
        if (!slotNotes.isEmpty()) {
            TupletGroup g{.buildUp = true};
            g.allShort = std::all_of(slotNotes.begin(), slotNotes.end(),
                                     [&](int d) { return effectiveBeamLength(entries[d].note) < 0.9999; });
            for (int i = 0; i < 3; ++i) {
                const int chosen = slotNotes.contains(i) ? slotNotes.value(i) : nearestMember(slotNotes, i);
                const double x = row.headX(buildUp->slotBeat(i));
                // The height comes from the pitch through the row here, not from stepOf, and is an
                // offset from the middle line.
                const double y =
                    row.modeB ? row.middleY + row.noteYFor(entries[chosen].note.pitchMidi) : row.middleY;
                g.members << TupletMember{x, y, x + m};
            }
            groups << g;
        }
    }
    return groups;
}

DisplayList tupletBracketItems(const QList<TupletGroup>& groups, Argb color, double scale) {
    const double s = scale;
    DisplayList items;
    for (const TupletGroup& g : groups) {
        if (g.members.isEmpty()) continue;
        // The smallest y is the highest head, and the bracket must clear that one.
        double top = g.members.first().y;
        for (const TupletMember& m : g.members)
            top = std::min(top, m.y);
        // With the highest head at 100 and scale 1 the line lies at 84 for stems down, 54 when all
        // members are short and 56 otherwise. Upward stems need the larger lift because they rise
        // between heads and bracket.
        const double lift = g.stemDown ? 16 : g.allShort ? 46 : 44;
        const double yb = top - lift * s;
        const double x0 = g.members.first().x;
        const double x1 = g.members.last().xEnd;
        const double mid = (x0 + x1) / 2;
        const Argb lines = g.buildUp ? withAlpha(color, 0.55) : color;
        const Argb number = g.buildUp ? withAlpha(color, 0.7) : color;
        // The two halves stop 5 scaled units either side of the middle, leaving the gap for the
        // number; their outer ends hook 4 units down towards the heads.
        items << DrawItem{.kind = DrawItem::Kind::polyline,
                          .color = lines,
                          .strokeWidth = 1.3 * s,
                          .points = {QPointF(x0, yb + 4 * s), QPointF(x0, yb), QPointF(mid - 5 * s, yb)}};
        items << DrawItem{.kind = DrawItem::Kind::polyline,
                          .color = lines,
                          .strokeWidth = 1.3 * s,
                          .points = {QPointF(mid + 5 * s, yb), QPointF(x1, yb), QPointF(x1, yb + 4 * s)}};
        items << DrawItem{.kind = DrawItem::Kind::text,
                          .color = number,
                          .text = QStringLiteral("3"),
                          .size = 11 * s,
                          .weight = 700,
                          .italic = true,
                          .at = QPointF(mid, yb)};
    }
    return items;
}

} // namespace cv

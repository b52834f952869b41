/*
 * Works in two stages: the first three functions find which neighbouring notes or chord blocks are
 * joined and store end points and a direction, then tieItems and slurItems turn these into
 * crescents. The end points are still at the heads' x; the horizontal trimming happens in the
 * second stage. Y grows downwards, and stemDown means that the bow arches upwards. A tie has one y
 * for both ends, while a slur keeps one for each.
 */
#include "sheet/engrave/bows.h"

#include "model/auto_chord_notes.h"
#include "model/pitch.h"

namespace cv {

namespace {

// One step is 4.5 scaled pixels, and higher steps have a smaller y. Outside mode B the step is
// ignored and each head sits on the middle line.
double headY(const RowGeometry& row, int step) {
    return row.modeB ? row.middleY - step * 4.5 * row.scale : row.middleY;
}

bool bowless(const ChordBar& c) {
    return c.isNoChord() || c.isSlash() || c.chord.trimmed().isEmpty();
}

// The head y of a pitch in the row: pitchless notes lie one step below the middle line.
double pitchY(const RowGeometry& row, std::optional<int> pitch) {
    if (!row.modeB) return row.middleY;
    return row.middleY + row.noteYFor(pitch);
}

// A crescent: the outer curve bulges 16a, the inner 12.8a, in direction `dir`.
DrawItem crescent(QPointF a, QPointF b, double dir, double scale, Argb color) {
    // The outline goes from a over the outer point to b and returns over the inner point to a, so
    // the bow is thickest in the middle, where the two points are 3.2 × scale apart, and pointed
    // at both ends.
    const QPointF mid((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    return DrawItem{.kind = DrawItem::Kind::shape,
                    .color = color,
                    .points = {a, QPointF(mid.x(), mid.y() + dir * 16 * scale), b,
                               QPointF(mid.x(), mid.y() + dir * 12.8 * scale), a}};
}

} // namespace

QList<Tie> intraBarTies(const RowGeometry& row, const QList<ResolvedEntry>& entries,
                        const std::function<int(int)>& renderedStepOf) {
    const double v = row.scale;
    QList<Tie> ties;
    // Stops before the last entry, which has no following note in this bar to be joined to.
    for (int i = 0; i + 1 < entries.size(); ++i) {
        const Note& a = entries[i].note;
        const Note& b = entries[i + 1].note;
        if (!entries[i].tieToNext || a.isRest || b.isRest) continue;
        const bool down = row.modeB && renderedStepOf(i) >= 0;
        const double shift = row.modeB ? -4.5 * v : 4.5 * v;
        const double y0 = headY(row, renderedStepOf(i)) + shift;
        const double y1 = headY(row, renderedStepOf(i + 1)) + shift;
        // The two heads may lie at different heights, but a tie is level: arching upwards it takes
        // the higher head (smaller y), otherwise the lower one.
        ties << Tie{row.headX(a.startBeat), down, row.headX(b.startBeat),
                    down ? std::min(y0, y1) : std::max(y0, y1)};
    }
    return ties;
}

QList<Slur> intraBarSlurs(const RowGeometry& row, const QList<ResolvedEntry>& entries,
                          const std::function<int(int)>& renderedStepOf) {
    const double v = row.scale;
    QList<Slur> slurs;
    for (int i = 0; i + 1 < entries.size(); ++i) {
        const Note& a = entries[i].note;
        const Note& b = entries[i + 1].note;
        if (a.bowToNext != BowToNext::slur || a.isRest || b.isRest) continue;
        // The first note alone decides the side: on or above the middle line the slur goes above
        // the heads, otherwise below. With scale 1 and middleY 50, steps 2 and 4 give end heights
        // 36.5 and 27.5.
        const bool down = row.modeB && renderedStepOf(i) >= 0;
        const double shift = down ? -4.5 * v : 4.5 * v;
        slurs << Slur{row.headX(a.startBeat), headY(row, renderedStepOf(i)) + shift, row.headX(b.startBeat),
                      headY(row, renderedStepOf(i + 1)) + shift, down};
    }
    return slurs;
}

ChordBows autoChordBows(const RowGeometry& row, const Bar& bar, AutoChordNotesMode mode,
                        const std::optional<QList<QList<int>>>& voicings) {
    const double v = row.scale;
    const double lift = -8.5 * v;
    ChordBows out;
    const QList<ChordBar>& blocks = bar.chordBars;
    const auto pitchesOf = [&](qsizetype i) {
        QList<int> voicing;
        // The voicings may be absent or shorter than the block list; such a block passes an empty
        // voicing.
        if (voicings && i < voicings->size()) voicing = voicings->at(i);
        return autoChordStackPitches(blocks[i].chord, row.clefStepOffset, mode, voicing);
    };
    const auto spread = [&](int pitch) {
        return chordBowSpreadAdj(staffStepFromMidi(pitch, row.clefStepOffset), v);
    };
    for (qsizetype i = 0; i + 1 < blocks.size(); ++i) {
        if (blocks[i].bowToNext == BowToNext::none || bowless(blocks[i]) || bowless(blocks[i + 1])) continue;
        const QList<std::optional<int>> p1 = pitchesOf(i);
        const QList<std::optional<int>> p2 = pitchesOf(i + 1);
        const double x1 = row.headX(blocks[i].startBeat);
        const double x2 = row.headX(blocks[i + 1].startBeat);
        if (blocks[i].bowToNext == BowToNext::tie) {
            // Pairs the notes by position in their stacks, not by pitch. Surplus notes of the
            // longer stack get no tie, nor does a pair with a pitchless member.
            for (qsizetype j = 0; j < std::min(p1.size(), p2.size()); ++j) {
                if (!p1[j] || !p2[j]) continue;
                const double adj = spread(*p1[j]) + lift;
                out.ties << Tie{x1, false, x2, std::max(pitchY(row, p1[j]) + adj, pitchY(row, p2[j]) + adj)};
            }
        } else {
            // A slur is drawn once per block pair, between the lowest pitches of the two stacks.
            // If either stack has no pitched note, there is none.
            const auto lowest = [](const QList<std::optional<int>>& ps) {
                std::optional<int> low;
                for (const auto& p : ps) {
                    if (p && (!low || *p < *low)) low = p;
                }
                return low;
            };
            const std::optional<int> l1 = lowest(p1);
            const std::optional<int> l2 = lowest(p2);
            if (l1 && l2) {
                out.slurs << Slur{x1, pitchY(row, l1) + spread(*l1) + lift, x2,
                                  pitchY(row, l2) + spread(*l2) + lift, false};
            }
        }
    }
    return out;
}

DisplayList tieItems(const QList<Tie>& ties, Argb color, double scale) {
    const double a = scale;
    DisplayList items;
    for (const Tie& t : ties) {
        const double x0 = t.sourceX + 2 * a;
        const double x1 = t.targetX - 2 * a;
        // Each end is trimmed by 2 × scale to clear the heads, so heads 4 × scale apart or closer
        // leave no room and the tie is dropped.
        if (x1 - x0 <= 0) continue;
        const double dir = t.stemDown ? -1 : 1;
        const double y0 = t.y + 3 * a * dir;
        items << crescent(QPointF(x0, y0), QPointF(x1, y0), dir, a, color);
    }
    return items;
}

DisplayList slurItems(const QList<Slur>& slurs, Argb color, double scale) {
    const double a = scale;
    DisplayList items;
    for (const Slur& s : slurs) {
        QPointF l(s.aX, s.aY);
        QPointF r(s.bX, s.bY);
        // Orders the ends from left to right. Without this, a slur given from right to left would
        // have a negative width and be dropped by the test below.
        if (s.aX > s.bX) std::swap(l, r);
        const double x0 = l.x() + 2 * a;
        const double x1 = r.x() - 2 * a;
        if (x1 - x0 <= 0) continue;
        const double dir = s.stemDown ? -1 : 1;
        // Each end keeps its own height, so the crescent slopes with the notes; both move 3 ×
        // scale away from the heads in the direction of the bulge.
        items << crescent(QPointF(x0, l.y() + 3 * a * dir), QPointF(x1, r.y() + 3 * a * dir), dir, a, color);
    }
    return items;
}

} // namespace cv

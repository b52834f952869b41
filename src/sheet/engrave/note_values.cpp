/*
 * Splits spans of a bar into printable note lengths. Notes and rests share one scheme: the span is
 * clipped to the bar, then a loop picks the longest piece the rules allow at the current position,
 * appends it and moves on by its length. Notes are first tried as one glyph, while rests keep
 * closer to the beats. The remaining functions find the rest under a beat or fit lengths to the
 * standard table. Positions are sums of fractions, so comparisons use a tolerance or limits such
 * as 1.9999.
 */
#include "sheet/engrave/note_values.h"

#include "model/beat_tolerance.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr std::array<double, 5> kShortValues = {1, 0.75, 0.5, 0.375, 0.25};
// The same list without 1, for places where a full beat has already been ruled out.
constexpr std::array<double, 4> kShortOffBeatValues = {0.75, 0.5, 0.375, 0.25};

bool nearlyEqual(double a, double b) {
    return std::abs(a - b) < kBeatEps;
}
bool isWhole(double v) {
    return std::abs(v - std::round(v)) < kBeatEps;
}
// Within the tolerance on either side: positions after a triplet carry rounding errors just below a
// grid point, which must not turn into a sliver of an off-beat piece.
bool onBeatGrid(double p, double beatUnit) {
    const double r = std::fmod(p, beatUnit);
    return r < kBeatEps || beatUnit - r < kBeatEps;
}
bool isStandard(double v) {
    return std::any_of(kStandardNoteValues.begin(), kStandardNoteValues.end(),
                       [v](double s) { return nearlyEqual(s, v); });
}
// Computed in reals: a beat far outside any bar has no integer to cut to.
bool evenBeat(double p) {
    // The tolerance is added before rounding down, so a position just under 2 counts as beat 2.
    // Off-beat positions take the parity of their beat: 2.5 is even.
    return std::fmod(std::floor(p + kBeatEps), 2.0) == 0.0;
}

// Pieces lie inside their bar: the part of a span outside [0, barLength] is dropped, and a span
// that is not a number, or a bar without length, has no pieces.
std::optional<std::pair<double, double>> insideBar(double start, double length, double barLength,
                                                   double beatUnit) {
    if (!(std::isfinite(start) && std::isfinite(length) && barLength > 0 && beatUnit > 0))
        return std::nullopt;
    const double from = std::max(start, 0.0);
    // A span that starts after the bar gets an end before its start, such as 5 and 4 for start 5
    // in a bar of 4. Callers treat that as empty.
    const double end = std::min(start + length, barLength);
    return std::pair{from, end};
}

// A bar holds at most 128 beats, at most 512 quarter pieces; more only comes from a meter no song
// can hold, and stops there.
constexpr qsizetype kMaxPieces = 4096;

bool advanced(double before, double after, const QList<Piece>& pieces) {
    // The first test stops a loop whose position no longer grows, as when a piece is lost in the
    // rounding of a huge number.
    return after > before && pieces.size() < kMaxPieces;
}

template <std::size_t N> double firstNotAbove(const std::array<double, N>& values, double limit) {
    for (double v : values) {
        if (v <= limit + kBeatEps) return v;
    }
    // The result may exceed the limit here: 0.1 gives 0.25. The splitting loops then step past
    // their end and stop.
    return 0.25;
}

// Whether a note may be written as one glyph instead of tied pieces.
bool isSingleGlyphAllowed(bool syncopation, double s, double d, double L, double b) {
    // A note that fills the bar stays one glyph before its length is checked against the standard
    // values.
    if (nearlyEqual(d, L) && nearlyEqual(s, 0)) return true;
    if (d <= b + kBeatEps) return isStandard(d) && syncopationSingleAllowed(syncopation, b, L, d, s);
    if (nearlyEqual(d, 1.5)) {
        // Bars of 4 or more with a whole-numbered half keep their middle visible; others only ask
        // for a start on the beat. In a bar of 4, length 1.5 may start at 0.5 and end at 2, but
        // from 1 it would cross beat 2.
        if (!isWhole(L / 2) || L < 3.9999) return onBeatGrid(s, b);
        return !(s < L / 2 - kBeatEps && s + d > L / 2 + kBeatEps);
    }
    if (nearlyEqual(d, 2)) {
        if (nearlyEqual(L, 4)) return nearlyEqual(s, 0) || nearlyEqual(s, 2);
        return onBeatGrid(s, b);
    }
    if (nearlyEqual(d, 3)) return nearlyEqual(s, 0);
    return false;
}

} // namespace

bool syncopationSingleAllowed(bool syncopationSingleGlyph, double beatUnit, double barLength, double length,
                              double start) {
    const double first = std::floor(start / beatUnit + kBeatEps);
    // The tolerance comes off the end so that a note ending exactly on a beat belongs to the beat
    // before: length 1 at 0 has first and last 0.
    const double last = std::floor((start + length - kBeatEps) / beatUnit);
    if (first == last) return true;
    if (!syncopationSingleGlyph || last != first + 1) return false;
    if (std::abs(beatUnit - 1) > kBeatEps) return false;
    // In a bar of 4, length 1 at 0.5 crosses beat 1 and may stay whole; at 1.5 it crosses beat 2,
    // the middle, and may not. A bar of 3 has no whole-numbered middle to protect.
    if (!isWhole(barLength / 2) || barLength < 3.9999) return true;
    return !nearlyEqual((first + 1) * beatUnit, barLength / 2);
}

QList<Piece> decomposeNoteValue(bool syncopationSingleGlyph, double start, double length, double barLength,
                                double beatUnit) {
    const double L = barLength;
    const double b = beatUnit;
    const auto span = insideBar(start, length, barLength, beatUnit);
    if (!span) return {};
    // The values are replaced only when something was cut off, because recomputing the length as
    // end minus start could add a rounding error.
    if (span->first != start || span->second < start + length) {
        start = span->first;
        length = span->second - span->first;
    }
    if (length <= kBeatEps) return {};
    if (isSingleGlyphAllowed(syncopationSingleGlyph, start, length, L, b)) return {{length, start}};

    QList<Piece> pieces;
    const double end = start + length;
    double p = start;
    while (p < end - kBeatEps) {
        const double rem = end - p;
        double avail = rem;
        // Before beat 2 of a 4-beat bar a piece may reach only to the middle. Length 2 at 1
        // becomes 1 at 1 and 1 at 2.
        if (!(nearlyEqual(p, 0) && rem >= L - kBeatEps) && nearlyEqual(L, 4) && p < 1.9999)
            avail = std::min(rem, 2 - p);
        const bool onBeat = onBeatGrid(p, b);
        const bool dottedOk =
            !onBeat && nearlyEqual(L, 4) && rem >= 1.4999 && (p + 1.5 <= 2.0001 || p >= 1.9999);
        if (!onBeat) {
            const double toGrid = std::floor(p / b) * b + b - p;
            if (avail > toGrid + kBeatEps) avail = toGrid;
            // An off-beat piece normally stops at the next beat, but a dotted quarter may run on
            // if it stays in its half of the bar. In a 4-beat bar, length 2 at 0.5 gives 1.5 at
            // 0.5 and 0.5 at 2.
            if (dottedOk && avail < 1.5) avail = 1.5;
        }

        double v;
        if (std::abs(b - 1) > kBeatEps) {
            // With another beat unit a piece from the grid holds at most one unit. Length 2.5 at 0
            // in a bar of 3 with unit 1.5 gives 1.5 and 1.
            if (onBeat) avail = std::min(avail, b);
            v = onBeat && avail >= b - kBeatEps ? b : firstNotAbove(kShortValues, avail);
        } else {
            const bool even = evenBeat(p);
            if (avail >= 3.9999)
                v = 4;
            else if (avail >= 2.9999 && even && onBeat)
                v = 3;
            else if (avail >= 1.9999)
                v = even ? 2 : 1;
            else if (avail >= 1.4999 && ((even && onBeat) || dottedOk))
                v = 1.5;
            else if (avail >= 0.9999)
                v = 1;
            else
                v = firstNotAbove(kShortOffBeatValues, avail);
        }
        pieces << Piece{v, p};
        // The piece is already in the list when this test ends the loop, so the last one is kept.
        if (!advanced(p, p + v, pieces)) break;
        p += v;
    }
    return pieces;
}

QList<Piece> decomposeRest(double start, double length, double barLength, double beatUnit) {
    const double L = barLength;
    const double b = beatUnit;
    const auto span = insideBar(start, length, barLength, beatUnit);
    if (!span) return {};
    const double end = span->second;
    QList<Piece> pieces;
    double a = span->first;
    while (a < end - kBeatEps) {
        double remaining = end - a;
        const bool fillsBar = nearlyEqual(a, 0) && remaining >= L - kBeatEps;
        double v;
        if (std::abs(b - 1) > kBeatEps) {
            if (fillsBar) {
                v = L;
            } else {
                const bool onGrid = onBeatGrid(a, b);
                const double toGrid = onGrid ? b : std::floor(a / b) * b + b - a;
                remaining = std::min(remaining, toGrid);
                v = onGrid && remaining >= b - kBeatEps ? b : firstNotAbove(kShortValues, remaining);
            }
        } else if (onBeatGrid(a, 1)) {
            // Rests take no dotted quarter off the beat and no value of 3. In a 4-beat bar, length
            // 2 at 0.5 gives 0.5, 1 and 0.5, and a full bar of 3 gives 2 and 1.
            if (!fillsBar && nearlyEqual(L, 4) && a < 1.9999) remaining = std::min(remaining, 2 - a);
            const bool even = evenBeat(a);
            if (remaining >= 3.9999)
                v = 4;
            else if (remaining >= 1.9999)
                v = even ? 2 : 1;
            else if (remaining >= 1.4999 && even)
                v = 1.5;
            else if (remaining >= 0.9999)
                v = 1;
            else
                v = firstNotAbove(kShortOffBeatValues, remaining);
        } else {
            remaining = std::min(remaining, std::floor(a) + 1 - a);
            v = firstNotAbove(kShortOffBeatValues, remaining);
        }
        pieces << Piece{v, a};
        if (!advanced(a, a + v, pieces)) break;
        a += v;
    }
    return pieces;
}

std::optional<Piece> restPieceAt(const QList<Note>& notes, double barLength, double beat, double beatUnit) {
    QList<Note> sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Note& x, const Note& y) { return x.startBeat < y.startBeat; });
    const auto covers = [beat](double start, double length) {
        // Both ends are moved down by the tolerance, so a beat on the border of two pieces belongs
        // to the later one.
        return start - kBeatEps <= beat && beat < start + length - kBeatEps;
    };
    for (const Note& n : sorted) {
        // A written rest is returned whole, without being split. Rests of a tuplet are passed over
        // here but still fill their time in the gap search below.
        if (n.isRest && !n.tupletRatio && covers(n.startBeat, n.lengthBeats))
            return Piece{n.lengthBeats, n.startBeat};
    }

    QList<Piece> gaps;
    double e = 0;
    for (const Note& n : sorted) {
        if (n.startBeat > e + 0.01) gaps << Piece{n.startBeat - e, e};
        // Taking the maximum keeps overlapping notes and chords from opening false gaps. A gap of
        // 0.01 or less is treated as rounding and dropped.
        e = std::max(e, n.startBeat + n.lengthBeats);
    }
    if (barLength > e + 0.01) gaps << Piece{barLength - e, e};

    for (const Piece& gap : gaps) {
        if (!covers(gap.start, gap.length)) continue;
        // The gap is split just as a drawn rest would be. With one note of length 1 at 0 in a
        // 4-beat bar, beat 2.5 finds the piece of length 2 at 2.
        for (const Piece& p : decomposeRest(gap.start, gap.length, barLength, beatUnit)) {
            if (covers(p.start, p.length)) return p;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QList<double> splitToStandardValues(double start, double length, double barLength) {
    QList<double> values;
    double a = start;
    double d = length;
    while (d > kBeatEps) {
        double v = 0.5;
        for (double s : kStandardNoteValues) {
            // A value of 4 is used only from the start of the bar: length 4 at 1 in a bar of 5
            // gives 3 and 1. When nothing fits, 0.5 is taken, so the sum may exceed the length but
            // the loop still ends.
            if (s == 4 && !nearlyEqual(a, 0)) continue;
            if (s <= d + kBeatEps && a + s <= barLength + kBeatEps) {
                v = s;
                break;
            }
        }
        values << v;
        d -= v;
        a += v;
    }
    return values;
}

double floorToStandardNoteValue(double value) {
    for (double s : kStandardNoteValues) {
        if (s <= value + kBeatEps) return s;
    }
    return 0.0625;
}

double snapToStandardNoteValue(double length, double largest, double gridStep) {
    QList<double> candidates;
    for (double s : kStandardNoteValues) {
        if (s <= largest + kBeatEps && gridStep > 0 && isWhole(s / gridStep)) candidates << s;
    }
    // A grid step of zero or less leaves no candidates, and the step itself comes back unchanged.
    if (candidates.isEmpty()) return gridStep;
    if (length <= candidates.last() + kBeatEps) return candidates.last();
    if (length >= candidates.first() - kBeatEps) return candidates.first();
    double best = candidates.first();
    for (double c : candidates) {
        // Candidates run from long to short and the comparison is strict, so a tie goes to the
        // longer value: 1.75 on a grid of 0.5 gives 2, not 1.5.
        if (std::abs(c - length) < std::abs(best - length)) best = c;
    }
    return best;
}

bool isDottedRest(double length) {
    return nearlyEqual(length, 3) || nearlyEqual(length, 1.5) || nearlyEqual(length, 0.75) ||
           nearlyEqual(length, 0.375);
}

} // namespace cv

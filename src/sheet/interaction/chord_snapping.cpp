/*
 * Converts pointer distances into beats, rounds them to the editing grid and keeps the result
 * inside the room a gesture has. The two snap functions do the rounding for block edges and
 * lead-ins, while slot drags, grip moves and cuts round by themselves because they count steps or
 * limits differently. Nothing is stored between calls. Functions returning an optional give none
 * for unusable geometry, and some also when the gesture would change nothing.
 */
#include "sheet/interaction/chord_snapping.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace cv {

namespace {

// A clamp that leaves the value alone when the bounds are crossed.
double clampTo(double v, double lo, double hi) {
    // std::clamp is undefined for crossed bounds; here clampTo(2, 0, -1) simply gives 2.
    if (lo > hi) return v;
    return std::min(std::max(v, lo), hi);
}

// The standard note values the labels name, longest first.
constexpr std::array<std::pair<double, const char*>, 9> kValues{{{4, "1/1"},
                                                                 {3, "p1/2"},
                                                                 {2, "1/2"},
                                                                 {1.5, "p1/4"},
                                                                 {1, "1/4"},
                                                                 {0.75, "p1/8"},
                                                                 {0.5, "1/8"},
                                                                 {0.375, "p1/16"},
                                                                 {0.25, "1/16"}}};

// Lengths up to 64 whole notes are spelt out as a sum; longer ones (only a damaged file holds them)
// would make a badge of thousands of terms and a walk of as many steps.
constexpr double kLongestSpeltBeats = 256;

QString twoDecimals(double beats) {
    return QString::number(beats, 'f', 2);
}

} // namespace

double snapBeatToGrid(double beat, double grid, double largest) {
    if (!(largest > 0)) return 0;
    if (!(grid > 0)) return clampTo(beat, 0, largest);
    double r = std::round(beat / grid) * grid;
    if (r < -kChordBeatEps) r = 0;
    // Rounding may pass the limit, so step back to the last grid line that fits: beat 3.9 with
    // grid 0.5 and largest 3.75 rounds to 4, then falls to 3.5.
    if (r > largest + kChordBeatEps) r = std::floor(largest / grid) * grid;
    return clampTo(r, 0, largest);
}

double snapLengthToGrid(double length, double largest, double grid) {
    if (!(grid > 0)) return clampTo(length, 0, largest);
    double r = std::round(length / grid) * grid;
    if (r < grid) r = grid;
    if (r > largest + kChordBeatEps) {
        r = std::floor(largest / grid) * grid;
        // One step is the minimum even where it exceeds `largest`: with grid 0.25 and largest
        // 0.125 the result is 0.25. A caller that needs the hard limit has to apply it afterwards,
        // as anticipationBeats does.
        if (r < grid) return grid;
    }
    return r;
}

QString noteValueLabel(double beats) {
    if (!std::isfinite(beats)) return twoDecimals(0);
    for (const auto& [value, label] : kValues) {
        if (std::abs(beats - value) < 0.001) return QString::fromLatin1(label);
    }
    if (beats > kLongestSpeltBeats) return twoDecimals(beats);
    QStringList parts;
    double rest = beats;
    // Takes the longest value that still fits until the rest is used up: 3.5 beats gives 3, then
    // 0.5, so "p1/2+1/8". The 0.001 slack absorbs rounding errors of the subtractions.
    for (const auto& [value, label] : kValues) {
        while (rest >= value - 0.001) {
            parts << QString::fromLatin1(label);
            rest -= value;
        }
        if (rest < 0.001) break;
    }
    return parts.isEmpty() ? twoDecimals(beats) : parts.join(u'+');
}

std::optional<BeatRange> snappedDragRange(double dragStartX, double dragX, double width, double slotStart,
                                          double slotLength, double grid) {
    if (!(width > 0) || !(slotLength > 0) || !(grid > 0)) return std::nullopt;
    const double lo = std::min(dragStartX, dragX);
    const double hi = std::max(dragStartX, dragX);
    if (hi - lo < kSlotDragMinPx) return std::nullopt;
    const double p = width / slotLength;
    // Grid lines count from the bar's beat 0, not from the slot's start.
    const double a = std::round((lo / p + slotStart) / grid);
    const double z = std::round((hi / p + slotStart) / grid);
    const double slotEnd = slotStart + slotLength;
    const double rangeStart = std::max(a * grid, slotStart);
    double rangeEnd = std::min(z * grid, slotEnd);
    // Both ends can round to the same line; the range then grows to the right by one step, as far
    // as the slot allows.
    if (rangeEnd - rangeStart < grid) rangeEnd = std::min(rangeStart + grid, slotEnd);
    if (!(rangeStart < rangeEnd)) return std::nullopt;
    return BeatRange{rangeStart, rangeEnd - rangeStart};
}

double clampGripDrag(double dragDx, const ChordMoveRoom& room, double pxPerBeat) {
    const double left = std::max(0.0, (room.start - room.minStart) * pxPerBeat);
    const double right = std::max(0.0, (room.maxEnd - (room.start + room.length)) * pxPerBeat);
    return clampTo(dragDx, -left, right);
}

std::optional<double> gripMoveTarget(double dragDx, const ChordMoveRoom& room, double pxPerBeat,
                                     double grid) {
    if (!(pxPerBeat > 0) || !(grid > 0)) return std::nullopt;
    // Steps count from the block's own start, not from grid lines: a block at 0.25 moved one step
    // of 0.5 lands on 0.75.
    const double steps = std::round(dragDx / pxPerBeat / grid);
    if (steps == 0) return std::nullopt;
    // Half a step of room rounds up to a whole step: keep the block inside what is free.
    const double latest = std::max(room.start, room.maxEnd - room.length);
    // Both limits take in the present start, so they cannot cross, and a block already outside its
    // room is not forced to move. With start 1, length 1, maxEnd 2.3 and grid 0.5, a step right
    // asks for 1.5 and gets 1.3.
    const double earliest = std::min(room.start, room.minStart);
    const double target = clampTo(room.start + steps * grid, earliest, latest);
    if (std::abs(target - room.start) < kChordBeatEps) return std::nullopt;
    return target;
}

std::optional<double> rightEdgeLength(double rawLength, double largest, double grid) {
    if (!(largest > 0)) return std::nullopt;
    const double shortest = std::min(kMinChordLength, largest);
    return snapLengthToGrid(clampTo(rawLength, shortest, largest), largest, grid);
}

std::optional<double> snapLeftEdge(double beat, double end, double grid) {
    if (!(end > 0)) return std::nullopt;
    const double shortest = std::min(kMinChordLength, end);
    // The upper limit need not be a grid line: with end 2 and grid 0.5 it is 1.875, and a beat of
    // 1.9 lands on 1.5.
    return snapBeatToGrid(beat, grid, end - shortest);
}

LeftResizeMode decideLeftResizeMode(double dragDx) {
    if (std::abs(dragDx) < kLeftModeDecidePx) return LeftResizeMode::undecided;
    return dragDx < 0 ? LeftResizeMode::anticipation : LeftResizeMode::edge;
}

double anticipationBeats(double beat, double grid, double previousBarBeats) {
    // A lead-in is at most a whole note, and never reaches past the start of the bar before.
    const double longest = std::clamp(previousBarBeats, 0.0, 4.0);
    if (!(longest > 0)) return 0;
    const double a = clampTo(-beat, 0, longest);
    if (a < 0.5 * grid) return 0;
    return std::min(snapLengthToGrid(a, longest, grid), longest);
}

std::optional<double> snappedCutBeat(std::optional<double> x, double width, double start, double length,
                                     double grid) {
    if (!x || !(width > 0) || !(length > 0) || !(grid > 0)) return std::nullopt;
    const double beat = std::round((*x / width * length + start) / grid) * grid;
    // A cut on either edge would leave a piece without length.
    if (beat <= start + kChordBeatEps || beat >= start + length - kChordBeatEps) return std::nullopt;
    return beat;
}

std::optional<double> cutXForBeat(std::optional<double> beat, double width, double start, double length) {
    if (!beat || !(width > 0) || !(length > 0)) return std::nullopt;
    // Inverse of the mapping in snappedCutBeat before its rounding: beat 1.5 in a block 200 pixels
    // wide from beat 1 to 3 is x 50.
    return (*beat - start) / length * width;
}

} // namespace cv

#pragma once
// Where a pointer gesture on a bar's chord row lands in beats: the editing grid's snapping of beats
// and lengths, the range an empty slot's drag adds, the move of a block by its grip, the two edges
// of a block, the cut line of the scissors, and the note-value label the badges show. All positions
// are beats from the bar's start, all lengths beats, all distances logical pixels.

#include <QString>
#include <optional>

namespace cv {

// Beats and lengths within this count as equal.
inline constexpr double kChordBeatEps = 1e-4;
// The shortest length an edge drag leaves a block.
inline constexpr double kMinChordLength = 0.125;
// Pixels a left-edge drag must travel before it decides between lead-in and edge.
inline constexpr double kLeftModeDecidePx = 2;

// The beat nearest to `beat` on the grid of step `grid`, inside [0, largest].
double snapBeatToGrid(double beat, double grid, double largest);
// The length nearest to `length` on the grid, at least one step; above `largest` the longest whole
// number of steps that fits, or one step when none fits.
double snapLengthToGrid(double length, double largest, double grid);

// The note value of a length as the badges name it ("1/4", "p1/8" dotted, "1/1+1/4" for a sum of
// values); a length that no value names shows as a number with two decimals.
QString noteValueLabel(double beats);

// A range of beats.
struct BeatRange {
    double start = 0;
    double length = 0;
    friend bool operator==(const BeatRange&, const BeatRange&) = default;
};

// The range that a drag over an empty slot adds: both ends on the bar's grid, kept inside the slot,
// at least one grid step (cut at the slot's end). None while the drag is shorter than 4 pixels (a
// click) or the slot has no width or length.
inline constexpr double kSlotDragMinPx = 4;
std::optional<BeatRange> snappedDragRange(double dragStartX, double dragX, double width, double slotStart,
                                          double slotLength, double grid);

// A block's place in its bar and the room its grip may move it in.
struct ChordMoveRoom {
    double start = 0;
    double length = 0;
    double minStart = 0; // earliest start a move may reach
    double maxEnd = 0;   // latest end a move may reach
};
// The grip's drag offset kept inside the free room on both sides.
double clampGripDrag(double dragDx, const ChordMoveRoom& room, double pxPerBeat);
// The start a released grip drag moves the block to: whole grid steps, and never out of the free
// room even where rounding half a step up would overlap the next block or pass the barline. None when
// the block stays where it is.
std::optional<double> gripMoveTarget(double dragDx, const ChordMoveRoom& room, double pxPerBeat, double grid);

// The new length of a right-edge drag: the raw length kept in [shortest, largest] and snapped; the
// shortest is 0.125 beat, or `largest` when that is smaller. None when `largest` is not positive.
std::optional<double> rightEdgeLength(double rawLength, double largest, double grid);

// The left edge of a block that ends at `end`, dragged to `beat`: on the grid, at the bar start at
// the earliest and never closer than 0.125 beat to the end. None when the end is not positive.
std::optional<double> snapLeftEdge(double beat, double end, double grid);

// What a left-edge drag of a block at the bar start changes, once the pointer moved 2 pixels.
enum class LeftResizeMode { undecided, anticipation, edge };
// The mode a drag that may become a lead-in takes after moving `dragDx` pixels: left across the
// barline a lead-in, right the edge; below 2 pixels still undecided.
LeftResizeMode decideLeftResizeMode(double dragDx);

// The lead-in in beats for the start dragged to `beat` (negative: left of the barline): nothing
// below half a grid step, else a grid length; never longer than a whole note nor than the bar before.
double anticipationBeats(double beat, double grid, double previousBarBeats);

// The beat of the bar's grid under x of a block `width` pixels wide, when it lies strictly inside
// the block; the scissors cut there.
std::optional<double> snappedCutBeat(std::optional<double> x, double width, double start, double length,
                                     double grid);
// The x inside the block of a beat of the bar.
std::optional<double> cutXForBeat(std::optional<double> beat, double width, double start, double length);

} // namespace cv

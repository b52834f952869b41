/*
 * Derives head positions and print sizes from a row's scale, damping the growth of stems and
 * non-oval heads.
 */
#include "sheet/engrave/row_geometry.h"

#include "model/pitch.h"

namespace cv {

double RowGeometry::noteYFor(std::optional<int> pitch) const {
    if (!pitch) return 4.5 * scale;
    return -staffStepFromMidi(*pitch, clefStepOffset) * 4.5 * scale;
}

double printStemScale(double scale) {
    return (scale - 1) * 0.65 + 1;
}

double printHeadScale(NoteStyle style, double scale) {
    // At scale 1.5 ovals grow to 1.5 and other heads to 1.25; both are 1 at scale 1.
    return style == NoteStyle::ovals ? scale : (scale - 1) * 0.5 + 1;
}

double headEdgeHalfW(NoteStyle style, double scale) {
    return style == NoteStyle::ovals ? 4.7 * scale : printHeadScale(style, scale) * 6;
}

double chordBowSpreadAdj(double steps, double scale) {
    return steps * 4.5 * scale * 0.26;
}

} // namespace cv

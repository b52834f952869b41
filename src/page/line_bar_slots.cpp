/*
 * Strips the notes from a bar for chord-notes mode and remakes that copy only when another source
 * object arrives at its place.
 */
#include "page/line_bar_slots.h"

namespace cv {

BarPtr DisplayBars::shown(int i, const BarPtr& source, bool chordNotesMode) {
    if (!chordNotesMode || i < 0) return source;
    if (copies_.size() <= i) copies_.resize(i + 1);
    auto& [copy, from] = copies_[i];
    if (!copy || from != source) {
        Bar::Changes c;
        c.notes = QList<Note>{};
        copy = source->copyWith(c);
        from = source;
    }
    return copy;
}

} // namespace cv

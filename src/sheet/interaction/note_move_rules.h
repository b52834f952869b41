#pragma once
// The selected note moved by the arrows (in pitch by staff steps, in time by grid steps, with whole
// triplet groups and tied partners following), committed with its overlaps cut, and resized by the
// note value keys; plus where Shift+Enter acts. Plain rules over the song; the page installs what they
// answer.

#include "model/song.h"
#include "sheet/edit/selection.h"
#include "sheet/interaction/step_cursor_rules.h"

#include <QList>
#include <optional>

namespace cv {

// A set, in-range, not hidden bar holding that note index.
bool noteRefValid(const Song& song, const std::optional<NoteRef>& ref);

struct NoteMoveResult {
    QList<BarPtr> bars;
    NoteRef selected;                 // the moved note at its index after sorting
    std::optional<int> auditionPitch; // a pitch move of a sounding note
};
// None when nothing moves (invalid reference, a time move cut to nothing).
std::optional<NoteMoveResult> moveSelectedNote(const Song& song, NoteRef ref, int staffDelta, bool wholeGroup,
                                               double beatDelta, bool keyBasedAccidentals);

// The selected note put in with what it overlaps cut; `bars` only when the bar changed.
struct NoteCommitResult {
    std::optional<QList<BarPtr>> bars;
    std::optional<NoteRef> selected;  // the note's reference in the committed bar
    std::optional<StepCursor> cursor; // behind the note
};
NoteCommitResult commitSelectedNote(const Song& song, NoteRef ref);

// The note with its new length: at least a quarter beat (or the whole room to the bar end when that
// is less), at most the room; none when that changes nothing or no room is left.
std::optional<Note> resizedNote(const Song& song, NoteRef ref, double lengthBeats);

// Where Shift+Enter acts: a note (bar, index) or, without one, a beat of a bar.
struct BowTarget {
    int bar = 0;
    double beat = 0;
    std::optional<int> note;
};
std::optional<BowTarget> bowTargetOf(const Song& song, const std::optional<NoteRef>& selected,
                                     const std::optional<StepCursor>& cursor);

} // namespace cv

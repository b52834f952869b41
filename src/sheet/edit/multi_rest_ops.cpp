/*
 * Keeps a multi-bar rest as a count on its first bar, the head, while the bars it covers stay in
 * the song. The toggle sorts the selected bars, then either dissolves the rest that holds the
 * first one or folds the run, and both ways end in withRestCount, which selects the head. Rest
 * swallowing is separate: it lengthens the preceding note and hands it to placeNoteInBar.
 */
#include "sheet/edit/multi_rest_ops.h"

#include "model/bar_rules.h"
#include "model/multi_rest.h"
#include "model/song_geometry.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

EditOutcome withRestCount(const Song& song, int head, const Bar::Changes& changes) {
    QList<BarPtr> bars = song.bars;
    bars[head] = bars[head]->copyWith(changes);
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars}), false);
    o.selection = [head](Selection& s, const Song&) {
        s.clearChordsAndBars();
        s.bars = {head};
    };
    return o;
}

} // namespace

EditOutcome toggleMultiRestOnSelection(const Song& song, const Selection& selection,
                                       std::optional<int> fallbackBar) {
    QList<int> bars;
    for (int b : selection.bars) {
        if (validBar(song, b) && !bars.contains(b)) bars << b;
    }
    std::sort(bars.begin(), bars.end());
    if (bars.isEmpty() && fallbackBar) bars << *fallbackBar;
    if (bars.isEmpty()) return EditOutcome::nothing();
    // Tested before the gap check, so selecting bars 3 and 7 dissolves a rest holding bar 3
    // instead of being refused.
    if (const auto head = multiRestHeadOf(song, bars.first())) return dissolveMultiRest(song, *head);
    // Sorted and free of duplicates, the list matches its span only without gaps: 4, 5, 7 span
    // four bars but number three.
    if (bars.last() - bars.first() + 1 != bars.size()) {
        return EditOutcome::refused(QStringLiteral("multiRestNeedsContiguous"));
    }
    return setMultiRest(song, bars.first(), bars.last());
}

EditOutcome setMultiRest(const Song& song, int first, int last) {
    const int count = last - first + 1;
    if (const auto reason = multiRestBlockReason(song, first, count)) {
        return EditOutcome::refused(QStringLiteral("labelForMultiRestBlock"), {enumName(*reason)});
    }
    return withRestCount(song, first, {.multiRestCount = count});
}

EditOutcome dissolveMultiRest(const Song& song, int head) {
    if (!validBar(song, head) || song.bars[head]->multiRestCount.value_or(0) <= 1)
        return EditOutcome::nothing();
    return withRestCount(song, head, {.clearMultiRest = true});
}

EditOutcome swallowRestAt(const Song& song, int bar, double beat, const RestPieceLookup& restPieceAt) {
    if (!validBar(song, bar) || song.bars[bar]->hidden || !restPieceAt) return EditOutcome::nothing();
    const double barLength = barLengthInBeatsAt(song, bar);
    const TimeSig sig = timeSigAt(song, bar);
    const QList<Note>& notes = song.bars[bar]->notes;
    const auto piece = restPieceAt(notes, barLength, beat, beatUnitInBeats(sig.num, sig.den));
    if (!piece) return EditOutcome::nothing();

    std::optional<int> before;
    for (int i = 0; i < notes.size(); ++i) {
        // The note must end where the piece starts, within 0.01 beat because the end is a sum of
        // doubles.
        if (!notes[i].isRest && std::abs(notes[i].startBeat + notes[i].lengthBeats - piece->start) < 0.01)
            before = i;
    }
    if (!before) {
        EditOutcome o = EditOutcome::refused(QStringLiteral("restNeedsNoteBefore"));
        o.refusal->style = EditRefusal::Style::statusMessage;
        o.refusal->durationMs = 3000;
        return o;
    }
    const Note& n = notes[*before];
    if (n.tupletRatio) return EditOutcome::nothing();
    // A note of 1 beat before a piece of 2 beats becomes 3 beats long.
    EditOutcome o = placeNoteInBar(song, bar, n.copyWith({.lengthBeats = n.lengthBeats + piece->length}));
    o.handled = true;
    return o;
}

} // namespace cv

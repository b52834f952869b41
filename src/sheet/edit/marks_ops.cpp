/*
 * Changes bar marks by copying the song's bar list, swapping in altered copies of the affected
 * bars and answering an outcome; the song passed in stays as it is. A repeat start has two homes:
 * a flag on bar 0, and for a later bar the end barline of the bar before it, so an edit at bar n
 * may write bar n - 1. Operations that take a bar index check it first, while those that take a
 * selection reduce it with barsForMutation and answer selectionRequired() when that is empty. The
 * bar lists committed here do not ask for normalisation.
 */
#include "sheet/edit/marks_ops.h"

#include "model/bar_rules.h"
#include "model/song_geometry.h"
#include "sheet/edit/commit_ops.h"
#include "sheet/edit/structure_ops.h"

#include <algorithm>

namespace cv {

namespace {

// A repeat start added to an end barline (it may already end a repeat).
Barline withRepeatStart(Barline b) {
    // Adding a start twice gives the same value as adding it once, which addRepeatStart uses to
    // detect that nothing changes. A double or final barline is replaced by repeatStart.
    return closesRepeat(b) ? Barline::repeatBoth : Barline::repeatStart;
}

} // namespace

Barline withRepeatEnd(Barline b) {
    return opensRepeat(b) ? Barline::repeatBoth : Barline::repeatEnd;
}

Barline withoutRepeatEnd(Barline b) {
    if (b == Barline::repeatEnd) return Barline::normal;
    if (b == Barline::repeatBoth) return Barline::repeatStart;
    // Other barlines pass through untouched, so a caller need not check for a repeat end first.
    return b;
}

namespace {

// Flips the start half and keeps the end half, so repeatEnd and repeatBoth alternate. A double or
// final barline takes the default case and is replaced: doubleBarline gives repeatStart, and a
// second toggle gives normal.
Barline toggledRepeatStart(Barline b) {
    switch (b) {
    case Barline::repeatBoth:
        return Barline::repeatEnd;
    case Barline::repeatStart:
        return Barline::normal;
    case Barline::repeatEnd:
        return Barline::repeatBoth;
    default:
        return Barline::repeatStart;
    }
}

// The mirror of toggledRepeatStart: the end half flips and a start survives, so repeatStart and
// repeatBoth alternate.
Barline toggledRepeatEnd(Barline b) {
    switch (b) {
    case Barline::repeatBoth:
        return Barline::repeatStart;
    case Barline::repeatStart:
        return Barline::repeatBoth;
    case Barline::repeatEnd:
        return Barline::normal;
    default:
        return Barline::repeatEnd;
    }
}

// An empty answer means the kind is no jump; placeMarkerAt and removeMarker use that as their test
// before they look at the other kinds.
std::optional<JumpInstruction> jumpOf(MarkerKind kind) {
    switch (kind) {
    case MarkerKind::daCapo:
        return JumpInstruction::dc;
    case MarkerKind::daCapoFine:
        return JumpInstruction::dcAlFine;
    case MarkerKind::daCapoCoda:
        return JumpInstruction::dcAlCoda;
    case MarkerKind::dalSegno:
        return JumpInstruction::ds;
    case MarkerKind::dalSegnoFine:
        return JumpInstruction::dsAlFine;
    case MarkerKind::dalSegnoCoda:
        return JumpInstruction::dsAlCoda;
    case MarkerKind::toCoda:
        return JumpInstruction::toCoda;
    default:
        return std::nullopt;
    }
}

bool isBarlineKind(MarkerKind kind) {
    return kind == MarkerKind::wdhStart || kind == MarkerKind::wdhEnd || kind == MarkerKind::strichDouble ||
           kind == MarkerKind::strichFinal;
}

bool flagOf(const Bar& bar, MarkerKind kind) {
    switch (kind) {
    case MarkerKind::segno:
        return bar.segnoMarker;
    case MarkerKind::coda:
        return bar.codaMarker;
    case MarkerKind::fine:
        return bar.fineMarker;
    default:
        return false;
    }
}

MarkerKind kindOf(BarMarker marker) {
    switch (marker) {
    case BarMarker::segno:
        return MarkerKind::segno;
    case BarMarker::coda:
        return MarkerKind::coda;
    case BarMarker::fine:
        return MarkerKind::fine;
    }
    // The switch covers all three markers, so this serves only a value outside the enumeration.
    return MarkerKind::segno;
}

// A bar holds one jump at most. Asking for the one it has clears it, asking for another replaces
// it: with dc set, dc leaves none and ds leaves ds.
BarPtr withJumpToggled(const Bar& bar, JumpInstruction jump) {
    if (bar.jumpInstruction == jump) return bar.copyWith({.clearJumpInstruction = true});
    return bar.copyWith({.jumpInstruction = jump});
}

EditOutcome commitMarkedBars(const Song& song, QList<BarPtr> bars) {
    return EditOutcome::commit(song.copyWith({.bars = std::move(bars)}), false);
}

// The index must be valid, so callers run validBar first. Writing to the copied list detaches it
// from the song's own list.
EditOutcome commitBar(const Song& song, int index, BarPtr bar) {
    QList<BarPtr> bars = song.bars;
    bars[index] = std::move(bar);
    return commitMarkedBars(song, bars);
}

// Answers the lowest and highest bar whatever the order of selection, and gaps are lost: bars 5, 2
// and 3 give 2 and 5.
std::optional<std::pair<int, int>> selectedRange(const Selection& selection) {
    const QList<int> bars = barsForMutation(selection);
    if (bars.isEmpty()) return std::nullopt;
    return std::pair{*std::min_element(bars.begin(), bars.end()),
                     *std::max_element(bars.begin(), bars.end())};
}

// Three cases: an empty bar gets one N.C. block over its whole length, a bar with nothing but N.C.
// is emptied, and any other bar has every block renamed to N.C. with its start and length kept. A
// bar with C and G therefore becomes two N.C. blocks, then empty; the old chords do not come back
// by toggling.
BarPtr noChordToggled(const Bar& bar, double length) {
    if (bar.chordBars.isEmpty()) {
        return bar.copyWith({.chordBars = QList<ChordBar>{
                                 {.startBeat = 0, .lengthBeats = length, .chord = QStringLiteral("N.C.")}}});
    }
    // all_of is true for an empty list, so the empty bar has to be dealt with before this test.
    const bool allNoChord = std::all_of(bar.chordBars.begin(), bar.chordBars.end(),
                                        [](const ChordBar& c) { return c.isNoChord(); });
    if (allNoChord) return bar.copyWith({.chordBars = QList<ChordBar>{}});
    QList<ChordBar> chords = bar.chordBars;
    for (ChordBar& c : chords)
        c = c.copyWith({.chord = QStringLiteral("N.C.")});
    return bar.copyWith({.chordBars = chords});
}

} // namespace

// The offset is dropped when the flag goes on as well as off, so a mark that is toggled off and on
// again does not return to its earlier offset.
BarPtr withMarkerFlag(const Bar& bar, MarkerKind kind, bool on) {
    switch (kind) {
    case MarkerKind::segno:
        return bar.copyWith({.segnoMarker = on, .clearSegnoOffset = true});
    case MarkerKind::coda:
        return bar.copyWith({.codaMarker = on, .clearCodaOffset = true});
    case MarkerKind::fine:
        return bar.copyWith({.fineMarker = on, .clearFineOffset = true});
    default:
        return bar.copyWith({});
    }
}

// Flag and offset are set in one copy, so giving a mark a position also turns it on.
BarPtr withMarkerAt(const Bar& bar, MarkerKind kind, Offset offset) {
    switch (kind) {
    case MarkerKind::segno:
        return bar.copyWith({.segnoMarker = true, .segnoOffset = offset});
    case MarkerKind::coda:
        return bar.copyWith({.codaMarker = true, .codaOffset = offset});
    case MarkerKind::fine:
        return bar.copyWith({.fineMarker = true, .fineOffset = offset});
    default:
        return bar.copyWith({});
    }
}

// Acts as a toggle: placing a mark the bar already has takes it off. Repeat starts after bar 0
// come first because they are written to another bar, then jumps, then the kinds in the switch.
EditOutcome placeMarkerAt(const Song& song, int bar, MarkerKind kind) {
    if (!validBar(song, bar) || kind == MarkerKind::timeSig) return EditOutcome::nothing();
    const Bar& b = *song.bars[bar];
    // A start at bar 4 is held by the end barline of bar 3: if that is repeatEnd it becomes
    // repeatBoth, and the effect reports bar 3. No chord is selected afterwards, unlike with the
    // other kinds.
    if (kind == MarkerKind::wdhStart && bar > 0) {
        const Bar& before = *song.bars[bar - 1];
        EditOutcome o =
            commitBar(song, bar - 1, before.copyWith({.endBarline = toggledRepeatStart(before.endBarline)}));
        o.selection = [](Selection& s, const Song&) { s.clearChordsAndBars(); };
        o.effects << MarkerPlaced{bar - 1, kind, false};
        return o;
    }
    BarPtr changed;
    if (const auto jump = jumpOf(kind)) {
        changed = withJumpToggled(b, *jump);
    } else {
        switch (kind) {
        case MarkerKind::segno:
        case MarkerKind::coda:
        case MarkerKind::fine:
            changed = withMarkerFlag(b, kind, !flagOf(b, kind));
            break;
        case MarkerKind::noChord:
            changed = noChordToggled(b, barLengthInBeatsAt(song, bar));
            break;
        // Only bar 0 gets here, as the branch above took every later bar. It has no bar before it
        // to hold the start, hence the flag.
        case MarkerKind::wdhStart:
            changed = b.copyWith({.leadingRepeat = !b.leadingRepeat});
            break;
        case MarkerKind::wdhEnd:
            changed = b.copyWith({.endBarline = toggledRepeatEnd(b.endBarline)});
            break;
        // Replaces whatever barline stands there, repeats included: repeatBoth becomes
        // doubleBarline, and the next toggle gives normal.
        case MarkerKind::strichDouble:
            changed =
                b.copyWith({.endBarline = b.endBarline == Barline::doubleBarline ? Barline::normal
                                                                                 : Barline::doubleBarline});
            break;
        case MarkerKind::strichFinal:
            changed = b.copyWith({.endBarline = b.endBarline == Barline::finalDouble ? Barline::normal
                                                                                     : Barline::finalDouble});
            break;
        default:
            return EditOutcome::nothing();
        }
    }
    // Read from the changed bar, not the old one: toggling N.C. may have just added the first
    // chord or removed the last, and chord 0 may be selected only if it exists.
    const bool hasChords = !changed->chordBars.isEmpty();
    // True only when the toggle leaves a repeat end standing: normal becomes repeatEnd and counts,
    // repeatBoth drops to repeatStart and does not.
    const bool stepper = kind == MarkerKind::wdhEnd && closesRepeat(changed->endBarline);
    EditOutcome o = commitBar(song, bar, changed);
    o.selection = [bar, hasChords](Selection& s, const Song&) {
        s.clearChordsAndBars();
        if (hasChords) {
            s.chords = {ChordRef{bar, 0}};
            s.anchor = ChordRef{bar, 0};
        }
    };
    o.effects << MarkerPlaced{bar, kind, stepper};
    return o;
}

// Clears instead of toggling. Barline kinds go through handleBarlineDelete so that a volta pair
// resting on the barline is dealt with too, and a jump kind clears whichever jump the bar holds.
EditOutcome removeMarker(const Song& song, int bar, MarkerKind kind) {
    if (!validBar(song, bar) || kind == MarkerKind::timeSig) return EditOutcome::nothing();
    if (isBarlineKind(kind)) {
        EditOutcome o = handleBarlineDelete(song, bar);
        o.effects << LastPlacedMarkerCleared{};
        return o;
    }
    const Bar& b = *song.bars[bar];
    BarPtr changed;
    if (jumpOf(kind)) {
        changed = b.copyWith({.clearJumpInstruction = true});
    } else if (kind == MarkerKind::noChord) {
        QList<ChordBar> chords = b.chordBars;
        // Only the N.C. blocks go; other chords keep their beats and the gap stays open.
        chords.removeIf([](const ChordBar& c) { return c.chord == QLatin1String("N.C."); });
        changed = b.copyWith({.chordBars = chords});
    } else {
        changed = withMarkerFlag(b, kind, false);
    }
    EditOutcome o = commitBar(song, bar, changed);
    o.selection = [bar](Selection& s, const Song&) { s.bars.removeAll(bar); };
    o.effects << LastPlacedMarkerCleared{};
    return o;
}

// Only the first bar of the range is toggled: with bars 3 to 6 selected, the mark goes to bar 3.
EditOutcome applyMarkerToggleToSelection(const Song& song, const Selection& selection, BarMarker marker) {
    const auto range = selectedRange(selection);
    if (!range) return selectionRequired();
    const int bar = range->first;
    if (!validBar(song, bar)) return EditOutcome::nothing();
    const MarkerKind kind = kindOf(marker);
    return commitBar(song, bar, withMarkerFlag(*song.bars[bar], kind, !flagOf(*song.bars[bar], kind)));
}

// Uses the last bar of the range, where the markers use the first: with bars 3 to 6 selected, the
// jump goes to bar 6.
EditOutcome applyJumpToSelection(const Song& song, const Selection& selection, JumpInstruction jump) {
    const auto range = selectedRange(selection);
    if (!range) return selectionRequired();
    const int bar = range->second;
    if (!validBar(song, bar)) return EditOutcome::nothing();
    return commitBar(song, bar, withJumpToggled(*song.bars[bar], jump));
}

namespace {

// Adds a repeat start at bar `first` to `bars`; true when a bar changed.
bool addRepeatStart(QList<BarPtr>& bars, int first) {
    // The index must be valid. This only adds and never toggles, so a start already present
    // answers false and the caller can avoid committing an equal song.
    if (first == 0) {
        if (bars[0]->leadingRepeat) return false;
        bars[0] = bars[0]->copyWith({.leadingRepeat = true});
        return true;
    }
    // With first = 5 and bar 4 ending in repeatEnd, the target is repeatBoth. If bar 4 already
    // holds a start, the target equals what is there.
    const Barline target = withRepeatStart(bars[first - 1]->endBarline);
    if (bars[first - 1]->endBarline == target) return false;
    bars[first - 1] = bars[first - 1]->copyWith({.endBarline = target});
    return true;
}

} // namespace

EditOutcome applyRepeatStartToSelection(const Song& song, const Selection& selection) {
    const auto range = selectedRange(selection);
    if (!range) return selectionRequired();
    if (!validBar(song, range->first)) return EditOutcome::nothing();
    QList<BarPtr> bars = song.bars;
    if (!addRepeatStart(bars, range->first)) return EditOutcome::nothing();
    return commitMarkedBars(song, bars);
}

// Encloses the range: for bars 2 to 5 the start goes on the end barline of bar 1 and the end on
// bar 5, while the barlines between stay.
EditOutcome applyRepeatBothToSelection(const Song& song, const Selection& selection) {
    const auto range = selectedRange(selection);
    if (!range) return selectionRequired();
    // refused() leaves the default hint style and duration, so both are set afterwards.
    if (range->first == range->second) {
        EditOutcome o = EditOutcome::refused(QStringLiteral("repeatBothNeedsTwoBars"));
        o.refusal->style = EditRefusal::Style::snackBar;
        o.refusal->durationMs = 2000;
        return o;
    }
    if (!validBar(song, range->first) || !validBar(song, range->second)) return EditOutcome::nothing();
    QList<BarPtr> bars = song.bars;
    // Both steps write to the same list but never to the same bar, since the start touches bar
    // first - 1 or bar 0 and last is greater than first. Either one alone is enough for a commit.
    bool changed = addRepeatStart(bars, range->first);
    const int last = range->second;
    const Barline end = withRepeatEnd(bars[last]->endBarline);
    if (bars[last]->endBarline != end) {
        bars[last] = bars[last]->copyWith({.endBarline = end});
        changed = true;
    }
    if (!changed) return EditOutcome::nothing();
    return commitMarkedBars(song, bars);
}

// Every selected bar gets the barline, not just the last. A repeat end is merged with a start
// already there, while the other barlines overwrite. Asking again for the same barline changes
// nothing.
EditOutcome applyEndBarlineToSelection(const Song& song, const Selection& selection, Barline barline) {
    const QList<int> targets = barsForMutation(selection);
    if (targets.isEmpty()) return selectionRequired();
    QList<BarPtr> bars = song.bars;
    bool changed = false;
    for (int b : targets) {
        // An index outside the song is skipped and the remaining bars are still changed.
        if (!validBar(song, b)) continue;
        const Barline target = barline == Barline::repeatEnd ? withRepeatEnd(bars[b]->endBarline) : barline;
        if (bars[b]->endBarline == target) continue;
        bars[b] = bars[b]->copyWith({.endBarline = target});
        changed = true;
    }
    if (!changed) return EditOutcome::nothing();
    return commitMarkedBars(song, bars);
}

// A volta pair rests on two barlines: the repeat end at the last bar of its first ending and the
// double barline at the last bar of its second. Deleting either drops the pair and undoes the
// other. With endings closing at bars 8 and 10, deleting the repeat end at 8 makes the double
// barline at 10 normal; deleting the one at 10 takes the repeat end off bar 8, where a repeatBoth
// keeps its start.
EditOutcome handleBarlineDelete(const Song& song, int bar) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    const Barline was = song.bars[bar]->endBarline;
    QList<BarPtr> bars = song.bars;
    bars[bar] = bars[bar]->copyWith({.endBarline = Barline::normal});
    QList<VoltaPairPtr> pairs;
    for (const VoltaPairPtr& p : song.voltaPairs) {
        // A pair without endings has no bars to compare, and first() needs a non-empty list, so it
        // is kept as it is.
        if (p->endings.isEmpty()) {
            pairs << p;
            continue;
        }
        const int c1 = p->endings.first()->definitiveLastBar();
        // With a single ending c2 equals c1. That bar is already normal in the new list, so the
        // pair goes without another barline changing.
        const int c2 = p->endings.value(1, p->endings.first())->definitiveLastBar();
        if (closesRepeat(was) && bar == c1) {
            if (validBar(song, c2) && bars[c2]->endBarline == Barline::doubleBarline) {
                bars[c2] = bars[c2]->copyWith({.endBarline = Barline::normal});
            }
        } else if (was == Barline::doubleBarline && bar == c2) {
            if (validBar(song, c1))
                bars[c1] = bars[c1]->copyWith({.endBarline = withoutRepeatEnd(bars[c1]->endBarline)});
        } else {
            pairs << p;
        }
    }
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars, .voltaPairs = pairs}), false);
    // Kept pairs are carried over as the same pointers, so a selected pair missing from the list
    // was dropped and must be deselected.
    o.selection = [pairs](Selection& s, const Song&) {
        if (s.volta && !pairs.contains(s.volta)) s.volta.reset();
    };
    return o;
}

// Filters out duplicates, invalid indices and bars that no longer carry a repeat. The barline
// becomes normal as a whole, so a repeatBoth loses both halves.
EditOutcome deleteSelectedRepeatBars(const Song& song, const Selection& selection) {
    QList<int> targets;
    for (int b : selection.repeatBars) {
        if (validBar(song, b) && !targets.contains(b) &&
            (opensRepeat(song.bars[b]->endBarline) || closesRepeat(song.bars[b]->endBarline))) {
            targets << b;
        }
    }
    std::sort(targets.begin(), targets.end());
    EditOutcome o;
    if (!targets.isEmpty()) {
        QList<BarPtr> bars = song.bars;
        for (int b : targets)
            bars[b] = bars[b]->copyWith({.endBarline = Barline::normal});
        o = commitMarkedBars(song, bars);
    } else if (selection.repeatBars.isEmpty()) {
        // With nothing selected the outcome stays empty. If bars were selected but none still has
        // a repeat, the song stays and only the stale selection is cleared.
        return o;
    }
    o.selection = [](Selection& s, const Song&) { s.repeatBars.clear(); };
    return o;
}

// The text is stored as given, even when empty; taking a label away is the work of
// handleSectionDelete.
EditOutcome placeSectionLabel(const Song& song, int bar, const QString& label) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    EditOutcome o = commitBar(song, bar, song.bars[bar]->copyWith({.sectionLabel = label}));
    o.effects << ReclaimSheetFocus{};
    return o;
}

// A bar without a label answers nothing, so a repeated delete commits no second song.
EditOutcome handleSectionDelete(const Song& song, int bar) {
    if (!validBar(song, bar) || !song.bars[bar]->sectionLabel) return EditOutcome::nothing();
    EditOutcome o = commitBar(song, bar, song.bars[bar]->copyWith({.clearSectionLabel = true}));
    o.effects << SectionEditingCleared{bar};
    return o;
}

// Choosing the size already in force changes nothing.
EditOutcome setSectionLabelSize(const Song& song, int bar, SectionLabelSize size) {
    if (!validBar(song, bar) || song.bars[bar]->sectionLabelSize == size) return EditOutcome::nothing();
    return updateBar(song, bar, song.bars[bar]->copyWith({.sectionLabelSize = size}));
}

} // namespace cv

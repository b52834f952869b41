/*
 * Edits the content and state of bars without changing the song passed in. An edit returns an
 * EditOutcome, which may hold a new song, a function that sets the selection and a list of
 * effects, such as a clipboard copy or a notice, for the caller to carry out. Changed bars are
 * copies placed in a copied list, and the other bars are taken over as they are. handleBarAction
 * and handleBarOp turn a request into target bars and pass these on to the single operations, some
 * of which live in other modules.
 */
#include "sheet/edit/bar_content_ops.h"

#include "model/bar_rules.h"
#include "model/free_text_links.h"
#include "sheet/edit/commit_ops.h"
#include "sheet/edit/multi_rest_ops.h"
#include "sheet/edit/structure_ops.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Drops invalid and repeated bar numbers but keeps the order given: in a song of 4 bars the list
// 2, 9, 2, 0 becomes 2, 0. Code that needs the first or last bar has to sort the result.
QList<int> validBars(const Song& song, const QList<int>& bars) {
    QList<int> out;
    for (int b : bars) {
        if (validBar(song, b) && !out.contains(b)) out << b;
    }
    return out;
}

QList<int> sortedSelectedBars(const Song& song, const Selection& selection) {
    QList<int> bars = validBars(song, selection.bars);
    std::sort(bars.begin(), bars.end());
    return bars;
}

EditOutcome commitBars(const Song& song, QList<BarPtr> bars) {
    return EditOutcome::commit(song.copyWith({.bars = std::move(bars)}), false);
}

} // namespace

// Removes the chords but keeps the bars themselves and their notes, then moves the selection to a
// chord that remains.
EditOutcome clearBars(const Song& song, QList<int> bars) {
    bars = validBars(song, bars);
    if (bars.isEmpty()) return EditOutcome::nothing();
    std::sort(bars.begin(), bars.end());
    std::optional<ChordRef> next;
    // The first chord after the last cleared bar is preferred. With chords in bars 1, 2, 4 and 6,
    // clearing 2 and 4 selects slot 0 of bar 6.
    for (int b = bars.last() + 1; b < song.bars.size() && !next; ++b) {
        if (!song.bars[b]->chordBars.isEmpty()) next = ChordRef{b, 0};
    }
    // Runs only when nothing follows, because `!next` is part of the loop condition. Walking
    // backwards it takes the last slot of the bar, the chord closest to the cleared ones.
    for (int b = bars.first() - 1; b >= 0 && !next; --b) {
        if (!song.bars[b]->chordBars.isEmpty())
            next = ChordRef{b, static_cast<int>(song.bars[b]->chordBars.size()) - 1};
    }
    QList<BarPtr> list = song.bars;
    for (int b : bars)
        list[b] = list[b]->copyWith({.chordBars = QList<ChordBar>{}});
    EditOutcome o = commitBars(song, list);
    // `next` is captured by value because the function runs after this one has returned. Its
    // indices still fit the new song: no bar was removed, and the chord lies outside the cleared
    // bars.
    o.selection = [next](Selection& s, const Song&) {
        s.clearChordsAndBars();
        if (next) {
            s.chords = {*next};
            s.anchor = next;
        }
    };
    o.effects << ReclaimSheetFocus{};
    return o;
}

EditOutcome clearManualNotesForBars(const Song& song, const QList<int>& bars) {
    QList<BarPtr> list = song.bars;
    bool changed = false;
    for (int b : validBars(song, bars)) {
        if (list[b]->notes.isEmpty()) continue;
        list[b] = list[b]->copyWith({.notes = QList<Note>{}});
        changed = true;
    }
    // If no bar had notes there is no commit, so the song is not replaced by an equal one.
    if (!changed) return EditOutcome::nothing();
    return commitBars(song, list);
}

// Hiding applies only to blank bars: with bars 1, 2 and 3 chosen and content in 2, bars 1 and 3
// are hidden and a notice tells of the refusal. Showing bars again has no such condition.
EditOutcome setBarsHidden(const Song& song, const QList<int>& bars, bool hidden) {
    QList<int> targets = validBars(song, bars);
    if (targets.isEmpty()) return EditOutcome::nothing();
    EditOutcome o;
    if (hidden) {
        const qsizetype before = targets.size();
        targets.removeIf([&](int b) { return !song.bars[b]->isBlank(); });
        if (targets.size() != before) {
            o.effects << ShowNotice{
                EditRefusal{QStringLiteral("hideBarNeedsEmpty"), {}, EditRefusal::Style::snackBar, 2000}};
        }
    }
    // all_of is true for an empty list, so this also ends the case where no target was blank, and
    // max_element below never gets an empty range. The outcome then carries the notice, if there
    // is one, and no song.
    if (std::all_of(targets.begin(), targets.end(), [&](int b) { return song.bars[b]->hidden == hidden; })) {
        return o;
    }
    QList<BarPtr> list = song.bars;
    for (int b : targets)
        list[b] = list[b]->copyWith({.hidden = hidden});
    // The selection moves to the bar after the highest target, else to the one before the lowest.
    // In a song of 8 bars, hiding 6 and 7 selects 5; when the targets include both the first and
    // the last bar, nothing is selected.
    const int highest = *std::max_element(targets.begin(), targets.end());
    const int lowest = *std::min_element(targets.begin(), targets.end());
    std::optional<int> next;
    if (highest + 1 < song.bars.size()) {
        next = highest + 1;
    } else if (lowest - 1 >= 0) {
        next = lowest - 1;
    }
    // commitBars returns a fresh outcome, so the notice gathered above has to be carried over.
    const QList<std::any> notices = o.effects;
    o = commitBars(song, list);
    o.effects = notices;
    o.selection = [next](Selection& s, const Song&) {
        s.clearChordsAndBars();
        if (next) s.bars = {*next};
    };
    return o;
}

// A mixed selection is hidden; only when all its bars are hidden already are they shown.
EditOutcome toggleSelectedBarsHidden(const Song& song, const Selection& selection) {
    const QList<int> bars = validBars(song, selection.bars);
    if (bars.isEmpty()) return EditOutcome::nothing();
    const bool allHidden = std::all_of(bars.begin(), bars.end(), [&](int b) { return song.bars[b]->hidden; });
    return setBarsHidden(song, bars, !allHidden);
}

// Translates the action into one set of bar fields first and then gives it to all targets, so an
// action that is no mode action ends before any bar is copied.
EditOutcome applyModeAction(const Song& song, const QList<int>& bars, ChordAction action) {
    struct Mode {
        BarModus modus;
        BarShowNotation notation;
        BarSlashes slashes;
        std::optional<AutoChordNotesMode> autoNotes; // none: cleared
    };
    std::optional<Mode> mode;
    using N = BarShowNotation;
    using S = BarSlashes;
    switch (action) {
    case ChordAction::setModeAWithNotes:
        mode = Mode{BarModus::modeA, N::on, S::off, {}};
        break;
    case ChordAction::setModeAWithoutNotes:
        mode = Mode{BarModus::modeA, N::off, S::off, {}};
        break;
    case ChordAction::setModeBWithNotes:
        mode = Mode{BarModus::modeB, N::on, S::off, {}};
        break;
    case ChordAction::setModeBWithoutNotes:
        mode = Mode{BarModus::modeB, N::off, S::off, {}};
        break;
    case ChordAction::setModeBWithTriad:
        mode = Mode{BarModus::modeB, N::on, S::off, AutoChordNotesMode::triad};
        break;
    case ChordAction::setModeBWithSlashes:
        mode = Mode{BarModus::modeB, N::off, S::on, {}};
        break;
    case ChordAction::resetModeToGlobal:
        mode = Mode{BarModus::inheritFromGlobal, N::inheritFromGlobal, S::inheritFromGlobal, {}};
        break;
    default:
        return EditOutcome::nothing();
    }
    const QList<int> targets = validBars(song, bars);
    if (targets.isEmpty()) return EditOutcome::nothing();
    QList<BarPtr> list = song.bars;
    for (int b : targets) {
        Bar::Changes c{.modus = mode->modus, .showNotation = mode->notation, .slashes = mode->slashes};
        if (mode->autoNotes) {
            c.autoChordNotesMode = *mode->autoNotes;
        } else {
            // In the changes an unset mode means no change, so removing the mode of a bar takes
            // this separate flag.
            c.clearAutoChordNotesMode = true;
        }
        // Going back to the global mode also discards the notes of the bar; the other mode actions
        // leave them.
        if (action == ChordAction::resetModeToGlobal) c.notes = QList<Note>{};
        list[b] = list[b]->copyWith(c);
    }
    return commitBars(song, list);
}

// Follows the order of `bars` and lists the slots of a bar again when it is given twice, as
// repeats are not filtered here.
QList<ChordRef> chordRefsForBars(const Song& song, const QList<int>& bars) {
    QList<ChordRef> out;
    for (int b : bars) {
        if (!validBar(song, b)) continue;
        for (int j = 0; j < song.bars[b]->chordBars.size(); ++j)
            out << ChordRef{b, j};
    }
    return out;
}

// Hides chords in print and puts a text box with the chord's text in place of each. `working` is
// replaced after every chord, so the check for an existing box and the choice of a new id take the
// boxes made earlier in the loop into account.
EditOutcome hideAndMakeTextblocks(const Song& song, const QList<ChordRef>& refs,
                                  const LinkedTextPlacement& place) {
    if (refs.isEmpty()) return EditOutcome::nothing();
    SongPtr working = song.copyWith({});
    int n = 0;
    for (const ChordRef& r : refs) {
        if (!validBar(*working, r.bar) || r.slot < 0 || r.slot >= working->bars[r.bar]->chordBars.size())
            continue;
        const ChordBar slot = working->bars[r.bar]->chordBars[r.slot];
        if (chordHasCtBox(*working, r.bar, slot)) continue;
        const QString id = newCtId(*working, n);
        // A slot without text is hidden all the same but gets neither id nor box, as there would
        // be nothing to show.
        const bool hasText = !slot.chord.isEmpty();
        QList<ChordBar> chords = working->bars[r.bar]->chordBars;
        chords[r.slot] = hasText ? slot.copyWith({.ctId = id, .hideInPrintMode = true})
                                 : slot.copyWith({.hideInPrintMode = true});
        QList<BarPtr> bars = working->bars;
        bars[r.bar] = bars[r.bar]->copyWith({.chordBars = chords});
        QList<FreeTextPtr> texts = working->freeTexts;
        if (hasText) {
            // `place` may be empty or may find no position; the box then gets a default Offset.
            const std::optional<Offset> at = place ? place(r.bar, slot.startBeat) : std::nullopt;
            // Bar and beat are stored beside the id so that restoreLinkedChord can still find the
            // chord when none carries the id.
            texts << FreeTextAnnotation::make({.id = id,
                                               .position = at.value_or(Offset{}),
                                               .text = slot.chord,
                                               .size = FreeTextSize::medium,
                                               .linkedBarIdx = r.bar,
                                               .linkedBeatPos = slot.startBeat,
                                               .isChordTextblock = true});
            ++n;
        }
        working = working->copyWith({.bars = bars, .freeTexts = texts});
    }
    return EditOutcome::commit(working, false);
}

// Makes the chord behind a removed text box print again and returns the song unchanged when no
// chord matches. Song, bar and slot are not altered in place, so replaceSlot rebuilds all three
// levels from the slot upwards.
SongPtr restoreLinkedChord(const SongPtr& song, const FreeTextAnnotation& removed) {
    const auto replaceSlot = [&](int bar, int slot, const ChordBar::Changes& c) {
        QList<ChordBar> chords = song->bars[bar]->chordBars;
        chords[slot] = chords[slot].copyWith(c);
        QList<BarPtr> bars = song->bars;
        bars[bar] = bars[bar]->copyWith({.chordBars = chords});
        return song->copyWith({.bars = bars});
    };
    // The id is tried first because it still points to the right chord after bars have moved,
    // while the stored bar and beat may by then belong to another one.
    if (const auto found = findCtChord(*song, removed.id)) {
        return replaceSlot(found->barIdx, found->chordIdx, {.hideInPrintMode = false, .clearCtId = true});
    }
    if (removed.linkedBarIdx && validBar(*song, *removed.linkedBarIdx) && removed.linkedBeatPos) {
        const QList<ChordBar>& chords = song->bars[*removed.linkedBarIdx]->chordBars;
        for (int j = 0; j < chords.size(); ++j) {
            // Beats are compared with a tolerance, so 2.0 and 2.0004 are the same place and 2.0
            // and 2.25 are not. There is no id to clear here, since the lookup above found no
            // chord with it.
            if (std::abs(chords[j].startBeat - *removed.linkedBeatPos) < 0.001) {
                return replaceSlot(*removed.linkedBarIdx, j, {.hideInPrintMode = false});
            }
        }
    }
    return song;
}

// The outcome has an effect and the handled flag but no song, since copying changes nothing.
// Without a valid bar it stays empty, and no effect replaces the clipboard with nothing.
EditOutcome copyBarsToClipboard(const Song& song, const QList<int>& bars) {
    CopyBarsToClipboard copy;
    for (int b : bars) {
        if (validBar(song, b)) copy.bars << song.bars[b];
    }
    EditOutcome o;
    if (copy.bars.isEmpty()) return o;
    o.effects << copy;
    o.handled = true;
    return o;
}

// Only the first selected bar counts, as the place to start; how many bars are written depends on
// the clipboard, not on the size of the selection.
EditOutcome pasteBarsOverwrite(const Song& song, const Selection& selection,
                               const QList<BarPtr>& clipboardBars) {
    const QList<int> selected = sortedSelectedBars(song, selection);
    if (clipboardBars.isEmpty() || selected.isEmpty()) return EditOutcome::nothing();
    const int start = selected.first();
    const int m = static_cast<int>(clipboardBars.size());
    QList<BarPtr> bars = song.bars;
    QList<int> pasted;
    for (int i = 0; i < m; ++i) {
        const Bar& clip = *clipboardBars[i];
        const int target = start + i;
        // The test uses the growing list, and `target` rises by one each time, so an appended bar
        // lands exactly at that index. With 4 bars, start 3 and 3 bars on the clipboard, bar 3 is
        // overwritten, 4 and 5 are appended, and `pasted` is 3, 4, 5.
        if (validBar(bars, target)) {
            // Only content and display mode come from the clipboard. The target keeps its other
            // properties, among them its end barline and its hidden and repeat flags.
            Bar::Changes c{.chordBars = clip.chordBars,
                           .lyrics = clip.lyrics,
                           .modus = clip.modus,
                           .notes = clip.notes,
                           .showNotation = clip.showNotation};
            if (clip.autoChordNotesMode) c.autoChordNotesMode = clip.autoChordNotesMode;
            bars[target] = bars[target]->copyWith(c);
        } else {
            // An appended bar takes over everything from the copied one except the end barline, so
            // a special barline does not turn up a second time at the end of the song.
            bars << clip.copyWith({.endBarline = Barline::normal});
        }
        pasted << target;
    }
    // Pasted chords bring along the ids that tie them to text boxes. The links are worked out once
    // all bars are in place, and bars and texts are committed together so that they agree.
    auto [linkedBars, texts] = ctLinksAfterPaste(bars, pasted, song);
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = linkedBars, .freeTexts = texts}), true);
    o.selection = [pasted](Selection& s, const Song&) {
        s.clearChordsAndBars();
        s.bars = pasted;
    };
    return o;
}

EditOutcome handleBarAction(const Song& song, const Selection& selection, ChordAction action,
                            const QList<BarPtr>& clipboardBars, const LinkedTextPlacement& place) {
    const QList<int> targets = sortedSelectedBars(song, selection);
    if (targets.isEmpty()) return EditOutcome::nothing();
    switch (action) {
    case ChordAction::cut: {
        // This cut empties the bars and leaves them in place, whereas clipCutBars takes them out
        // of the song.
        EditOutcome o = clearBars(song, targets);
        // The copy is taken from `song`, which still has the chords. first() finds an effect
        // because `targets` is not empty and holds valid bars only.
        o.effects.prepend(copyBarsToClipboard(song, targets).effects.first());
        return o;
    }
    case ChordAction::copy:
        return copyBarsToClipboard(song, targets);
    case ChordAction::paste:
        return pasteBarsOverwrite(song, selection, clipboardBars);
    case ChordAction::delete_:
        return clearBars(song, targets);
    case ChordAction::hideAndMakeTextblock:
        return hideAndMakeTextblocks(song, chordRefsForBars(song, targets), place);
    case ChordAction::clearManualNotes:
        return clearManualNotesForBars(song, targets);
    default:
        // The mode actions end up here; applyModeAction answers any other action with an empty
        // outcome.
        return applyModeAction(song, targets, action);
    }
}

EditOutcome toggleBarRepeat(const Song& song, int bar) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    return setBarRepeat(song, bar, !song.bars[bar]->repeatPrevBar);
}

EditOutcome clipCopyBars(const Song& song, const Selection& selection) {
    return copyBarsToClipboard(song, sortedSelectedBars(song, selection));
}

EditOutcome clipCutBars(const Song& song, const Selection& selection) {
    const QList<int> bars = sortedSelectedBars(song, selection);
    if (bars.isEmpty()) return EditOutcome::nothing();
    // Only the bars copied go: the unselected ones between stay.
    EditOutcome o = deleteBars(song, bars);
    // If the deletion yields no song, the cut ends without a clipboard effect, so bars are copied
    // only when they are also removed.
    if (!o.song) return EditOutcome::nothing();
    // The bars are read from the song before the deletion, the only one their indices fit.
    o.effects.prepend(CopyBarsToClipboard{[&] {
        QList<BarPtr> copied;
        for (int b : bars)
            copied << song.bars[b];
        return copied;
    }()});
    o.handled = true;
    return o;
}

EditOutcome clipPasteBars(const Song& song, const Selection& selection, const QList<BarPtr>& clipboardBars) {
    return pasteBarsOverwrite(song, selection, clipboardBars);
}

EditOutcome handleBarOp(const Song& song, const Selection& selection, const BarOpRequest& request,
                        const QList<BarPtr>& clipboardBars) {
    QList<int> targets = sortedSelectedBars(song, selection);
    // Without a selection the clicked bar stands in, so first() and last() have an element and `k`
    // is at least 1.
    if (targets.isEmpty()) targets = {request.clickedBar};
    const int k = static_cast<int>(targets.size());
    switch (request.op) {
    case BarOp::insertBefore:
        // As many bars go in as are targeted, after the bar whose index is passed. For targets 2,
        // 3 and 4 the call gets 1 and 3 here, and 4 and 3 for insertAfter; in front of the first
        // bar the index is -1.
        return insertBarsAt(song, targets.first() - 1, k);
    case BarOp::insertAfter:
        return insertBarsAt(song, targets.last(), k);
    case BarOp::toggleHidden:
        return setBarsHidden(song, targets, request.hide);
    case BarOp::multiRest:
        return toggleMultiRestOnSelection(song, selection, request.clickedBar);
    case BarOp::repeatPrev:
        return toggleBarRepeat(song, request.clickedBar);
    case BarOp::timeSig: {
        if (request.removeTimeSig) {
            const auto plan = planTimeSigChange(song, request.clickedBar, std::nullopt);
            if (!plan) return EditOutcome::nothing();
            // A plan with overflow is not carried out here: it goes out with the confirmation
            // request while the song stays as it is. Only a plan without overflow is applied at
            // once.
            if (!plan->overflow.isEmpty()) {
                EditOutcome o;
                o.effects << ConfirmTimeSigCut{request.clickedBar, std::nullopt, *plan};
                return o;
            }
            return applyTimeSigChange(song, request.clickedBar, std::nullopt, *plan);
        }
        EditOutcome o;
        o.effects << OpenTimeSigDialog{request.clickedBar};
        return o;
    }
    case BarOp::copy:
        return copyBarsToClipboard(song, targets);
    case BarOp::delete_:
        return deleteBars(song, targets);
    case BarOp::pasteOverwrite:
        // Pasting reads the selection itself, so the clicked bar does not stand in for an empty
        // one.
        return pasteBarsOverwrite(song, selection, clipboardBars);
    case BarOp::clearNotes:
        return clearManualNotesForBars(song, targets);
    case BarOp::insertLineBefore:
        return insertLineBeforeBar(song, request.clickedBar);
    case BarOp::insertLineAfter:
        return insertLineAfterBar(song, request.clickedBar);
    }
    return EditOutcome::nothing();
}

} // namespace cv

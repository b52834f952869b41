/*
 * Builds the edits of chord slots: toggling "N.C.", deleting, copying, pasting, splitting and
 * stepping with Tab. The functions leave the given song alone; they copy its bar list, replace the
 * bars they change and return an outcome, with multi-bar rests dissolved on the way. Because edits
 * shift slot indices, many outcomes also carry a selection step that runs later on the installed
 * song. The chord clipboard is the exception: it is written at once. Actions on whole bars are
 * handed to delegates supplied by the caller.
 */
#include "sheet/edit/chord_ops.h"

#include "model/bar_rules.h"
#include "model/multi_rest.h"
#include "model/song_geometry.h"
#include "sheet/edit/chord_slots.h"

#include <algorithm>

namespace cv {

namespace {

// Tolerance in beats for splitting and for pasting into a gap; no slot made there is this short or
// shorter.
constexpr double kSplitEps = 1e-4;
// Tolerance in beats for Tab: edges this close count as touching, so rounding leaves no tiny gap
// to fill.
constexpr double kTabEps = 0.001;
const QString kNoChord = QStringLiteral("N.C.");

// Chord blocks added to a bar inside a multi-bar rest end that rest, as the normalising commits do.
EditOutcome commitDissolvingRests(const Song& song, const QList<BarPtr>& bars) {
    return EditOutcome::commit(song.copyWith({.bars = dissolveDirtyMultiRests(bars)}), false);
}

// Bars are shared with the old song through their pointers, so a changed bar is a new object and
// the old one stays as it was.
BarPtr withChords(const BarPtr& bar, QList<ChordBar> chords) {
    return bar->copyWith({.chordBars = std::move(chords)});
}

// A slot made here: no lead-in, shown in print, no bow, no text-block link.
ChordBar newSlot(const QString& text, double start, double length) {
    return ChordBar{.startBeat = start, .lengthBeats = length, .chord = text};
}

// Adds `slot` and sorts by start (equal starts keep their order, the new one last); its index.
int insertSorted(QList<ChordBar>& blocks, const ChordBar& slot) {
    // This is a binary search, so the blocks must already be ordered by start. With starts 0, 2
    // and 2, a new slot at 2 gets index 3.
    const auto at = std::upper_bound(blocks.begin(), blocks.end(), slot.startBeat,
                                     [](double s, const ChordBar& c) { return s < c.startBeat; });
    const auto index = static_cast<int>(at - blocks.begin());
    blocks.insert(index, slot);
    return index;
}

ChordBar asNoChord(const ChordBar& c) {
    return c.copyWith({.chord = kNoChord});
}

// Each slot of `indices` toggles: "N.C." goes, anything else becomes "N.C.".
QList<ChordBar> toggledNoChord(const QList<ChordBar>& blocks, const QList<int>& indices) {
    // The indices refer to the list as passed in. With "C" and "N.C." both chosen, the first
    // becomes "N.C." and the second goes, leaving one slot; the removed slot's time stays free, as
    // no neighbour is stretched.
    QList<ChordBar> out;
    for (int i = 0; i < blocks.size(); ++i) {
        if (!indices.contains(i)) {
            out << blocks[i];
        } else if (blocks[i].chord != kNoChord) {
            out << asNoChord(blocks[i]);
        }
    }
    return out;
}

// The first slot at or after `limit` (forwards) in each shown bar from `bar` on, or the free stretch
// before it; the walk of Tab over `bars`.
struct Stop {
    int bar = -1;
    // Beat in this bar from which the walk looked: the given limit in the starting bar, else the
    // bar's near edge.
    double limit = 0.0;
    // Where the free stretch from limit ends: the facing edge of the candidate, or the far edge of
    // the bar when there is none.
    double boundary = 0.0;
    int candidate = -1; // index of the slot reached, -1: none
};

// In a bar of 4 beats with slots 0-2 and 3-4, limit 2 gives boundary 3 and the second slot as
// candidate, so 2-3 is free. From limit 4 nothing is left and the walk goes on at beat 0 of the
// next bar. The blocks come from the list passed in, which may be edited already, but bar lengths
// come from the song, so both must have the same bars in the same order.
std::optional<Stop> walkForward(const Song& song, const QList<BarPtr>& bars, int bar, double limit) {
    for (int b = bar; b < bars.size(); ++b) {
        // The starting bar is searched even when it is hidden; hidden bars are skipped only after
        // that.
        if (b != bar && bars[b]->hidden) continue;
        const double from = b == bar ? limit : 0.0;
        const QList<ChordBar>& blocks = bars[b]->chordBars;
        Stop stop{b, from, barLengthInBeatsAt(song, b), -1};
        for (int i = 0; i < blocks.size(); ++i) {
            if (blocks[i].startBeat < from - kTabEps) continue;
            if (stop.candidate < 0 || blocks[i].startBeat < blocks[stop.candidate].startBeat) {
                stop.candidate = i;
                stop.boundary = blocks[i].startBeat;
            }
        }
        if (stop.boundary > from + kTabEps || stop.candidate >= 0) return stop;
    }
    return std::nullopt;
}

// Mirror of walkForward: it compares slot ends and takes the latest one at or before the limit.
// With slots 0-1 and 3-4, limit 3 gives boundary 1, so 1-3 is free. Limit 0 finds nothing, and the
// walk goes on from the end of the bar before.
std::optional<Stop> walkBackward(const Song& song, const QList<BarPtr>& bars, int bar, double limit) {
    for (int b = bar; b >= 0; --b) {
        if (b != bar && bars[b]->hidden) continue;
        const double from = b == bar ? limit : barLengthInBeatsAt(song, b);
        const QList<ChordBar>& blocks = bars[b]->chordBars;
        Stop stop{b, from, 0.0, -1};
        for (int i = 0; i < blocks.size(); ++i) {
            if (chordEnd(blocks[i]) > from + kTabEps) continue;
            if (stop.candidate < 0 || chordEnd(blocks[i]) > chordEnd(blocks[stop.candidate])) {
                stop.candidate = i;
                stop.boundary = chordEnd(blocks[i]);
            }
        }
        if (stop.boundary < from - kTabEps || stop.candidate >= 0) return stop;
    }
    return std::nullopt;
}

// A stop can hold both a gap and a candidate, so callers ask this first: the gap is filled before
// the slot behind it is reached. Limit 2 with boundary 3 is a gap; with boundary 2.0005 the slots
// count as touching.
bool freeStretch(const Stop& stop, bool backwards) {
    return backwards ? stop.boundary < stop.limit - kTabEps : stop.boundary > stop.limit + kTabEps;
}

EditOutcome selectOnly(ChordRef ref) {
    EditOutcome o;
    // No song is committed here, so the outcome is marked as handled explicitly.
    o.handled = true;
    o.selection = [ref](Selection& s, const Song&) { selectSingleChord(s, ref); };
    return o;
}

// References follow their slots when `gone` is removed from its bar.
void dropSlotReference(Selection& s, ChordRef gone) {
    // If slot 1 of a bar goes, slot 0 keeps its index, slot 2 becomes 1 and a reference to slot 1
    // is dropped. Other bars are not affected.
    const auto follow = [gone](ChordRef r) -> std::optional<ChordRef> {
        if (r.bar != gone.bar || r.slot < gone.slot) return r;
        if (r.slot == gone.slot) return std::nullopt;
        return ChordRef{r.bar, r.slot - 1};
    };
    QList<ChordRef> kept;
    for (const ChordRef& r : s.chords) {
        if (const auto moved = follow(r)) kept << *moved;
    }
    s.chords = kept;
    if (s.anchor) s.anchor = follow(*s.anchor);
}

// Tab from an empty slot: the slot goes in every outcome.
EditOutcome emptyTab(const Song& song, int bar, int slot, bool backwards) {
    QList<BarPtr> bars = song.bars;
    QList<ChordBar> blocks = bars[bar]->chordBars;
    // The slot is taken out before the walk, so the candidate index already fits the list that
    // will be committed. The walk still starts at the removed slot's far edge, so the time it
    // frees is not offered again as a gap.
    const ChordBar removed = blocks.takeAt(slot);
    bars[bar] = withChords(bars[bar], blocks);

    const std::optional<Stop> stop = backwards ? walkBackward(song, bars, bar, removed.startBeat)
                                               : walkForward(song, bars, bar, chordEnd(removed));
    EditOutcome o;
    if (stop && freeStretch(*stop, backwards)) {
        QList<ChordBar> target = bars[stop->bar]->chordBars;
        const double start = backwards ? stop->boundary : stop->limit;
        // The new empty slot fills the whole gap: after an empty slot 0-1 with the next one at 3,
        // it covers 1-3. chordTab differs here, as it limits the length to that of the slot left.
        insertSorted(target, newSlot(QString(), start, std::abs(stop->limit - stop->boundary)));
        bars[stop->bar] = withChords(bars[stop->bar], target);
        o = commitDissolvingRests(song, bars);
        o.selection = [](Selection& s, const Song&) {
            s.chords.clear();
            s.anchor.reset();
        };
    } else if (stop) {
        o = commitDissolvingRests(song, bars);
        const ChordRef ref{stop->bar, stop->candidate};
        o.selection = [ref](Selection& s, const Song&) { selectSingleChord(s, ref); };
    } else {
        o = commitDissolvingRests(song, bars);
        // The walk ran off the end of the song, so only the empty slot goes; the rest of the
        // selection stays, with its indices adjusted.
        o.selection = [bar, slot](Selection& s, const Song&) { dropSlotReference(s, ChordRef{bar, slot}); };
    }
    return o;
}

} // namespace

bool chordListsEqual(const QList<ChordBar>& a, const QList<ChordBar>& b) {
    return a == b;
}

// Chords, bars, notes, barlines, voltas and repeat bars give way to one slot, which also becomes
// the anchor. A new kind of selection has to be cleared here too, or it would stay active beside
// the chord.
void selectSingleChord(Selection& selection, ChordRef ref) {
    selection.volta.reset();
    selection.barline.reset();
    selection.repeatBars.clear();
    selection.note.reset();
    selection.noteMoved = false;
    selection.bars.clear();
    selection.chords = {ref};
    selection.anchor = ref;
}

// A click inside a selection of several chords acts on all of them; a click elsewhere acts on the
// clicked slot alone. The slot is not checked, so -1 comes back as it is and callers can still use
// its bar.
QList<ChordRef> chordActionTargets(const Selection& selection, int bar, int slot) {
    const ChordRef clicked{bar, slot};
    if (selection.chords.size() >= 2 && selection.chords.contains(clicked)) return selection.orderedChords();
    return {clicked};
}

// Selected chords take precedence; the selected bars count only when there are none. Repeated use
// on a bar with one chord "C" gives "N.C.", then an empty bar, then "N.C." over the full bar.
EditOutcome applyNoChordToSelection(const Song& song, const Selection& selection) {
    if (selection.chords.isEmpty() && selection.bars.isEmpty()) {
        EditOutcome o = EditOutcome::refused(QStringLiteral("toolNeedsSelection"));
        o.refusal->style = EditRefusal::Style::snackBar;
        o.refusal->durationMs = 2000;
        return o;
    }
    QList<BarPtr> bars = song.bars;
    bool changed = false;
    const auto setSlots = [&](int b, const QList<ChordBar>& blocks) {
        if (chordListsEqual(blocks, bars[b]->chordBars)) return;
        bars[b] = withChords(bars[b], blocks);
        changed = true;
    };
    if (!selection.chords.isEmpty()) {
        // Each bar is handled once with all its selected slots, because the indices refer to the
        // unedited list and would shift after a first removal.
        QList<int> touched;
        for (const ChordRef& r : selection.chords) {
            if (validBar(song, r.bar) && !touched.contains(r.bar)) touched << r.bar;
        }
        for (int b : touched) {
            QList<int> indices;
            for (const ChordRef& r : selection.chords) {
                if (r.bar == b) indices << r.slot;
            }
            setSlots(b, toggledNoChord(song.bars[b]->chordBars, indices));
        }
    } else {
        for (int b : selection.bars) {
            if (!validBar(song, b)) continue;
            // Read from the song and not from the edited list, so a bar listed twice gives the
            // same result again instead of toggling back.
            const QList<ChordBar>& blocks = song.bars[b]->chordBars;
            if (blocks.isEmpty()) {
                setSlots(b, {newSlot(kNoChord, 0.0, barLengthInBeatsAt(song, b))});
                continue;
            }
            QList<int> all;
            for (int i = 0; i < blocks.size(); ++i)
                all << i;
            setSlots(b, toggledNoChord(blocks, all));
        }
    }
    if (!changed) return EditOutcome::nothing();
    EditOutcome o = commitDissolvingRests(song, bars);
    // Removed "N.C." blocks shift the indices behind them: keep only references that still name a slot.
    o.selection = [](Selection& s, const Song& installed) {
        // Runs over a copy, because trimming changes the list of selected chords.
        for (const ChordRef& r : QList<ChordRef>(s.chords)) {
            if (validBar(installed, r.bar)) s.trimChordsOfBar(r.bar, installed.bars[r.bar]->chordBars.size());
        }
        // The anchor can lie in a bar that no selected chord names, which the loop above does not
        // visit.
        if (s.anchor && validBar(installed, s.anchor->bar)) {
            s.trimChordsOfBar(s.anchor->bar, installed.bars[s.anchor->bar]->chordBars.size());
        }
    };
    return o;
}

void copyChordsToClipboard(const Song& song, const QList<ChordRef>& refs, NotenAblage& clipboard) {
    QList<ChordBar> copied;
    for (const ChordRef& r : refs) {
        // References that no longer name a slot are passed over; the rest are copied in the order
        // given.
        if (validChordSlot(song, r.bar, r.slot)) copied << song.bars[r.bar]->chordBars[r.slot];
    }
    clipboard.akkordeMerken(copied);
}

EditOutcome deleteChordRefs(const Song& song, const QList<ChordRef>& refs) {
    QList<ChordRef> doomed;
    for (const ChordRef& r : refs) {
        // Duplicates must go, since the index correction further down counts one removed slot per
        // entry.
        if (validChordSlot(song, r.bar, r.slot) && !doomed.contains(r)) doomed << r;
    }
    if (doomed.isEmpty()) return EditOutcome::nothing();
    // The order by bar and slot makes the first and last entries the outer bounds for the searches
    // and the rebuild below.
    std::sort(doomed.begin(), doomed.end());

    // The slot to select afterwards: the first survivor after the last deleted one, else the
    // nearest survivor before the first.
    std::optional<ChordRef> next;
    const ChordRef last = doomed.last();
    for (int b = last.bar; b < song.bars.size() && !next; ++b) {
        const int count = static_cast<int>(song.bars[b]->chordBars.size());
        for (int j = b == last.bar ? last.slot + 1 : 0; j < count; ++j) {
            if (!doomed.contains(ChordRef{b, j})) {
                next = ChordRef{b, j};
                break;
            }
        }
    }
    const ChordRef first = doomed.first();
    for (int b = first.bar; b >= 0 && !next; --b) {
        const int count = static_cast<int>(song.bars[b]->chordBars.size());
        for (int j = b == first.bar ? first.slot - 1 : count - 1; j >= 0; --j) {
            if (!doomed.contains(ChordRef{b, j})) {
                next = ChordRef{b, j};
                break;
            }
        }
    }

    QList<BarPtr> bars = song.bars;
    for (int b = first.bar; b <= last.bar; ++b) {
        QList<ChordBar> kept;
        const QList<ChordBar>& blocks = song.bars[b]->chordBars;
        for (int j = 0; j < blocks.size(); ++j) {
            if (!doomed.contains(ChordRef{b, j})) kept << blocks[j];
        }
        // Bars between the first and last that lose nothing keep their old object.
        if (kept.size() != blocks.size()) bars[b] = withChords(bars[b], kept);
    }
    if (next) {
        // The survivor was found by its old index. Deleting slots 0 and 2 of four picks old slot
        // 3; two removed slots lie before it, so it is selected as slot 1.
        const auto before = std::count_if(doomed.begin(), doomed.end(), [&](const ChordRef& r) {
            return r.bar == next->bar && r.slot < next->slot;
        });
        next->slot -= static_cast<int>(before);
    }

    EditOutcome o = commitDissolvingRests(song, bars);
    o.selection = [next](Selection& s, const Song&) {
        s.chords.clear();
        s.anchor.reset();
        if (next) selectSingleChord(s, *next);
    };
    o.effects << FocusSheetNode{};
    return o;
}

EditOutcome pasteOntoChordRefs(const Song& song, const QList<ChordRef>& refs, const NotenAblage& clipboard) {
    const QList<ChordBar>& copied = clipboard.akkorde();
    if (copied.isEmpty()) return EditOutcome::nothing();
    QList<BarPtr> bars = song.bars;
    // Chords and targets are paired by position and the surplus on either side is ignored: two
    // copied chords on three targets change the first two. A target that no longer exists still
    // uses up its chord.
    const qsizetype n = std::min(refs.size(), copied.size());
    for (qsizetype i = 0; i < n; ++i) {
        const ChordRef& r = refs[i];
        if (!validChordSlot(song, r.bar, r.slot)) continue;
        // Read from the edited list, so several targets in one bar add up instead of overwriting
        // each other.
        QList<ChordBar> blocks = bars[r.bar]->chordBars;
        // Only the chord text is taken over; the target keeps its start, length and other
        // properties.
        blocks[r.slot] = blocks[r.slot].copyWith({.chord = copied[i].chord});
        bars[r.bar] = withChords(bars[r.bar], blocks);
    }
    return commitDissolvingRests(song, bars);
}

EditOutcome pasteIntoEmptySlot(const Song& song, const Selection& selection, int bar, double start,
                               double length, const NotenAblage& clipboard,
                               const ChordMenuDelegates& delegates) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    // Copied bars win over copied chords: they are pasted through the delegate as if just this bar
    // were selected.
    if (!clipboard.takte().isEmpty()) {
        Selection one = selection;
        one.chords.clear();
        one.anchor.reset();
        one.bars = {bar};
        EditOutcome o = delegates.pasteBarsOverwrite
                            ? delegates.pasteBarsOverwrite(song, one, clipboard.takte())
                            : EditOutcome{};
        auto then = o.selection;
        // The delegate worked with that one-bar selection, so the same selection is set up before
        // its own selection step runs.
        o.selection = [bar, then](Selection& s, const Song& installed) {
            s.chords.clear();
            s.anchor.reset();
            s.bars = {bar};
            if (then) then(s, installed);
        };
        return o;
    }
    const QList<ChordBar>& copied = clipboard.akkorde();
    if (copied.isEmpty()) return EditOutcome::nothing();

    // The slot must lie in a free stretch of the bar: a start inside another slot or past the bar's
    // end is no empty slot, and the new slot stops where the next one starts.
    const QList<ChordBar>& blocks = song.bars[bar]->chordBars;
    double room = barLengthInBeatsAt(song, bar) - start;
    for (const ChordBar& c : blocks) {
        // The end is exclusive: beside a slot 0-2, a start at 2 is free while 1.5 is refused.
        if (c.startBeat - kSplitEps <= start && start < chordEnd(c) - kSplitEps)
            return EditOutcome::nothing();
        if (c.startBeat > start) room = std::min(room, c.startBeat - start);
    }
    // In a bar of 4 beats with start 1 and the next slot at 2.5, room is 1.5; a copied length of 4
    // and a requested length of 3 are cut to that. A start past the bar's end makes room negative
    // and is refused below.
    const double len = std::min({copied.first().lengthBeats, length, room});
    if (start < -kSplitEps || len <= kSplitEps) return EditOutcome::nothing();

    QList<ChordBar> out = blocks;
    insertSorted(out, newSlot(copied.first().chord, start, len));
    QList<BarPtr> bars = song.bars;
    bars[bar] = withChords(bars[bar], out);
    return commitDissolvingRests(song, bars);
}

EditOutcome handleChordAction(const Song& song, const Selection& selection, int bar, int slot,
                              ChordAction action, NotenAblage& clipboard,
                              const ChordMenuDelegates& delegates) {
    // An unset delegate turns the action into an outcome that does nothing.
    const auto run = [&](const auto& fn, auto&&... args) {
        return fn ? fn(song, std::forward<decltype(args)>(args)...) : EditOutcome::nothing();
    };
    // A click in a selected bar concerns the whole selection of bars, whatever slot was hit.
    if (selection.bars.contains(bar)) return run(delegates.barAction, selection, action);
    const bool slotActions = action == ChordAction::cut || action == ChordAction::copy ||
                             action == ChordAction::paste || action == ChordAction::delete_ ||
                             action == ChordAction::hideAndMakeTextblock;
    // A negative slot means no slot was hit. Mode changes and clearing notes still work then, as
    // they need only the bar.
    if (slot < 0 && slotActions) return EditOutcome::nothing();

    const QList<ChordRef> targets = chordActionTargets(selection, bar, slot);
    // Several chosen slots in one bar must yield that bar once for the delegates that work on
    // bars.
    QList<int> targetBars;
    for (const ChordRef& r : targets) {
        if (!targetBars.contains(r.bar)) targetBars << r.bar;
    }
    switch (action) {
    case ChordAction::cut:
        // The clipboard changes right away, whereas the deletion is only an outcome that the
        // caller has yet to apply.
        copyChordsToClipboard(song, targets, clipboard);
        return deleteChordRefs(song, targets);
    case ChordAction::copy:
        copyChordsToClipboard(song, targets, clipboard);
        return EditOutcome::nothing();
    case ChordAction::paste:
        return pasteOntoChordRefs(song, targets, clipboard);
    case ChordAction::delete_:
        return deleteChordRefs(song, targets);
    case ChordAction::hideAndMakeTextblock:
        return run(delegates.hideAndMakeTextblocks, targets);
    case ChordAction::clearManualNotes:
        return run(delegates.clearManualNotes, targetBars);
    // All remaining actions go to the mode delegate, so a new ChordAction also ends up here unless
    // it gets its own case.
    default:
        return run(delegates.modeAction, targetBars, action);
    }
}

EditOutcome splitChord(const Song& song, int bar, int slot, double beat) {
    if (!validChordSlot(song, bar, slot)) return EditOutcome::nothing();
    const ChordBar& c = song.bars[bar]->chordBars[slot];
    // The beat counts from the start of the bar, not of the slot, and both parts must be longer
    // than the tolerance.
    if (beat <= c.startBeat + kSplitEps || beat >= chordEnd(c) - kSplitEps) return EditOutcome::nothing();

    QList<ChordBar> blocks = song.bars[bar]->chordBars;
    blocks[slot] = c.copyWith({.lengthBeats = beat - c.startBeat});
    // A slot 1-4 cut at beat 2 becomes 1-2 and 2-4. The lead-in stays with the first part, since
    // the second starts right at the cut.
    ChordBar second = c.copyWith({.lengthBeats = chordEnd(c) - beat, .preExtension = 0.0, .startBeat = beat});
    // The copy would carry the same ctId; only the first part keeps it.
    second.ctId.reset();
    blocks.insert(slot + 1, second);
    QList<BarPtr> bars = song.bars;
    bars[bar] = withChords(bars[bar], blocks);

    EditOutcome o = commitDissolvingRests(song, bars);
    const ChordRef ref{bar, slot + 1};
    o.selection = [ref](Selection& s, const Song&) { selectSingleChord(s, ref); };
    // Sent only with a successful split; a refused position returns earlier without this effect.
    o.effects << EndCutMode{};
    return o;
}

EditOutcome chordTab(const Song& song, int bar, int slot, bool backwards) {
    if (!validChordSlot(song, bar, slot)) return EditOutcome::nothing();
    const ChordBar& from = song.bars[bar]->chordBars[slot];
    if (from.chord.isEmpty()) return emptyTab(song, bar, slot, backwards);

    const std::optional<Stop> stop = backwards ? walkBackward(song, song.bars, bar, from.startBeat)
                                               : walkForward(song, song.bars, bar, chordEnd(from));
    if (!stop) return EditOutcome::nothing();
    // Without a gap in between, Tab only moves the selection and leaves the song unchanged.
    if (!freeStretch(*stop, backwards)) return selectOnly(ChordRef{stop->bar, stop->candidate});

    // The new slot repeats the chord, at most as long as the slot left. From 0-2 with the next
    // slot at 3, it covers 2-3.
    const double gap = std::min(from.lengthBeats, std::abs(stop->limit - stop->boundary));
    QList<ChordBar> blocks = song.bars[stop->bar]->chordBars;
    const int index =
        insertSorted(blocks, newSlot(from.chord, backwards ? stop->limit - gap : stop->limit, gap));
    QList<BarPtr> bars = song.bars;
    bars[stop->bar] = withChords(bars[stop->bar], blocks);
    EditOutcome o = commitDissolvingRests(song, bars);
    const ChordRef ref{stop->bar, index};
    o.selection = [ref](Selection& s, const Song&) { selectSingleChord(s, ref); };
    return o;
}

} // namespace cv

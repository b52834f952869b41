/*
 * Computes chord slots that run past their own barline, and lead-ins that begin before one. A
 * length drag starts in beginChordResize, which keeps the song as it stood; each
 * resizeChordCrossBar step is then worked out from that kept song and written into the current
 * one, with touchedBars recording which bars may need restoring. A lead-in dragged meanwhile lives
 * only in the drag's liveTail until endChordResize writes it into the song and resets the drag.
 * The remaining functions only read the song and answer drawing questions from slot starts,
 * lengths and lead-ins.
 */
#include "sheet/edit/chord_span_ops.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/song_geometry.h"
#include "sheet/edit/chord_slots.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// In beats. A resized slot gets shorter than this only when the song ends sooner.
constexpr double kShortestSlot = 0.5;
// In whole notes, like preExtension itself, so one step is a quarter of a beat.
constexpr double kCycleStep = 0.0625;
// Slightly above two steps, so that 0.125 itself is still accepted and only the step after it
// wraps to zero.
constexpr double kCycleTop = 0.1251;

// The slot at beat 0 of a bar other than the first, which alone may carry a lead-in.
bool mayLeadIn(const Song& song, int bar, int slot) {
    // The slot's start beat is not tested here; both callers test it themselves.
    return bar > 0 && validChordSlot(song, bar, slot);
}

// Slot `slot` of `bar` with the lead-in `value`, as a normalised commit.
EditOutcome withPreExtension(const Song& song, int bar, int slot, double value) {
    // Callers must have checked both indexes, which are used here unguarded. The edited bar is a
    // new object, while the other bars stay shared with the old song.
    QList<ChordBar> blocks = song.bars[bar]->chordBars;
    blocks[slot] = blocks[slot].copyWith({.preExtension = value});
    QList<BarPtr> bars = song.bars;
    bars[bar] = bars[bar]->copyWith({.chordBars = blocks});
    return EditOutcome::commit(song.copyWith({.bars = bars}), true);
}

// The first slot of bar + 1 when it starts that bar and has a lead-in.
std::optional<ChordBar> leadingSlotOf(const Song& song, int bar) {
    // Looks at `bar` itself: callers pass the bar after the one they ask about, and the range
    // check covers the last bar, which has none after it.
    if (!validBar(song, bar)) return std::nullopt;
    const QList<ChordBar>& blocks = song.bars[bar]->chordBars;
    if (blocks.isEmpty()) return std::nullopt;
    const ChordBar& first = blocks.first();
    if (std::abs(first.startBeat) > kBeatEps || first.preExtension <= 0.0) return std::nullopt;
    return first;
}

// The blocks of a following bar that the resized slot covers for its first `covered` beats.
QList<ChordBar> coveredFrom(const QList<ChordBar>& blocks, double covered) {
    QList<ChordBar> out;
    for (const ChordBar& c : blocks) {
        // With 1.5 beats covered, a block over beats 0 to 1 disappears, one over 0 to 2 becomes a
        // block at 1.5 lasting 0.5, and one starting at 2 stays as it is.
        if (chordEnd(c) <= covered + kBeatEps) continue;
        if (c.startBeat < covered - kBeatEps) {
            out << c.copyWith({.lengthBeats = chordEnd(c) - covered, .startBeat = covered});
        } else {
            out << c;
        }
    }
    return out;
}

} // namespace

void beginChordResize(EditDocument& document, ChordResizeDrag& drag) {
    // The steps of the drag commit without undo entries, so this one must be pushed before the
    // first of them changes the song.
    document.pushUndo();
    drag = ChordResizeDrag{.active = true, .startSong = document.song()};
}

EditOutcome endChordResize(const Song& song, ChordResizeDrag& drag) {
    EditOutcome o;
    // The indexes are checked again because the preview kept only a bar number and a length, not
    // the slot. Tail beats become whole notes: 1.5 beats give 0.375. A value equal to the stored
    // one commits nothing.
    if (drag.liveTail) {
        const int next = drag.liveTail->receiverBar + 1;
        if (validChordSlot(song, next, 0) &&
            std::abs(song.bars[next]->chordBars.first().startBeat) <= kBeatEps) {
            const double value = std::clamp(drag.liveTail->tailBeats / 4.0, 0.0, 1.0);
            if (std::abs(value - song.bars[next]->chordBars.first().preExtension) > kBeatEps) {
                o = withPreExtension(song, next, 0, value);
                o.pushUndo = false;
            }
        }
        // Sent without a tail, even when nothing was committed, so that the preview goes away.
        o.effects << LiveTailChanged{};
    }
    drag = ChordResizeDrag{};
    return o;
}

EditOutcome resizeChordCrossBar(const Song& song, ChordResizeDrag& drag, int bar, int slot, double length) {
    // Measuring from the start song lets a slot that was shortened or swallowed by a long step
    // return when the drag moves back. Bars are exchanged by index below, so both songs must have
    // the same number of them.
    const Song& base = drag.startSong ? *drag.startSong : song;
    if (!validChordSlot(base, bar, slot) || base.bars.size() != song.bars.size())
        return EditOutcome::nothing();
    const QList<ChordBar>& baseBlocks = base.bars[bar]->chordBars;
    const ChordBar& resized = baseBlocks[slot];

    const auto barCount = static_cast<int>(base.bars.size());
    // Beats from the slot's start to the end of the song: with two bars of 4 beats and a slot at
    // beat 2 of the first, 8 - 0 - 2 = 6.
    const double room = barStartBeat(base, barCount) - barStartBeat(base, bar) - resized.startBeat;
    if (room <= kBeatEps) return EditOutcome::nothing();
    // Closer than the shortest length to the song end, the slot takes whatever room is left.
    const double newLength = room < kShortestSlot ? room : std::clamp(length, kShortestSlot, room);
    const double end = resized.startBeat + newLength;

    QMap<int, QList<ChordBar>> covered;
    QList<ChordBar> own = baseBlocks.mid(0, slot);
    // The slot keeps its whole new length in its own bar, even when that runs past the barline;
    // the following bars only lose what it covers.
    own << resized.copyWith({.lengthBeats = newLength});
    for (qsizetype j = slot + 1; j < baseBlocks.size(); ++j) {
        const ChordBar& c = baseBlocks[j];
        // Later slots of the same bar are dropped when they end under the resized one, and
        // otherwise start no earlier than its end, so the list stays sorted.
        if (chordEnd(c) <= end + kBeatEps) continue;
        if (c.startBeat >= end - kBeatEps) {
            own << c;
        } else {
            own << c.copyWith({.lengthBeats = chordEnd(c) - end, .startBeat = end});
        }
    }
    covered.insert(bar, own);

    // Zero or negative when the slot ends inside its own bar, and then no other bar is cut. In
    // bars of 4 beats, a slot at 2 with length 5 ends at 7, so the next bar is covered for 3
    // beats.
    double rest = end - barLengthInBeatsAt(base, bar);
    for (int b = bar + 1; rest > kBeatEps && b < barCount; ++b) {
        const double part = std::min(rest, barLengthInBeatsAt(base, b));
        covered.insert(b, coveredFrom(base.bars[b]->chordBars, part));
        rest -= part;
    }

    QList<BarPtr> bars = song.bars;
    QList<int> replaced;
    // Bars that an earlier, longer step cut but this one does not reach get their start version
    // back.
    for (int t : drag.touchedBars) {
        if (!covered.contains(t) && validBar(base, t) && bars[t] != base.bars[t]) {
            bars[t] = base.bars[t];
            replaced << t;
        }
    }
    for (auto it = covered.cbegin(); it != covered.cend(); ++it) {
        const BarPtr& from = base.bars[it.key()];
        // Reusing the start song's bar when nothing differs avoids a needless copy and keeps the
        // pointer comparison above meaningful.
        bars[it.key()] = it.value() == from->chordBars ? from : from->copyWith({.chordBars = it.value()});
        replaced << it.key();
        if (!drag.touchedBars.contains(it.key())) drag.touchedBars << it.key();
    }

    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars}), false);
    o.pushUndo = false;
    // Runs after installation and drops selected references to slots that no longer exist in the
    // exchanged bars.
    o.selection = [replaced](Selection& s, const Song& installed) {
        for (int b : replaced) {
            if (validBar(installed, b)) {
                s.trimChordsOfBar(b, static_cast<int>(installed.bars[b]->chordBars.size()));
            }
        }
    };
    return o;
}

EditOutcome changeChordPreExtension(const Song& song, ChordResizeDrag& drag, int bar, int slot,
                                    double value) {
    if (!mayLeadIn(song, bar, slot)) return EditOutcome::nothing();
    const ChordBar& c = song.bars[bar]->chordBars[slot];
    if (std::abs(c.startBeat) > kBeatEps) return EditOutcome::nothing();
    // A lead-in never reaches back past the start of the bar before (a 3/8 bar holds 1.5 beats).
    const double v = std::clamp(value, 0.0, std::clamp(barLengthInBeatsAt(song, bar - 1) / 4.0, 0.0, 1.0));
    // During a drag the song is left alone. The tail is noted for the bar before, which draws it,
    // and an unchanged tail sends no second request.
    if (drag.active) {
        const LiveTail tail{bar - 1, v * 4.0};
        if (drag.liveTail && drag.liveTail->receiverBar == tail.receiverBar &&
            std::abs(drag.liveTail->tailBeats - tail.tailBeats) <= kBeatEps) {
            return EditOutcome::nothing();
        }
        drag.liveTail = tail;
        EditOutcome o;
        o.effects << LiveTailChanged{tail};
        return o;
    }
    if (std::abs(v - c.preExtension) < kBeatEps) return EditOutcome::nothing();
    EditOutcome o = withPreExtension(song, bar, slot, v);
    o.pushUndo = false;
    return o;
}

EditOutcome cycleChordPreExtension(const Song& song, int bar, int slot) {
    if (!mayLeadIn(song, bar, slot)) return EditOutcome::nothing();
    const ChordBar& c = song.bars[bar]->chordBars[slot];
    if (c.startBeat != 0.0) return EditOutcome::nothing();
    // From 0 the values run 0.0625, 0.125, then 0.1875, which is over the top and becomes 0. A
    // dragged value such as 0.1 also goes to 0, because 0.1625 is over.
    const double next = c.preExtension + kCycleStep;
    return withPreExtension(song, bar, slot, next > kCycleTop ? 0.0 : next);
}

std::optional<ChordContinuation> incomingChordContinuation(const Song& song, const Selection& selection,
                                                           int bar) {
    if (bar <= 0 || !validBar(song, bar)) return std::nullopt;
    const QList<ChordBar>& own = song.bars[bar]->chordBars;
    // Without slots of its own, the bar is open to the incoming chord over its full length.
    double firstStart = barLengthInBeatsAt(song, bar);
    if (!own.isEmpty()) {
        firstStart = std::min_element(own.begin(), own.end(), [](const ChordBar& a, const ChordBar& b) {
                         return a.startBeat < b.startBeat;
                     })->startBeat;
    }
    // A slot at the barline leaves no gap for an earlier chord to fill.
    if (firstStart <= kBeatEps) return std::nullopt;

    // The table spares a walk back over every chordless bar for every bar of a long song.
    const int source = songBarTable(song).chordedSources.value(bar - 1, -1);
    if (source < 0) return std::nullopt;
    // Taking the last slot as the one that sounds on relies on slots being sorted by start.
    const int sourceSlot = static_cast<int>(song.bars[source]->chordBars.size()) - 1;
    const ChordBar& chord = song.bars[source]->chordBars[sourceSlot];
    // How far the chord reaches, counted from this bar's start. In bars of 4 beats, a chord at
    // beat 2 of bar 0 lasting 8 beats reaches 6 into an empty bar 1, which it fills without
    // ending, and 2 into bar 2, where it ends.
    const double reach = barStartBeat(song, source) + chordEnd(chord) - barStartBeat(song, bar);
    if (reach <= kBeatEps) return std::nullopt;

    return ChordContinuation{
        .chord = chord,
        .endsInBar = reach <= firstStart + kBeatEps,
        .selected =
            selection.chords.contains(ChordRef{source, sourceSlot}) || selection.bars.contains(source),
        .coveredBeats = std::min(firstStart, reach),
        .sourceBar = source,
        .sourceSlot = sourceSlot,
    };
}

std::optional<ChordBar> chartPreExtensionChord(const Song& song, int bar) {
    return leadingSlotOf(song, bar + 1);
}

std::optional<ChordBar> trailingPreExtensionChord(const Song& song, int bar) {
    // Within one line the next bar is drawn right after this one, so no tail is reported.
    if (!validBar(song, bar + 1) || lineOfBar(song, bar) == lineOfBar(song, bar + 1)) return std::nullopt;
    return leadingSlotOf(song, bar + 1);
}

double trailingPreExtensionBeats(const Song& song, int bar) {
    // Whole notes become beats: a lead-in of 0.25 gives 1. Having no such slot gives 0.
    const std::optional<ChordBar> slot = leadingSlotOf(song, bar + 1);
    return slot ? slot->preExtension * 4.0 : 0.0;
}

double nextSystemLeadingPreExtensionBeats(const Song& song, int line) {
    // An index outside the song is caught in leadingSlotOf and gives 0.
    const std::optional<ChordBar> slot = leadingSlotOf(song, firstBarOfLine(song, line + 1));
    return slot ? slot->preExtension * 4.0 : 0.0;
}

} // namespace cv

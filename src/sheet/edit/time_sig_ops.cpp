/*
 * Plans and applies a time-signature change at one bar. The plan works out the new bar length, the
 * bars that take it over and what no longer fits in them, without touching the song. Applying then
 * cuts those bars to the planned length and sets or clears the signature on the first one only, so
 * the plan must have been made for the same bar and signature.
 */
#include "sheet/edit/time_sig_ops.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/song_geometry.h"

namespace cv {

namespace {

template <typename T> int countPast(const QList<T>& items, double length) {
    int n = 0;
    for (const T& item : items) {
        // The tolerance keeps an item that ends on the new bar line, give or take rounding, from
        // counting as too long.
        if (item.startBeat + item.lengthBeats > length + kBeatEps) ++n;
    }
    return n;
}

template <typename T> QList<T> cutItems(const QList<T>& items, double length) {
    QList<T> out;
    for (const T& item : items) {
        // Cutting to 3 beats drops an item that starts at 3, and shortens one that starts at 2 and
        // lasts 2 to a length of 1.
        if (item.startBeat >= length - kBeatEps) continue;
        if (item.lengthBeats > length - item.startBeat + kBeatEps) {
            out << item.copyWith({.lengthBeats = length - item.startBeat});
        } else {
            out << item;
        }
    }
    return out;
}

} // namespace

QList<int> timeSigScope(const Song& song, int bar) {
    QList<int> scope;
    if (!validBar(song, bar)) return scope;
    scope << bar;
    // The next bar with its own signature ends the run, since the change doesn't reach past it.
    for (int i = bar + 1; i < song.bars.size() && !song.bars[i]->hasOwnTimeSig(); ++i)
        scope << i;
    return scope;
}

QList<TimeSigOverflow> timeSigOverflow(const Song& song, const QList<int>& bars, double length) {
    QList<TimeSigOverflow> out;
    for (int b : bars) {
        if (!validBar(song, b)) continue;
        const Bar& bar = *song.bars[b];
        const int chords = countPast(bar.chordBars, length);
        const int notes = countPast(bar.notes, length);
        if (chords > 0 || notes > 0) out << TimeSigOverflow{b + 1, chords, notes};
    }
    return out;
}

BarPtr barCutTo(const Bar& bar, double length) {
    return bar.copyWith({.chordBars = cutItems(bar.chordBars, length), .notes = cutItems(bar.notes, length)});
}

std::optional<TimeSigPlan> planTimeSigChange(const Song& song, int bar, std::optional<TimeSig> sig) {
    if (!validBar(song, bar)) return std::nullopt;
    if (sig && (sig->num <= 0 || sig->den <= 0)) return std::nullopt;
    // Removing a signature makes the bar inherit the one in force just before it, or the song's
    // own at bar 0, which has no bar before it.
    const TimeSig inForce = sig       ? *sig
                            : bar > 0 ? timeSigAt(song, bar - 1)
                                      : TimeSig{song.timeSigDenominator, song.timeSigNumerator};
    if (inForce.num <= 0 || inForce.den <= 0) return std::nullopt;
    TimeSigPlan plan;
    // Lengths are in quarter-note beats: 6/8 gives 6 * 4.0 / 8 = 3.
    plan.length = inForce.num * 4.0 / inForce.den;
    plan.scope = timeSigScope(song, bar);
    plan.overflow = timeSigOverflow(song, plan.scope, plan.length);
    return plan;
}

EditOutcome applyTimeSigChange(const Song& song, int bar, std::optional<TimeSig> sig,
                               const TimeSigPlan& plan) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    QList<BarPtr> bars = song.bars;
    for (int b : plan.scope) {
        // Bars are checked against the song again because it may have changed since the plan was
        // made.
        if (validBar(song, b)) bars[b] = barCutTo(*bars[b], plan.length);
    }
    if (sig) {
        bars[bar] = bars[bar]->copyWith({.timeSigDenominator = sig->den, .timeSigNumerator = sig->num});
    } else {
        bars[bar] = bars[bar]->copyWith({.clearTimeSig = true});
    }
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars}), true);
    o.effects << PublishSongInfo{} << ReclaimSheetFocus{};
    return o;
}

} // namespace cv

/*
 * Compares selection states, works out which chords and bars differ between two of them, and
 * rebuilds the views that asked about those. The state compares by content through sets, so the
 * order and repeats in the lists do not matter. Views register while reading through the static
 * functions and hand over a rebuild callback; setting a new value stores it first and then runs
 * the callbacks, which read the new value and may register again. The chord text box query takes
 * no part in this: it asks its predicate each time.
 */
#include "page/selection_model.h"

#include <QHash>
#include <QPointer>
#include <utility>
#include <vector>

namespace cv {

size_t qHash(const ChordRef& r, size_t seed) noexcept {
    return qHashMulti(seed, r.bar, r.slot);
}

namespace {

QSet<ChordRef> chordSet(const SelectionState& s) {
    return QSet<ChordRef>(s.chords.begin(), s.chords.end());
}

QSet<int> barSet(const SelectionState& s) {
    return QSet<int>(s.bars.begin(), s.bars.end());
}

} // namespace

bool sameSelection(const SelectionState& a, const SelectionState& b) {
    return a.anchor == b.anchor && chordSet(a) == chordSet(b) && barSet(a) == barSet(b);
}

size_t selectionHash(const SelectionState& s) {
    // QSet hashes do not depend on the order of insertion.
    return qHashMulti(0, qHash(chordSet(s)), qHash(barSet(s)), s.anchor ? qHash(*s.anchor) : size_t(1));
}

bool isChordSelected(const SelectionState& s, int bar, int chord) {
    return s.chords.contains(ChordRef{bar, chord}) || s.bars.contains(bar);
}

// A chord in both lists, or covered by its bar before and after, drops out. Example: chord (2, 1)
// was selected itself and now bar 2 is: both answers are true, so it is not in the result, and the
// change shows in changedBarAspects instead.
QSet<ChordRef> changedChordAspects(const SelectionState& old, const SelectionState& now) {
    QSet<ChordRef> result;
    for (const QSet<ChordRef>& chords : {chordSet(old), chordSet(now)}) {
        for (const ChordRef& r : chords) {
            if (isChordSelected(old, r.bar, r.slot) != isChordSelected(now, r.bar, r.slot)) result.insert(r);
        }
    }
    return result;
}

QSet<int> changedBarAspects(const SelectionState& old, const SelectionState& now) {
    const QSet<int> a = barSet(old);
    const QSet<int> b = barSet(now);
    return (a - b) | (b - a);
}

void SelectionModel::setState(SelectionState state) {
    if (sameSelection(state, state_)) return;
    const QSet<ChordRef> chords = changedChordAspects(state_, state);
    const QSet<int> bars = changedBarAspects(state_, state);
    // The differences are taken before this line, as they need the old state, and the rebuilds run
    // after it, as they ask isSelected again and must get the new answer.
    state_ = std::move(state);
    // Rebuilds may register again: the views hit are picked first (a copy of every registration would
    // cost more than the few rebuilds), then rebuilt while they live.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> hits;
    for (const auto& d : dependents_.all()) {
        if (!d.view || !d.entry.rebuild) continue;
        const bool hit = std::any_of(d.entry.aspects.begin(), d.entry.aspects.end(), [&](const ChordRef& r) {
            return chords.contains(r) || bars.contains(r.bar);
        });
        if (hit) hits.emplace_back(d.view, d.entry.rebuild);
    }
    for (const auto& [view, rebuild] : hits) {
        // An earlier rebuild in this loop may have destroyed this view; the QPointer is null then
        // and its callback is skipped.
        if (view) rebuild();
    }
}

bool SelectionModel::isSelected(SelectionModel* model, QObject* view, int bar, int chord,
                                std::function<void()> rebuild) {
    if (!model) return false;
    if (view) {
        Dependent& d = model->dependents_.entryOf(view);
        // Aspects add up, so one view can ask about several chords; the latest callback stands for
        // them all.
        d.aspects.insert(ChordRef{bar, chord});
        d.rebuild = std::move(rebuild);
    }
    return isChordSelected(model->state_, bar, chord);
}

void KeySigScope::setValue(StaffKeySig value) {
    if (value == value_) return;
    value_ = value;
    // The loop runs over its own copy, because a rebuild that calls of() writes to the registry.
    const auto dependents = dependents_.all();
    for (const auto& d : dependents) {
        if (d.view && d.entry) d.entry();
    }
}

StaffKeySig KeySigScope::of(KeySigScope* scope, QObject* view, std::function<void()> rebuild) {
    if (!scope) return {};
    if (view) scope->dependents_.entryOf(view) = std::move(rebuild);
    return scope->value_;
}

bool CtBoxScope::hasBoxFor(const CtBoxScope* scope, int bar, const ChordBar& chord) {
    // An empty predicate answers false too; calling it would throw.
    return scope && scope->predicate_ && scope->predicate_(bar, chord);
}

} // namespace cv

/*
 * Holds the selection and the key signature that views read, and tells those views when to
 * rebuild. A view registers by reading: the static readers return the current value and store the
 * view with its rebuild callback. Setting a new selection compares it with the old one and
 * rebuilds only views whose chords are touched, while a new key signature rebuilds all registered
 * views. Views are held weakly, and entries of destroyed ones are removed at the next change.
 */
#include "sheet/view/selection_model.h"

#include <QHash>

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

// Chords and bars are compared as sets, so order and duplicates do not matter: bars 1, 2 equal
// bars 2, 1, 1.
bool sameSelection(const SelectionState& a, const SelectionState& b) {
    return a.anchor == b.anchor && chordSet(a) == chordSet(b) && barSet(a) == barSet(b);
}

// Built from the same three parts that sameSelection compares, so equal selections hash alike.
size_t selectionHash(const SelectionState& s) {
    // QSet hashes do not depend on the order of insertion.
    return qHashMulti(0, qHash(chordSet(s)), qHash(barSet(s)), s.anchor ? qHash(*s.anchor) : size_t(1));
}

bool isChordSelected(const SelectionState& s, int bar, int chord) {
    return s.chords.contains(ChordRef{bar, chord}) || s.bars.contains(bar);
}

// Only chords named in the old or new state are examined. If chord 0 of bar 3 was selected and
// then bar 3 as a whole, the chord stays selected and is not reported; the bar itself shows up in
// changedBarAspects.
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
    // Bars in just one of the two sets: going from 1, 2 to 2, 3 gives 1, 3.
    return (a - b) | (b - a);
}

void SelectionModel::setState(SelectionState state) {
    if (sameSelection(state, state_)) return;
    // Both differences need the old state, so they are taken before it is overwritten. The new
    // state is then stored before any callback runs, because a rebuilding view reads it through
    // isSelected.
    const QSet<ChordRef> chords = changedChordAspects(state_, state);
    const QSet<int> bars = changedBarAspects(state_, state);
    state_ = std::move(state);
    std::erase_if(dependents_, [](const Dependent& d) { return d.view.isNull(); });
    // Rebuilds may register again, so walk a copy.
    const auto dependents = dependents_;
    for (const Dependent& d : dependents) {
        const bool hit = std::any_of(d.aspects.begin(), d.aspects.end(), [&](const ChordRef& r) {
            return chords.contains(r) || bars.contains(r.bar);
        });
        // The view is tested again because an earlier rebuild in this loop may have destroyed it.
        if (hit && d.view && d.rebuild) d.rebuild();
    }
}

// Each view has one entry: its chords add up over several calls, while the latest callback
// replaces the one before. Without a model nothing is registered and the chord counts as
// unselected.
bool SelectionModel::isSelected(SelectionModel* model, QObject* view, int bar, int chord,
                                std::function<void()> rebuild) {
    if (!model) return false;
    auto it = std::find_if(model->dependents_.begin(), model->dependents_.end(),
                           [view](const Dependent& d) { return d.view == view; });
    if (it == model->dependents_.end()) {
        model->dependents_.push_back({view, {}, {}});
        it = std::prev(model->dependents_.end());
    }
    it->aspects.insert(ChordRef{bar, chord});
    it->rebuild = std::move(rebuild);
    return isChordSelected(model->state_, bar, chord);
}

int SelectionModel::dependentCount() const {
    return static_cast<int>(std::count_if(dependents_.begin(), dependents_.end(),
                                          [](const Dependent& d) { return !d.view.isNull(); }));
}

void KeySigScope::setValue(KeySig value) {
    if (value == value_) return;
    value_ = value;
    std::erase_if(dependents_, [](const auto& d) { return d.first.isNull(); });
    const auto dependents = dependents_;
    for (const auto& [view, rebuild] : dependents) {
        if (view && rebuild) rebuild();
    }
}

// A null scope yields a default KeySig and registers nothing. A repeated read by the same view
// swaps its callback instead of adding a second entry.
KeySig KeySigScope::of(KeySigScope* scope, QObject* view, std::function<void()> rebuild) {
    if (!scope) return {};
    auto it = std::find_if(scope->dependents_.begin(), scope->dependents_.end(),
                           [view](const auto& d) { return d.first == view; });
    if (it == scope->dependents_.end()) {
        scope->dependents_.emplace_back(view, std::move(rebuild));
    } else {
        it->second = std::move(rebuild);
    }
    return scope->value_;
}

bool CtBoxScope::hasBoxFor(const CtBoxScope* scope, int bar, const ChordBar& chord) {
    return scope && scope->predicate_ && scope->predicate_(bar, chord);
}

} // namespace cv

#pragma once
// Page-wide facts carried down to the bar items without going through every line and bar key: the
// chord and bar selection (each chord block is told only when its own answer changes), the key
// signature with the clef, and whether a chord block has a chord text box.

#include "model/bar.h"
#include "settings/view_registry.h"
#include "sheet/edit/selection.h"

#include <QObject>
#include <QSet>
#include <functional>

namespace cv {

// Selection states are equal when they hold the same chords and bars, in any order, and the same anchor.
bool sameSelection(const SelectionState& a, const SelectionState& b);
size_t selectionHash(const SelectionState& s);
// The chord counts as selected itself or through its bar.
bool isChordSelected(const SelectionState& s, int bar, int chord);
// From the chords of both states: those whose isChordSelected answer differs.
QSet<ChordRef> changedChordAspects(const SelectionState& old, const SelectionState& now);
// From the bars of both states: those selected in one and not in the other.
QSet<int> changedBarAspects(const SelectionState& old, const SelectionState& now);

size_t qHash(const ChordRef& r, size_t seed = 0) noexcept;

// The selection as the bar items read it. A reader registers the (bar, chord) it asked about and is
// rebuilt only when a new state changes that chord's answer, or selects or deselects its whole bar.
class SelectionModel : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    const SelectionState& state() const { return state_; }
    // Publishes a new state; nothing happens when it equals the current one.
    void setState(SelectionState state);

    // Whether (bar, chord) is selected; registers the aspect for `view`, which `rebuild` refreshes.
    // False without a model.
    static bool isSelected(SelectionModel* model, QObject* view, int bar, int chord,
                           std::function<void()> rebuild);

    int dependentCount() const { return dependents_.liveCount(); }

  private:
    struct Dependent {
        QSet<ChordRef> aspects;
        std::function<void()> rebuild;
    };
    SelectionState state_;
    ViewRegistry<Dependent> dependents_;
};

// The song's key signature and the clef's staff-step offset (12 for the bass clef, 0 for the treble).
struct StaffKeySig {
    int clefStepOffset = 0;
    int flats = 0;
    int sharps = 0;
    friend bool operator==(const StaffKeySig&, const StaffKeySig&) = default;
};

class KeySigScope : public QObject {
    Q_OBJECT
  public:
    explicit KeySigScope(StaffKeySig value = {}, QObject* parent = nullptr)
        : QObject(parent), value_(value) {}
    // Readers are rebuilt when any of the three values changes.
    void setValue(StaffKeySig value);
    // The scope's values, all 0 without a scope; registers `view`.
    static StaffKeySig of(KeySigScope* scope, QObject* view, std::function<void()> rebuild);

  private:
    StaffKeySig value_;
    ViewRegistry<std::function<void()>> dependents_;
};

// The page's answer whether a chord block has a chord text box standing in for it. Read while a block
// is built, without registering: the predicate reads the page's song when asked.
class CtBoxScope {
  public:
    using Predicate = std::function<bool(int bar, const ChordBar& chord)>;
    explicit CtBoxScope(Predicate predicate) : predicate_(std::move(predicate)) {}
    // False without a scope.
    static bool hasBoxFor(const CtBoxScope* scope, int bar, const ChordBar& chord);

  private:
    Predicate predicate_;
};

} // namespace cv

/*
 * Holds the rules by which the view notifiers change, and the lookups through which views read
 * them. Setters store first and emit changed() last; a scope listening to that signal then runs
 * the rebuilds of its registered views, which read the new value. The static lookups register the
 * view and return the current value in one call, so reading is what subscribes a view.
 */
#include "buses/view_flags.h"

namespace cv {

void PrintModeController::toggle() {
    setVariant(variant_ == PrintModeVariant::off ? lastVariant_ : PrintModeVariant::off);
}

void PrintModeController::setVariant(PrintModeVariant v) {
    // Remembered before the equality test and without a notification of its own. After formal and
    // then off, toggle() therefore returns to formal.
    if (v != PrintModeVariant::off) lastVariant_ = v;
    if (v == variant_) return;
    variant_ = v;
    emit changed();
}

void TupletBuildupController::start(int barIdx, double noteValue, double startBeat) {
    barIdx_ = barIdx;
    noteValue_ = noteValue;
    startBeat_ = startBeat;
    filledSlots_ = {0};
    resumed_ = false;
    emit changed();
}

void TupletBuildupController::addAt(int slot) {
    if (filledSlots_.empty() || slot < 0 || slot > 2) return;
    // insert() reports false for a slot already filled, so a repeat is silent.
    if (!filledSlots_.insert(slot).second) return;
    emit changed();
}

// The lowest gap, not the one after the last entry: {0, 2} gives 1, {0, 1, 2} gives nullopt.
std::optional<int> TupletBuildupController::nextSlot() const {
    for (int slot = 0; slot < 3; ++slot) {
        if (!filledSlots_.contains(slot)) return slot;
    }
    return std::nullopt;
}

void TupletBuildupController::reset() {
    if (!barIdx_ && filledSlots_.empty()) return;
    barIdx_.reset();
    startBeat_ = 0.0;
    filledSlots_.clear();
    noteValue_ = 0.0;
    resumed_ = false;
    emit changed();
}

void TupletBuildupController::resumeFromExisting(int barIdx, const std::set<int>& filled, double startBeat,
                                                 double noteValue) {
    std::set<int> kept;
    // Filtering comes first so that {-1, 1, 3} resumes with {1}, while {3} alone counts as empty
    // and resets.
    for (int slot : filled) {
        if (slot >= 0 && slot <= 2) kept.insert(slot);
    }
    if (kept.empty()) {
        reset();
        return;
    }
    barIdx_ = barIdx;
    filledSlots_ = std::move(kept);
    startBeat_ = startBeat;
    noteValue_ = noteValue;
    resumed_ = true;
    emit changed();
}

void FlagNotifier::setValue(bool value) {
    if (value == value_) return;
    value_ = value;
    emit changed();
}

bool ChordNotesMode::toggle() {
    setValue(!value());
    return value();
}

bool PrintModeScope::of(const PrintModeScope* scope, QObject* view, std::function<void()> rebuild) {
    return variantOf(scope, view, std::move(rebuild)) != PrintModeVariant::off;
}

PrintModeVariant PrintModeScope::variantOf(const PrintModeScope* scope, QObject* view,
                                           std::function<void()> rebuild) {
    return scope ? scope->read(view, std::move(rebuild)).variant() : PrintModeVariant::off;
}

bool ChordNotesModeScope::of(const ChordNotesModeScope* scope, QObject* view, std::function<void()> rebuild) {
    // The && stops at a null scope, so the view is not registered and its rebuild is dropped.
    return scope && scope->read(view, std::move(rebuild)).value();
}

bool DiatonicPeekScope::of(const DiatonicPeekScope* scope, QObject* view, std::function<void()> rebuild) {
    return scope && scope->read(view, std::move(rebuild)).value();
}

AsyncResult<Done> SplashDoneScope::of(const SplashDoneScope* scope) {
    return scope ? scope->splashDone_ : AsyncResult<Done>::completed(Done{});
}

} // namespace cv

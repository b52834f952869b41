/*
 * Compares a bar's new display inputs with those last shown and does the least work that brings
 * its item up to date. BarMemo::show keeps the item when the keys are equal, passing on only size
 * and marks; otherwise it wraps the callbacks with the key's permissions and updates or builds the
 * item. Equality decides this alone, and the hash must stay consistent with it: equal keys need
 * equal hashes. The live resize value travels outside the keys, which hold only the notifier's
 * identity, so a drag signals its listeners without making any key unequal.
 */
#include "page/bar_memo.h"

#include "page/bar_view.h"

#include <QHash>
#include <tuple>

namespace cv {

void LiveResizeNotifier::setValue(std::optional<LiveTail> value) {
    if (value == value_) return;
    // Stored before the signal, so a directly connected slot that calls value() reads the new one.
    value_ = value;
    emit changed();
}

namespace {

// The plain fields in key order: the equality and hash basis; voicings and the incoming chord are
// compared apart, in content.
auto plainFields(const BarKey& k) {
    // The tuple holds references into k and must not outlive it. A display field added to BarKey
    // has to be compared here or in operator==, or a change to it alone leaves the old item
    // showing.
    return std::tie(k.bar, k.lengthInBeats, k.beatUnit, k.timeSig, k.hidden, k.multiRestSpan,
                    k.previousHidden, k.globalIndex, k.isLastInLine, k.isFirstInLine, k.followsPrintHeader,
                    k.lineInModeB, k.autoChordNotesMode, k.startBarline, k.nextStartsSection,
                    k.sectionAtLineHead, k.visibleNumber, k.endBarlineSelected, k.startRepeatSelected,
                    k.nextFirstNote, k.cutMode, k.trailingPreExtensionBeats, k.trailingPreExtensionChord,
                    k.chartPreExtensionChord, k.hasClipboard, k.canAddNote, k.canTapNote);
}

// The using-declaration keeps Qt's overloads for built-in types visible, which the qHash for
// BarKey in this namespace would otherwise hide. A missing value hashes as -1; a collision with a
// real value is harmless, since equality decides.
template <typename T> size_t hashOptional(const std::optional<T>& v, size_t seed) {
    using ::qHash;
    return v ? qHash(*v, seed) : qHash(-1, seed);
}

} // namespace

bool sameVoicings(const QList<QList<int>>& a, const QList<QList<int>>& b) {
    // Unmodified copies of a QList share one buffer, so the same address and size prove equal
    // content without a walk through the pitches. Lists built separately fall through to the full
    // comparison.
    if (a.constData() == b.constData() && a.size() == b.size()) return true;
    return a == b;
}

bool sameContinuation(const std::optional<VoicedContinuation>& a,
                      const std::optional<VoicedContinuation>& b) {
    // Two missing chords are equal, one missing is not; past this line both can be dereferenced.
    if (!a || !b) return a.has_value() == b.has_value();
    return a->chord == b->chord && a->coveredBeats == b->coveredBeats && a->endsInBar == b->endsInBar &&
           a->sourceBar == b->sourceBar && a->sourceSlot == b->sourceSlot && a->selected == b->selected &&
           a->voicing == b->voicing;
}

bool operator==(const BarKey& a, const BarKey& b) {
    if (&a == &b) return true;
    if (a.liveResize.data() != b.liveResize.data()) return false;
    if (plainFields(a) != plainFields(b)) return false;
    if (!sameVoicings(a.voicings, b.voicings)) return false;
    return sameContinuation(a.incomingContinuation, b.incomingContinuation);
}

size_t qHash(const BarKey& k, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, k.bar.get());
    seed = combine(seed, k.lengthInBeats);
    seed = combine(seed, k.beatUnit);
    // Packs the signature into one number: 4/4 gives 4004, 6/8 gives 6008, and none gives -1.
    seed = combine(seed, k.timeSig ? k.timeSig->num * 1000 + k.timeSig->den : -1);
    seed = combine(seed, k.hidden);
    seed = hashOptional(k.multiRestSpan, seed);
    seed = combine(seed, k.previousHidden);
    seed = combine(seed, k.globalIndex);
    seed = combine(seed, k.isLastInLine);
    seed = combine(seed, k.isFirstInLine);
    seed = combine(seed, k.followsPrintHeader);
    seed = combine(seed, k.lineInModeB);
    seed = combine(seed, static_cast<int>(k.autoChordNotesMode));
    seed = combine(seed, k.startBarline ? static_cast<int>(*k.startBarline) : -1);
    seed = combine(seed, k.nextStartsSection);
    seed = combine(seed, k.sectionAtLineHead);
    seed = combine(seed, k.visibleNumber);
    seed = combine(seed, k.endBarlineSelected);
    seed = combine(seed, k.startRepeatSelected);
    seed = hashOptional(k.nextFirstNote, seed);
    seed = combine(seed, k.cutMode);
    seed = combine(seed, k.trailingPreExtensionBeats);
    seed = hashOptional(k.trailingPreExtensionChord, seed);
    seed = hashOptional(k.chartPreExtensionChord, seed);
    seed = combine(seed, static_cast<const void*>(k.liveResize.data()));
    seed = combine(seed, k.hasClipboard);
    seed = combine(seed, k.canAddNote);
    seed = combine(seed, k.canTapNote);
    return seed;
}

namespace {
// The gate is fixed when the copy is made. Both permissions are part of the key, so changing one
// makes the keys unequal and show makes a new copy.
std::shared_ptr<const BarCallbacks> barMemoGated(const LineBarCallbacks& callbacks, const BarKey& key) {
    return std::make_shared<const LineBarCallbacks>(callbacks.gatedBy(key));
}
} // namespace

BarView* buildBarView(const BarKey& key, const BarMarks& marks, const LineBarCallbacks& callbacks,
                      const SheetScopes& scopes, QGraphicsItem* parent, std::optional<QSizeF> size) {
    return new BarView(key, marks, barMemoGated(callbacks, key), scopes, parent, size);
}

BarView* BarMemo::view() const {
    return view_;
}

BarView* BarMemo::show(const BarKey& key, const BarMarks& marks, const LineBarCallbacks& callbacks,
                       const SheetScopes& scopes, QGraphicsItem* parent, std::optional<QSizeF> size) {
    // The QPointer turns null when the item was deleted elsewhere, for example with its parent,
    // and then even an equal key builds a new one. On a match the callbacks argument is ignored:
    // those the item holds look up the line's index and host at each call.
    if (view_ && key_ && *key_ == key) {
        if (size) view_->setSize(*size);
        view_->setMarks(marks);
        return view_;
    }
    if (view_) {
        // Scopes and parent are not passed on here; they count only when the item is first built.
        view_->setInputs(key, marks, barMemoGated(callbacks, key), size);
    } else {
        view_ = buildBarView(key, marks, callbacks, scopes, parent, size);
    }
    key_ = key;
    return view_;
}

void BarMemo::clear() {
    // Deletes at once, not through the event loop, so this must not be called from inside the
    // item's own methods. Resetting the key as well leaves the memo as it was before its first
    // show.
    delete view_.data();
    view_.clear();
    key_.reset();
}

} // namespace cv

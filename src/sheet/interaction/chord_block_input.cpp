/*
 * Judges typed chord text and key presses and hands back plain values, leaving the caller to act
 * on them. Text is trimmed and checked before it is put into its stored form. One key function
 * serves the open text field, the other a selected block. DoubleTapTimer alone keeps anything
 * between calls, so its answer depends on the clicks it saw before.
 */
#include "sheet/interaction/chord_block_input.h"

#include "buses/platform_keys.h"
#include "model/bar_repeat.h"
#include "model/chord_syntax.h"

namespace cv {

ChordEntry judgeChordEntry(const QString& typed) {
    const QString entry = typed.trimmed();
    if (entry.isEmpty()) return {};
    // Blank input has already left as `empty`, so `rejected` means real text that failed the
    // check.
    if (!istGueltigeAkkordEingabe(entry)) return {ChordEntry::Kind::rejected, QString()};
    // "%" marks the bar as a one-bar repeat and is stored as typed.
    if (entry == QLatin1String("%")) return {ChordEntry::Kind::accepted, entry};
    return {ChordEntry::Kind::accepted, ChordSyntax::normalizeTyped(entry)};
}

ChordFieldKey chordFieldKeyFor(QKeyCombination key, bool fieldEmpty) {
    // A key on the numeric pad carries KeypadModifier, which would make the comparisons with
    // NoModifier below fail.
    const Qt::KeyboardModifiers mods = key.keyboardModifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Escape:
        return mods == Qt::NoModifier ? ChordFieldKey::cancel : ChordFieldKey::none;
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier) return ChordFieldKey::tabForward;
        return mods == Qt::ShiftModifier ? ChordFieldKey::tabReverse : ChordFieldKey::none;
    // Qt usually reports Shift+Tab as Key_Backtab, so both forms have to lead to the same step
    // back.
    case Qt::Key_Backtab:
        return mods == Qt::ShiftModifier || mods == Qt::NoModifier ? ChordFieldKey::tabReverse
                                                                   : ChordFieldKey::none;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ChordFieldKey::commit;
    case Qt::Key_Backspace:
        return fieldEmpty ? ChordFieldKey::deleteSlot : ChordFieldKey::none;
    default:
        return ChordFieldKey::none;
    }
}

SelectedChordKey selectedChordKeyFor(QKeyCombination key, bool autoRepeat) {
    // A held key acts once: without this, holding Backspace would ask for a deletion at each
    // repeat.
    if (autoRepeat) return SelectedChordKey::none;
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return SelectedChordKey::deleteSlot;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return SelectedChordKey::startEdit;
    case Qt::Key_Tab:
        return mods.testFlag(Qt::ShiftModifier) ? SelectedChordKey::tabReverse : SelectedChordKey::tabForward;
    case Qt::Key_Backtab:
        return SelectedChordKey::tabReverse;
    case Qt::Key_Left:
        return SelectedChordKey::arrowLeft;
    case Qt::Key_Right:
        return SelectedChordKey::arrowRight;
    case Qt::Key_Up:
        return SelectedChordKey::arrowUp;
    case Qt::Key_Down:
        return SelectedChordKey::arrowDown;
    case Qt::Key_Escape:
        return SelectedChordKey::clearSelection;
    case Qt::Key_A:
        // The key given with ⌃: the Control key on macOS, where Command+A stays the page's; Ctrl
        // elsewhere, where the shortcut list and the help name it so.
        if (controlKey(Qt::Key_A).matches(key.key(), mods)) return SelectedChordKey::cycleAnticipation;
        return SelectedChordKey::none;
    default:
        return SelectedChordKey::none;
    }
}

bool DoubleTapTimer::tap(long long nowMs) {
    // The window includes its end: clicks at 1000 and 1300 pair up, 1000 and 1301 do not. A clock
    // that ran backwards gives no pair, and the click becomes a new first one.
    if (lastTapMs_ && nowMs - *lastTapMs_ <= kWindowMs && nowMs >= *lastTapMs_) {
        lastTapMs_.reset();
        return true;
    }
    lastTapMs_ = nowMs;
    return false;
}

} // namespace cv

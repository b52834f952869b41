/*
 * Turns a note-entry layout into a flat list of key bindings, then answers key presses from that
 * list by exact match. Each intent is a small value inside the binding, so a lookup runs nothing
 * itself. A separate pure function steps the bar-click mode from its previous value and the held
 * modifiers.
 */
#include "sheet/interaction/sheet_intents.h"

namespace cv {

namespace {

QKeyCombination withModifiers(QKeyCombination key, Qt::KeyboardModifiers extra) {
    return QKeyCombination(key.keyboardModifiers() | extra, key.key());
}

} // namespace

QList<NoteInputBinding> noteInputShortcuts(NoteInputScheme scheme) {
    const NoteInputKeymap& map = keymapFor(scheme);
    QList<NoteInputBinding> out;
    const auto bindWithKeypad = [&](QKeyCombination key, const NoteInputIntent& intent,
                                    Qt::KeyboardModifiers modifiers) {
        out << NoteInputBinding{withModifiers(key, modifiers), intent};
        // The keypad twin gets the same extra modifiers as the digit; ORing them in keeps whatever
        // modifiers the twin already has.
        if (const std::optional<QKeyCombination> pad = numpadForDigit(key))
            out << NoteInputBinding{withModifiers(*pad, modifiers), intent};
    };
    for (const NoteDuration& d : map.durations) {
        bindWithKeypad(d.key, SetNoteValueIntent{d.noteValue}, Qt::NoModifier);
        bindWithKeypad(d.key, SetGridIntent{d.gridPerBeat}, Qt::ShiftModifier);
    }
    bindWithKeypad(map.tupletKey.key, ToggleTupletIntent{},
                   map.tupletKey.withCommand ? Qt::ControlModifier : Qt::NoModifier);
    out << NoteInputBinding{map.dotKey, DotNoteIntent{}};
    out << NoteInputBinding{QKeyCombination(Qt::KeypadModifier, Qt::Key_Period), DotNoteIntent{}};
    return out;
}

// The result points into `bindings`, so it is valid only while that list lives unchanged.
const NoteInputIntent* noteInputIntentFor(const QList<NoteInputBinding>& bindings, QKeyCombination pressed) {
    for (const NoteInputBinding& b : bindings) {
        if (b.key == pressed) return &b.intent;
    }
    return nullptr;
}

bool nextBarClickMode(bool current, Qt::KeyboardModifiers held) {
    const bool command = held.testFlag(Qt::ControlModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool option = held.testFlag(Qt::AltModifier);
    if (command && shift && !option) return true;
    if (!command && !shift) return false;
    // One key alone keeps the mode: after Command+Shift, releasing Shift leaves it on, while
    // pressing Command first leaves it off.
    return current;
}

} // namespace cv

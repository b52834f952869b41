#pragma once
// Intents the sheet's keys produce (small values the page's shortcut map binds and its actions carry
// out) as far as note entry from the keyboard needs them, the note-input bindings of the three key
// layouts, and the modifier state that turns clicks into bar clicks (Command with Shift).

#include "settings/note_input_scheme.h"

#include <QKeyCombination>
#include <QList>
#include <variant>

namespace cv {

struct SetNoteValueIntent {
    double beats = 0;
    friend bool operator==(const SetNoteValueIntent&, const SetNoteValueIntent&) = default;
};
struct SetGridIntent {
    double subdivisionsPerBeat = 0;
    friend bool operator==(const SetGridIntent&, const SetGridIntent&) = default;
};
struct ToggleTupletIntent {
    friend bool operator==(const ToggleTupletIntent&, const ToggleTupletIntent&) = default;
};
struct DotNoteIntent {
    friend bool operator==(const DotNoteIntent&, const DotNoteIntent&) = default;
};
using NoteInputIntent = std::variant<SetNoteValueIntent, SetGridIntent, ToggleTupletIntent, DotNoteIntent>;

// One binding: a key with its modifiers (the command modifier is Qt's Control, the keypad keys carry
// Qt::KeypadModifier). Every binding fires again on key repeat.
struct NoteInputBinding {
    QKeyCombination key;
    NoteInputIntent intent;
    friend bool operator==(const NoteInputBinding&, const NoteInputBinding&) = default;
};

// The bindings of a layout: per note value the key (value) and Shift with it (grid), the same on the
// keypad for digits; the triplet key (with Command where the layout says so, and its keypad twin);
// period and the keypad's decimal key for the dot.
QList<NoteInputBinding> noteInputShortcuts(NoteInputScheme scheme);

// The intent a key event gives in a layout; none when it binds nothing.
const NoteInputIntent* noteInputIntentFor(const QList<NoteInputBinding>& bindings, QKeyCombination pressed);

// The bar-click mode after a key event: on while Command and Shift are held without Option; once
// on it stays until neither Command nor Shift is held.
bool nextBarClickMode(bool current, Qt::KeyboardModifiers held);

} // namespace cv

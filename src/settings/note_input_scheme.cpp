/*
 * Supplies the key table of each note entry scheme and turns keys into text for hints. The schemes
 * differ only in their five duration keys and the tuplet key; note values, grid steps and the dot
 * key are common to all. The tables are static and handed out by reference, so a caller may hold
 * on to one. Labels come from the key code alone, without regard to its modifiers.
 */
#include "settings/note_input_scheme.h"

#include <QMetaEnum>
#include <cstring>

namespace cv {

namespace {

constexpr QKeyCombination mainKey(Qt::Key k) {
    return QKeyCombination(k);
}

// For each duration noteValue times gridPerBeat is 1, as in 0.5 * 2.0 for the eighth, so one step
// of the grid chosen with Shift lasts as long as the note.
constexpr NoteInputKeymap makeKeymap(Qt::Key whole, Qt::Key half, Qt::Key quarter, Qt::Key eighth,
                                     Qt::Key sixteenth, NoteKey tuplet) {
    // Shift with the whole-note key sets one grid step per four beats, with the sixteenth four per beat.
    return NoteInputKeymap{
        .durations = {NoteDuration{mainKey(whole), 4.0, 0.25}, NoteDuration{mainKey(half), 2.0, 0.5},
                      NoteDuration{mainKey(quarter), 1.0, 1.0}, NoteDuration{mainKey(eighth), 0.5, 2.0},
                      NoteDuration{mainKey(sixteenth), 0.25, 4.0}},
        .tupletKey = tuplet,
        .dotKey = mainKey(Qt::Key_Period),
    };
}

} // namespace

const NoteInputKeymap& keymapFor(NoteInputScheme scheme) {
    static const NoteInputKeymap corvantis =
        makeKeymap(Qt::Key_1, Qt::Key_2, Qt::Key_4, Qt::Key_8, Qt::Key_6, NoteKey{mainKey(Qt::Key_3), false});
    // Key 3 serves twice here: alone it is the sixteenth, with the command modifier the tuplet.
    // Only the flag in NoteKey keeps the two apart.
    static const NoteInputKeymap museScore =
        makeKeymap(Qt::Key_7, Qt::Key_6, Qt::Key_5, Qt::Key_4, Qt::Key_3, NoteKey{mainKey(Qt::Key_3), true});
    static const NoteInputKeymap dorico = makeKeymap(Qt::Key_8, Qt::Key_7, Qt::Key_6, Qt::Key_5, Qt::Key_4,
                                                     NoteKey{mainKey(Qt::Key_Semicolon), false});
    switch (scheme) {
    case NoteInputScheme::museScore:
        return museScore;
    case NoteInputScheme::dorico:
        return dorico;
    case NoteInputScheme::corvantis:
        break;
    }
    // Also reached by a value outside the enumerators, so there is a table to return in every
    // case.
    return corvantis;
}

std::optional<QKeyCombination> numpadForDigit(QKeyCombination key) {
    if (key.keyboardModifiers() != Qt::NoModifier) return std::nullopt;
    const Qt::Key k = key.key();
    if (k < Qt::Key_0 || k > Qt::Key_9) return std::nullopt;
    return QKeyCombination(Qt::KeypadModifier, k);
}

QString keyLabel(QKeyCombination key) {
    switch (key.key()) {
    case Qt::Key_Period:
        return QStringLiteral(".");
    case Qt::Key_Comma:
        return QStringLiteral(",");
    case Qt::Key_Semicolon:
        return QStringLiteral(";");
    default:
        break;
    }
    // Keys of printable characters carry their (upper-case) code point as the key code.
    const int code = static_cast<int>(key.key());
    // Space (0x20) is left out so that it gets its name below. Qt numbers keys such as Escape from
    // 0x01000000 upwards, beyond the last code point, so they do not pass for characters.
    if (code > 0x20 && code <= 0x10FFFF && QChar::isPrint(static_cast<char32_t>(code))) {
        const char32_t ch = static_cast<char32_t>(code);
        return QString::fromUcs4(&ch, 1);
    }
    // Every other key by its name in Qt's key table ("Escape", "F1", "Space").
    const char* name = QMetaEnum::fromType<Qt::Key>().valueToKey(code);
    // The prefix must be checked before `name + 4` steps over it: "Key_F1" becomes "F1".
    if (code == Qt::Key_unknown || !name || std::strncmp(name, "Key_", 4) != 0 || name[4] == '\0') {
        return QStringLiteral("?");
    }
    return QString::fromLatin1(name + 4);
}

QString noteKeyLabel(const NoteKey& noteKey, const QString& prefix) {
    const QString label = keyLabel(noteKey.key);
    return noteKey.withCommand ? prefix + label : label;
}

} // namespace cv

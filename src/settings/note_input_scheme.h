#pragma once
// Key layouts of note entry from the keyboard. A logical key is a QKeyCombination whose modifiers
// hold at most Qt::KeypadModifier, which tells a keypad key from its main-row twin.

#include "model/model_enums.h"

#include <QKeyCombination>
#include <QString>
#include <array>
#include <optional>

namespace cv {

enum class NoteInputScheme { corvantis, museScore, dorico };
CV_ENUM_INFO(NoteInputScheme, "corvantis", "museScore", "dorico")

struct NoteDuration {
    QKeyCombination key;
    double noteValue;   // quarter-note beats
    double gridPerBeat; // what Shift with the key selects
    bool operator==(const NoteDuration&) const = default;
};

struct NoteKey {
    QKeyCombination key;
    bool withCommand = false; // needs the platform's command modifier
    bool operator==(const NoteKey&) const = default;
};

struct NoteInputKeymap {
    std::array<NoteDuration, 5> durations; // whole, half, quarter, eighth, sixteenth
    NoteKey tupletKey;                     // toggles the triplet
    QKeyCombination dotKey;
};

const NoteInputKeymap& keymapFor(NoteInputScheme scheme);

// The keypad key of a main-row digit; none for every other key, keypad keys included.
std::optional<QKeyCombination> numpadForDigit(QKeyCombination key);

// Label of a key for hints: "." "," ";" for those keys, the character of any other printable key,
// the name Qt gives any other key ("Escape"), "?" for a key without a name.
QString keyLabel(QKeyCombination key);

// prefix + keyLabel when the key needs the command modifier, else keyLabel alone. Callers pass "⌘".
QString noteKeyLabel(const NoteKey& noteKey, const QString& prefix);

} // namespace cv

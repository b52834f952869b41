/*
 * Compares key events and held modifiers with the application's shortcuts. CmdKey::matches wants
 * an exact set of modifiers, while the three held-key tests ignore any extra ones.
 */
#include "buses/platform_keys.h"

namespace cv {

namespace {
Qt::KeyboardModifier primaryOf(const CmdKey& k) {
    return k.control ? kControlKeyModifier : Qt::ControlModifier;
}
} // namespace

bool CmdKey::matches(int eventKey, Qt::KeyboardModifiers modifiers) const {
    if (eventKey != key) return false;
    Qt::KeyboardModifiers expected = primaryOf(*this);
    if (shift) expected |= Qt::ShiftModifier;
    if (keypad) expected |= Qt::KeypadModifier;
    // Masking drops flags outside these five, and an unexpected one among them fails the match:
    // with shift unset, Ctrl+Shift plus the key is refused.
    return (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier |
                         Qt::KeypadModifier)) == expected;
}

// Builds the same modifiers as matches(), so the two must change together.
QKeyCombination CmdKey::combination() const {
    Qt::KeyboardModifiers modifiers = primaryOf(*this);
    if (shift) modifiers |= Qt::ShiftModifier;
    if (keypad) modifiers |= Qt::KeypadModifier;
    return QKeyCombination(modifiers, key);
}

bool isCmdPressed(Qt::KeyboardModifiers held) {
    return held.testFlag(Qt::ControlModifier);
}

bool isDiatonicPeekPressed(Qt::KeyboardModifiers held) {
    return held.testFlag(Qt::AltModifier) && held.testFlag(Qt::ControlModifier);
}

bool isWheelZoomPressed(Qt::KeyboardModifiers held) {
    return held.testFlag(Qt::ShiftModifier);
}

} // namespace cv

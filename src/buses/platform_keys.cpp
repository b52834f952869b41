#include "buses/platform_keys.h"

namespace cv {

bool CmdKey::matches(int eventKey, Qt::KeyboardModifiers modifiers) const {
    if (eventKey != key) return false;
    return modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::ShiftModifier) == shift &&
           !modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::MetaModifier) &&
           modifiers.testFlag(Qt::KeypadModifier) == keypad;
}

QKeyCombination CmdKey::combination() const {
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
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

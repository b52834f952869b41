#pragma once
// The command-key conventions in one place. ⌘ is Qt::ControlModifier (Qt maps it to Command on
// macOS and Control here), ⌥ is Alt, ⌃ is Meta. The state queries take the modifiers held right
// now, which the caller reads from the keyboard state (QGuiApplication::queryKeyboardModifiers),
// not those of one event.

#include <Qt>
#include <QtGlobal>

namespace cv {

// The modifier of the keys given with ⌃ (stepping tabs, a chord slot's anticipation cycle): the
// Control key of a Mac keyboard, which Qt calls Meta. Elsewhere Meta is the desktop's own key and users
// expect these keys with Ctrl, so there they take Ctrl as the keys given with ⌘ do.
#ifdef Q_OS_MACOS
inline constexpr Qt::KeyboardModifier kControlKeyModifier = Qt::MetaModifier;
#else
inline constexpr Qt::KeyboardModifier kControlKeyModifier = Qt::ControlModifier;
#endif

// A shortcut activator: the key with ⌘ held (⌃ for a control key), Shift exactly as asked, no other
// modifier held. Key repeats trigger it too. A keypad key is a key of its own: keypad plus and the
// main plus do not match.
struct CmdKey {
    Qt::Key key;
    bool shift = false;
    bool keypad = false;
    bool control = false;

    bool matches(int eventKey, Qt::KeyboardModifiers modifiers) const;
    // The combination for a QKeySequence or QShortcut.
    QKeyCombination combination() const;
};

inline CmdKey cmdKey(Qt::Key key, bool shift = false) {
    return CmdKey{key, shift, false};
}
inline CmdKey cmdKeypadKey(Qt::Key key, bool shift = false) {
    return CmdKey{key, shift, true};
}
// A key given with ⌃; see kControlKeyModifier.
inline CmdKey controlKey(Qt::Key key, bool shift = false) {
    return CmdKey{key, shift, false, true};
}

bool isCmdPressed(Qt::KeyboardModifiers held);
// ⌥ and ⌘ both held.
bool isDiatonicPeekPressed(Qt::KeyboardModifiers held);
// Shift held: the wheel zooms instead of scrolling.
bool isWheelZoomPressed(Qt::KeyboardModifiers held);

} // namespace cv

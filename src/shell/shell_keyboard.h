#pragma once
// What the shell sees of the keyboard before any view does: every key event of its window sets the
// modifier peek (⌥ and ⌘ held together) and passes the chord-notes key M and its Escape by the
// active tab's mode; the event then travels the focus chain as usual. It also keeps the keys it
// believes held and lets them go when the platform says they are up: on every pointer press, on
// hover (at most once a second) and whenever the application's state changes.

#include "shell/shell_keys.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class QWidget;

namespace cv {

class ChordNotesMode;
class DiatonicPeek;

struct ShellKeyboardHooks {
    std::function<ChordNotesMode*()> chordNotesMode; // the active tab's
    // Whether the keys typed now are held for a text field on its way (a click opened it and it
    // takes the focus a frame later): they are that field's text, as if it had the focus.
    std::function<bool()> typingAhead;
    DiatonicPeek* peek = nullptr;
    // The modifiers the platform holds down now; none when it cannot tell.
    std::function<std::optional<Qt::KeyboardModifiers>()> realModifiers;
    std::function<QDateTime()> now;
};

class ShellKeyboard : public QObject {
    Q_OBJECT
  public:
    // Watches the key and pointer events of `shell`'s window.
    ShellKeyboard(QWidget* shell, ShellKeyboardHooks hooks);
    ~ShellKeyboard() override;

    // The keys believed held, as Qt keys.
    const QSet<int>& heldKeys() const { return held_; }
    bool mKeyTaken() const { return chordKey_.mKeyTaken(); }
    // The check for stuck keys; a throttled one runs at most once a second.
    void checkKeyState(bool throttled);
    // Lets go of every believed-held modifier the platform does not hold, each with a key-up sent to
    // the focused view; true when one was let go.
    bool resyncStuckModifiers();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inShellWindow(QObject* watched) const;
    void onKey(QEvent* event);
    Qt::KeyboardModifiers heldModifiers() const;

    QPointer<QWidget> shell_;
    ShellKeyboardHooks hooks_;
    ChordNotesKey chordKey_;
    KeyStateThrottle throttle_;
    QSet<int> held_;
    std::optional<int> offered_; // the key of a press offered to the shortcuts, not yet delivered
};

} // namespace cv

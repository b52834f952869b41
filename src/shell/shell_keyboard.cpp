/*
 * Follows the keyboard through an event filter on the whole application and keeps held_, the set
 * of keys believed down. Key events go to onKey, which updates held_, derives the peek from it and
 * then lets ChordNotesKey decide about the mode. Mouse events and application state changes go to
 * checkKeyState, which compares held_ with the platform's modifiers and releases what is stale.
 * The filter consumes nothing, so the views still get their events.
 */
#include "shell/shell_keyboard.h"

#include "buses/platform_keys.h"
#include "buses/view_flags.h"
#include "shell/text_input_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace cv {

namespace {

struct ModifierKey {
    int key;
    Qt::KeyboardModifier modifier;
};
// Alt and AltGr share one flag: either key held yields Alt, and both are let go when the platform
// reports Alt as up.
constexpr ModifierKey kModifierKeys[] = {
    {Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Control, Qt::ControlModifier},
    {Qt::Key_Alt, Qt::AltModifier},     {Qt::Key_AltGr, Qt::AltModifier},
    {Qt::Key_Meta, Qt::MetaModifier},
};

} // namespace

ShellKeyboard::ShellKeyboard(QWidget* shell, ShellKeyboardHooks hooks)
    : QObject(shell), shell_(shell), hooks_(std::move(hooks)) {
    // These two hooks get defaults, so later code calls them untested; the other hooks may stay
    // empty and are tested at each use.
    if (!hooks_.realModifiers)
        hooks_.realModifiers = [] { return std::optional(QGuiApplication::queryKeyboardModifiers()); };
    if (!hooks_.now) hooks_.now = [] { return QDateTime::currentDateTimeUtc(); };
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { checkKeyState(false); });
}

ShellKeyboard::~ShellKeyboard() {
    qApp->removeEventFilter(this);
}

bool ShellKeyboard::inShellWindow(QObject* watched) const {
    // The application filter also sees objects that are not widgets, and the shell may already be
    // gone, which empties the QPointer.
    if (!shell_ || !watched->isWidgetType()) return false;
    return static_cast<QWidget*>(watched)->window() == shell_->window();
}

bool ShellKeyboard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key event bubbles through the focus widget's ancestors: it counts at its first receiver.
        QWidget* focus = QApplication::focusWidget();
        const bool first = focus ? watched == focus : (shell_ && watched == shell_->window());
        if (first && inShellWindow(watched)) onKey(event);
        break;
    }
    case QEvent::MouseButtonPress:
        if (inShellWindow(watched)) checkKeyState(false);
        break;
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        if (inShellWindow(watched)) checkKeyState(true);
        break;
    default:
        break;
    }
    return false;
}

Qt::KeyboardModifiers ShellKeyboard::heldModifiers() const {
    Qt::KeyboardModifiers held;
    for (const ModifierKey& m : kModifierKeys)
        if (held_.contains(m.key)) held |= m.modifier;
    return held;
}

void ShellKeyboard::onKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A press is offered to the shortcuts first, which may take it before it is delivered: it counts
    // when it is offered, and its delivery after that is not counted again.
    if (event->type() == QEvent::ShortcutOverride) {
        // Pressing M first arrives as an override, which stores M and is counted; the KeyPress for
        // M that follows clears the store and returns. A KeyPress without a matching offer is
        // counted itself.
        offered_ = key->key();
    } else if (event->type() == QEvent::KeyPress) {
        if (offered_ == key->key()) {
            offered_.reset();
            return;
        }
    } else {
        // If a shortcut took the press, its delivery never came; the release drops the leftover
        // offer so that it cannot swallow a later press.
        offered_.reset();
    }
    const bool press = event->type() != QEvent::KeyRelease;
    // Auto-repeat can arrive as pairs of release and press, which would make a held key flicker
    // out of the set.
    if (!key->isAutoRepeat()) {
        if (press) {
            held_.insert(key->key());
        } else {
            held_.remove(key->key());
        }
    }
    if (hooks_.peek) hooks_.peek->setValue(isDiatonicPeekPressed(heldModifiers()));

    const KeyPhase phase = key->isAutoRepeat() ? KeyPhase::repeat : press ? KeyPhase::down : KeyPhase::up;
    ChordNotesMode* mode = hooks_.chordNotesMode ? hooks_.chordNotesMode() : nullptr;
    const bool typing =
        isTextInputFocused(QApplication::focusWidget()) || (hooks_.typingAhead && hooks_.typingAhead());
    // Asked even when no tab has a mode, so that the record of the M press stays in step with the
    // key.
    const ChordNotesKey::Outcome outcome =
        chordKey_.handle(phase, key->key(), key->modifiers(), typing, mode && mode->value());
    if (!mode) return;
    if (outcome.toggle) mode->toggle();
    if (outcome.switchOff) mode->setValue(false);
}

void ShellKeyboard::checkKeyState(bool throttled) {
    // The throttle is asked before held_ is looked at, so a check that finds no held keys also
    // uses up its second.
    if (!throttle_.shouldRun(hooks_.now(), throttled)) return;
    if (!held_.isEmpty()) resyncStuckModifiers();
}

bool ShellKeyboard::resyncStuckModifiers() {
    if (held_.isEmpty()) return false;
    const std::optional<Qt::KeyboardModifiers> real = hooks_.realModifiers();
    if (!real) return false;
    bool released = false;
    for (const ModifierKey& m : kModifierKeys) {
        // Modifiers alone can be compared with the platform; a letter stays in held_ until its own
        // release arrives.
        if (!held_.contains(m.key) || real->testFlag(m.modifier)) continue;
        held_.remove(m.key);
        released = true;
        // The views that follow a modifier (the staff's Alt and Shift previews) hear it go up.
        QWidget* target = QApplication::focusWidget();
        if (!target && shell_) target = shell_->window();
        if (target) {
            // The sent event passes this object's filter too and can re-enter onKey, which is why
            // the key has left held_ beforehand.
            QKeyEvent up(QEvent::KeyRelease, m.key, *real);
            QCoreApplication::sendEvent(target, &up);
        }
    }
    // Sets the peek from the final state, also when there was no widget to send a key-up to.
    if (released && hooks_.peek) hooks_.peek->setValue(isDiatonicPeekPressed(heldModifiers()));
    return released;
}

} // namespace cv

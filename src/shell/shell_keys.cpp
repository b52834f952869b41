/*
 * Turns key data into decisions without touching widgets or events. One table serves both
 * directions, from a pressed key to its intent and from an intent to the keys that menus show.
 * ChordNotesKey remembers how the last M press was answered and KeyStateThrottle when the last
 * check ran; the caller passes in the key state and the time and carries out the result.
 */
#include "shell/shell_keys.h"

#include "buses/platform_keys.h"

#include <array>

namespace cv {

namespace {

constexpr Qt::KeyboardModifiers kCompared =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

// A row's modifiers must lie within kCompared, because the pressed ones are masked with it before
// the two are tested for equality.
struct Row {
    ShellIntent intent;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// ⌘ is Ctrl, ⌥ is Alt; tab stepping takes the control key of the platform (Ctrl here). Quitting is
// bound here too: no menu of the platform owns ⌘Q in this window.
const std::array<Row, 17> kTable{{
    {ShellIntent::openSettings, Qt::Key_Comma, Qt::ControlModifier},
    {ShellIntent::newSong, Qt::Key_N, Qt::ControlModifier},
    {ShellIntent::openSong, Qt::Key_O, Qt::ControlModifier},
    {ShellIntent::saveSong, Qt::Key_S, Qt::ControlModifier},
    {ShellIntent::saveSongAs, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
    {ShellIntent::openShortcuts, Qt::Key_S, Qt::AltModifier},
    {ShellIntent::togglePlay, Qt::Key_Space, Qt::NoModifier},
    {ShellIntent::toggleRecord, Qt::Key_R, Qt::ControlModifier},
    {ShellIntent::toggleLoop, Qt::Key_L, Qt::ControlModifier},
    {ShellIntent::naechsterTab, Qt::Key_Tab, kControlKeyModifier},
    {ShellIntent::vorigerTab, Qt::Key_Tab, kControlKeyModifier | Qt::ShiftModifier},
    // Shift+Tab arrives as Backtab.
    {ShellIntent::vorigerTab, Qt::Key_Backtab, kControlKeyModifier | Qt::ShiftModifier},
    {ShellIntent::tabSchliessen, Qt::Key_W, Qt::ControlModifier},
    {ShellIntent::openHarmonyAnalysis, Qt::Key_H, Qt::AltModifier},
    {ShellIntent::openArrangementCheck, Qt::Key_A, Qt::AltModifier},
    {ShellIntent::openReverb, Qt::Key_R, Qt::AltModifier},
    {ShellIntent::quit, Qt::Key_Q, Qt::ControlModifier},
}};

} // namespace

std::optional<ShellIntent> shellIntentFor(int key, Qt::KeyboardModifiers modifiers) {
    // Equality after masking keeps the S rows apart: Ctrl+Shift+S does not match the plain Ctrl
    // row and goes on to saveSongAs.
    const Qt::KeyboardModifiers held = modifiers & kCompared;
    for (const Row& row : kTable)
        if (row.key == key && row.modifiers == held) return row.intent;
    return std::nullopt;
}

QKeyCombination shellKeysOf(ShellIntent intent) {
    // Row order matters here: vorigerTab has two rows, and the first one, with Tab and not
    // Backtab, is the one named.
    for (const Row& row : kTable)
        if (row.intent == intent) return QKeyCombination(row.modifiers, row.key);
    return {};
}

bool opensDialog(ShellIntent intent) {
    switch (intent) {
    case ShellIntent::openSettings:
    case ShellIntent::openShortcuts:
    case ShellIntent::openHarmonyAnalysis:
    case ShellIntent::openArrangementCheck:
    case ShellIntent::openReverb:
        return true;
    // A new intent counts as opening no dialog until it is listed above.
    default:
        return false;
    }
}

ChordNotesKey::Outcome ChordNotesKey::handle(KeyPhase phase, int key, Qt::KeyboardModifiers modifiers,
                                             bool textInputFocused, bool modeOn) {
    if (key == Qt::Key_Escape) {
        // Text focus plays no part for Escape, and its repeats and release are left unhandled.
        if (phase == KeyPhase::down && modeOn) return {.handled = true, .switchOff = true};
        return {};
    }
    if (key != Qt::Key_M) return {};
    // Repeats and the release echo the stored answer without a toggle, so holding M flips the mode
    // once.
    if (phase != KeyPhase::down) return {.handled = mKeyTaken_};
    const bool plain = !(modifiers & kCompared);
    if (plain && !textInputFocused) {
        mKeyTaken_ = true;
        return {.handled = true, .toggle = true};
    }
    // Clears the answer of an earlier press, so that the repeats and release of Ctrl+M, or of an M
    // typed into a field, are reported as unhandled.
    mKeyTaken_ = false;
    return {};
}

bool KeyStateThrottle::shouldRun(const QDateTime& now, bool throttled) {
    // After a run at 0 ms, a throttled call at 400 ms is refused and leaves last_ alone, and one
    // at 1000 ms runs. An unthrottled call at 400 ms would run and move the next throttled one to
    // 1400 ms.
    if (throttled && last_.msecsTo(now) < 1000) return false;
    last_ = now;
    return true;
}

} // namespace cv

#pragma once
// The shell's keys as plain decisions: its shortcut table (keys that work wherever the focus is,
// after the page and text fields had their turn), the chord-notes key M with its Escape, which the
// shell sees before any view, and the throttle of the check for keys believed held.

#include <QDateTime>
#include <QKeyCombination>
#include <QString>
#include <Qt>
#include <optional>

namespace cv {

enum class ShellIntent {
    openSettings,
    newSong,
    openSong,
    saveSong,
    saveSongAs,
    openShortcuts,
    togglePlay,
    toggleRecord,
    toggleLoop,
    naechsterTab,
    vorigerTab,
    tabSchliessen,
    openHarmonyAnalysis,
    openArrangementCheck,
    openReverb,
    quit,
};

// The intent of a key press, matched with exactly the modifiers of the table held (the keypad
// flag aside); none for any other key.
std::optional<ShellIntent> shellIntentFor(int key, Qt::KeyboardModifiers modifiers);
// The first key combination of an intent, as the shortcut list and the menus name it.
QKeyCombination shellKeysOf(ShellIntent intent);
// Intents that open a dialog and do nothing while one is open.
bool opensDialog(ShellIntent intent);

enum class KeyPhase { down, repeat, up };

// The chord-notes key: a plain M outside text inputs toggles the tab's mode, Escape switches it
// off. All events of one M press get the answer of its key-down.
class ChordNotesKey {
  public:
    struct Outcome {
        bool handled = false;
        bool toggle = false;    // flip the tab's chord-notes mode
        bool switchOff = false; // the mode is on and goes off
    };
    Outcome handle(KeyPhase phase, int key, Qt::KeyboardModifiers modifiers, bool textInputFocused,
                   bool modeOn);
    bool mKeyTaken() const { return mKeyTaken_; }

  private:
    bool mKeyTaken_ = false;
};

// When the check for stuck keys runs: always when not throttled, else at most once a second.
class KeyStateThrottle {
  public:
    // Whether the check runs now; a run stores `now` as the last check.
    bool shouldRun(const QDateTime& now, bool throttled);

  private:
    QDateTime last_ = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
};

} // namespace cv

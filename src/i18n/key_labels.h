#pragma once
// How shortcut labels are written: with the macOS key symbols on macOS ("⇧⌘Z"), elsewhere with the
// modifier words of the language joined by "+" ("Ctrl+Shift+Z", "Strg+Umschalt+Z"), always in the
// order control, Alt, Shift, key. There ⌘ and ⌃ are both the Ctrl key.

#include "settings/app_settings.h"

#include <QString>
#include <optional>

namespace cv {

enum class KeyLabelStyle { macSymbols, modifierWords };

// The style of the platform the program was built for, unless a ScopedKeyLabelStyle chose one.
KeyLabelStyle keyLabelStyle();

// Chooses the style while it lives, so that tests read the labels of either platform.
class ScopedKeyLabelStyle {
  public:
    explicit ScopedKeyLabelStyle(KeyLabelStyle style);
    ~ScopedKeyLabelStyle();
    ScopedKeyLabelStyle(const ScopedKeyLabelStyle&) = delete;
    ScopedKeyLabelStyle& operator=(const ScopedKeyLabelStyle&) = delete;

  private:
    std::optional<KeyLabelStyle> previous_;
};

// Which modifiers a shortcut holds on platforms other than macOS; `cmd` is the Ctrl key there, for
// the keys given with ⌘ and with ⌃ alike.
struct KbdModifiers {
    bool cmd = true;
    bool shift = false;
    bool alt = false;
};

// The words of the held modifiers and then the key, joined by "+"; the key alone without modifiers,
// the words alone (with a "+" after the last) for an empty key, as the prefix of a key written after it.
QString modifierWordsLabel(AppLanguage language, KbdModifiers modifiers, const QString& key);

} // namespace cv

#pragma once
// Process-wide display values that painting code reads outside the view tree: which colour scheme is
// active and which chord-box preset is in force. Only the settings controller writes them; the theme
// turns them into colours (CvColors). UI thread only.

#include "settings/app_settings.h"

#include <optional>

namespace cv {

// Every display value at one moment; read it once where a piece of painting needs more than one.
struct DisplayState {
    // The dark scheme until the controller installs the one of the settings.
    CvSchemeName activeScheme = CvSchemeName::dunkel;
    // None until the controller installs the preset of the settings (the theme then paints its
    // start colours).
    std::optional<ChordColorPreset> chordColorPreset;

    bool operator==(const DisplayState&) const = default;
};

class DisplayValues {
  public:
    DisplayValues() = delete;

    static DisplayState current();
    static void install(const DisplayState& state);

    static CvSchemeName activeScheme() { return current().activeScheme; }
    static void setActiveScheme(CvSchemeName name);
    static std::optional<ChordColorPreset> chordColorPreset() { return current().chordColorPreset; }
    static void setChordColorPreset(ChordColorPreset preset);

    // Installs `state` until destroyed, then puts back the values in force before, whatever was set
    // meanwhile (a test's controller, a print in other colours). Nested overrides end in reverse
    // order. Override{DisplayValues::current()} only guards the values.
    class Override {
      public:
        explicit Override(const DisplayState& state = {});
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

      private:
        DisplayState previous_;
    };
};

} // namespace cv

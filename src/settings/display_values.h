#pragma once
// Process-wide display values that painting code reads outside the view tree: which colour scheme is
// active and which chord-box preset is in force. Only the settings controller writes them; the theme
// turns them into colours (CvColors). UI thread only.

#include "settings/app_settings.h"

#include <optional>

namespace cv {

class DisplayValues {
  public:
    DisplayValues() = delete;

    // The dark scheme until the controller installs the one of the settings.
    static CvSchemeName activeScheme();
    static void setActiveScheme(CvSchemeName name);

    // None until the controller installs the preset of the settings (the theme then paints its
    // start colours).
    static std::optional<ChordColorPreset> chordColorPreset();
    static void setChordColorPreset(ChordColorPreset preset);
};

} // namespace cv

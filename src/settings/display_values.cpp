#include "settings/display_values.h"

namespace cv {

namespace {

CvSchemeName g_activeScheme = CvSchemeName::dunkel;
std::optional<ChordColorPreset> g_chordColorPreset;

} // namespace

CvSchemeName DisplayValues::activeScheme() {
    return g_activeScheme;
}
void DisplayValues::setActiveScheme(CvSchemeName name) {
    g_activeScheme = name;
}

std::optional<ChordColorPreset> DisplayValues::chordColorPreset() {
    return g_chordColorPreset;
}
void DisplayValues::setChordColorPreset(ChordColorPreset preset) {
    g_chordColorPreset = preset;
}

} // namespace cv

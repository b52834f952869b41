/*
 * Keeps the display state of the process in one file-local variable that is read by copy and
 * replaced whole or field by field.
 */
#include "settings/display_values.h"

namespace cv {

namespace {

DisplayState g_state;

} // namespace

DisplayState DisplayValues::current() {
    return g_state;
}
void DisplayValues::install(const DisplayState& state) {
    g_state = state;
}

void DisplayValues::setActiveScheme(CvSchemeName name) {
    g_state.activeScheme = name;
}
void DisplayValues::setChordColorPreset(ChordColorPreset preset) {
    g_state.chordColorPreset = preset;
}

// previous_ takes its copy before the body overwrites the state.
DisplayValues::Override::Override(const DisplayState& state) : previous_(g_state) {
    g_state = state;
}
DisplayValues::Override::~Override() {
    g_state = previous_;
}

} // namespace cv

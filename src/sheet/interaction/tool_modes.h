#pragma once
// Which pointer tool ends which: starting cut mode, the text tool or a modal flyout ends a group of
// the other tools. The song toolbar ends the others itself when it starts the volta, section or
// marker tool; the page only follows the controllers then.

#include "buses/tool_mode_controllers.h"

namespace cv {

// The tab's tool controllers as the page holds them; any may be missing.
struct ToolControllers {
    VoltaModeController* volta = nullptr;
    SectionModeController* section = nullptr;
    MarkerPlaceController* marker = nullptr;
    CutModeController* cut = nullptr;
    TextToolController* text = nullptr;
    NoteEditModeController* noteEdit = nullptr;
};

enum class ToolStart {
    cut,   // cut mode turned on: also ends note-edit mode
    text,  // the text tool turned on: note-edit mode stays
    modal, // a flyout opened over the sheet: note-edit mode stays
};

// Ends the tools the start of `start` ends (each controller notifies only when it was on).
void endToolsFor(ToolStart start, const ToolControllers& tools);

// Cut mode on (ending the cut group first) or off.
void toggleCutMode(const ToolControllers& tools);
// The text tool on (ending the text group first) or off.
void toggleTextTool(const ToolControllers& tools);

} // namespace cv

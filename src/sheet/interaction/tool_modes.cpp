/*
 * Keeps cut mode and the text tool exclusive: each toggle ends the competing tools before it
 * switches its own on.
 */
#include "sheet/interaction/tool_modes.h"

namespace cv {

void endToolsFor(ToolStart start, const ToolControllers& t) {
    // The tool being started is exempt, since its toggle switches it itself; a modal start ends
    // both cut and text.
    if (start != ToolStart::cut && t.cut) t.cut->deactivate();
    if (t.volta) t.volta->cancel();
    if (t.section) t.section->complete();
    if (start != ToolStart::text && t.text) t.text->cancel();
    if (t.marker) t.marker->deactivate();
    if (start == ToolStart::cut && t.noteEdit && t.noteEdit->active()) t.noteEdit->cancel();
}

void toggleCutMode(const ToolControllers& t) {
    if (!t.cut) return;
    const bool on = !t.cut->active();
    if (on) endToolsFor(ToolStart::cut, t);
    t.cut->setActive(on);
}

void toggleTextTool(const ToolControllers& t) {
    if (!t.text) return;
    if (t.text->active()) {
        t.text->cancel();
        return;
    }
    endToolsFor(ToolStart::text, t);
    t.text->activate();
}

} // namespace cv

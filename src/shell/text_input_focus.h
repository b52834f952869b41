#pragma once
// Whether the keyboard belongs to a text input: then the space key types a blank instead of
// starting playback.

class QWidget;

namespace cv {

// True when `focus` is an editable text, lies inside one, or holds one among its descendants;
// a view on a scene counts the scene's focused item (a text item being edited, or an embedded
// widget whose focus is an editable text). False without a focus.
bool isTextInputFocused(const QWidget* focus);

} // namespace cv

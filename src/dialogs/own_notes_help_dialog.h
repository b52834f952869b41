#pragma once
// The help on a bar's own notes, opened from the "?" badge of a bar that holds manual notes: what own
// notes are, how they are removed one by one, and a button that removes all of the bar's own notes.

#include "platform/async_result.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace cv {

class CvStrings;

// A run of the help text: plain text, or the Option key's sign drawn larger.
struct TextSeg {
    QString text;
    bool isGlyph = false;
    friend bool operator==(const TextSeg&, const TextSeg&) = default;
};
// The text cut at every "⌥" (walking code points); empty plain runs are dropped.
QList<TextSeg> splitWithOptionGlyph(const QString& text);

// Opens the dialog over the window of `context`; `onRemove` runs after it closed by the remove button.
void showOwnNotesHelpDialog(QWidget* context, const CvStrings& strings, std::function<void()> onRemove);

} // namespace cv

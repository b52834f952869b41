#pragma once
// The question after an unclean end: the pieces that have backup copies, each with its time, and
// whether to restore or discard them. A click beside it and Escape do nothing.

#include "io/zwischenspeicher.h"
#include "platform/async_result.h"

#include <QList>
#include <optional>

class QWidget;

namespace cv {

class CvStrings;

// The line of one backup: its name ("Untitled" in the language when it has none), three blanks and
// its time.
QString restoreQuestionLine(const Sicherung& backup, const CvStrings& strings);

// Shows the question over the window of `context`: true for "Restore", false for "Discard", none when
// it closed in another way (or there was no window to show it in).
AsyncResult<std::optional<bool>> showRestoreQuestion(QWidget* context, const CvStrings& strings,
                                                     const QList<Sicherung>& backups);

} // namespace cv

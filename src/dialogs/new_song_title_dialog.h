#pragma once
// The question for the title of a new song, asked at start-up for the first tab's untouched song and
// for every new song while the setting asks for it. It also asks whether to keep asking. Only its
// buttons and Enter answer it: a click beside it and Escape do nothing.

#include "platform/async_result.h"

#include <QString>
#include <optional>

class QWidget;

namespace cv {

class CvStrings;

struct NewSongTitleAnswer {
    std::optional<QString> titel; // trimmed; none when cancelled
    bool weiterFragen = true;     // whether the question stays switched on
    friend bool operator==(const NewSongTitleAnswer&, const NewSongTitleAnswer&) = default;
};

// Shows the question over the window of `context`. Without a window, or when the question ends
// without an answer, the result is (none, true).
AsyncResult<NewSongTitleAnswer> showNewSongTitleDialog(QWidget* context, const CvStrings& strings);

} // namespace cv

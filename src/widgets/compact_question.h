#pragma once
// A compact question on the window's modal host: an optional title, the text and a row of buttons at
// the right, the last drawn as the primary one. It answers the index of the pressed button; Enter
// presses the primary one.

#include "platform/async_result.h"
#include "widgets/modal_host.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace cv {

class CompactQuestion {
  public:
    static constexpr int kMaxWidth = 360;

    CompactQuestion() = delete;

    // Asks over the window of `context`. With `closeBesides` a click beside the panel or Escape closes
    // it without an answer; without, only a button ends it. Answers none as well when the question
    // goes away unanswered or `context` is none.
    static AsyncResult<std::optional<int>> ask(QWidget* context, const QString& title, const QString& text,
                                               const QStringList& buttons, bool closeBesides,
                                               int maxWidth = kMaxWidth,
                                               ModalQueue queue = ModalQueue::stack);
};

} // namespace cv

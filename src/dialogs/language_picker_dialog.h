#pragma once
// The question for the language of the interface, asked once at the first start. Its texts are
// German and English together and never change with the language in force. Only a language row ends
// it: a click beside it and Escape do nothing. A row sets the language and marks the question as
// asked in one change of the preferences.

#include "platform/async_result.h"

class QWidget;

namespace cv {

class AppSettingsController;

// Shows the question over the window of `context`; completes once it has closed (at once without a
// window).
AsyncResult<Done> showLanguagePickerDialog(QWidget* context, AppSettingsController& controller);

} // namespace cv

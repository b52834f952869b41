#pragma once
// The question at start how the sheet should look for this run: as a chord chart, with notes and
// chords, or as it was left. It can remember the answer. Only a tile answers it: a click beside it
// and Escape do nothing. It opens once no other question lies over the window, so a user meets one
// question at a time.

#include "platform/async_result.h"
#include "settings/app_settings.h"

#include <optional>

class QWidget;

namespace cv {

class AppSettingsScope;

struct StartViewChoice {
    StartView view = StartView::lastUsed; // chart, notes or lastUsed; never ask
    bool dontAskAgain = false;
    friend bool operator==(const StartViewChoice&, const StartViewChoice&) = default;
};

// Shows the question over the window of `context`, in the language in force when it opens (a waiting
// question speaks the language just chosen). Completes with the tile picked, or with none when the
// question went away without a pick (or there was no window to show it in).
AsyncResult<std::optional<StartViewChoice>> showStartViewDialog(QWidget* context,
                                                                const AppSettingsScope& settings);

} // namespace cv

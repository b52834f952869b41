#pragma once
// The notes flyout of the song toolbar: its note column (values, triplet, dot, accidental, tie hint,
// the no-chord placement, the way to the shortcut settings) and its grid column, with the hints of
// the note-input scheme; and what choosing a row does.

#include "buses/edit_request_buses.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings.h"
#include "widgets/popups.h"

#include <functional>
#include <vector>

namespace cv {

class AppSettingsController;

// The value of the no-chord row.
inline const QString kNotenNoChordValue = QStringLiteral("no-chord");
// The fixed text of the tie row's message, in every language.
QString notenTieMessage();

// The note column; `noChordPlacing`: the no-chord placement is under way (its row is ticked).
std::vector<CvMenuEntry<QString>> buildNotenFlyoutEntries(const AppSettings& settings,
                                                          const CvStrings& strings, bool noChordPlacing);
std::vector<CvMenuEntry<QString>> buildRasterFlyoutEntries(const AppSettings& settings);

// What a chosen row asks beyond the settings.
struct NotenFlyoutActions {
    std::function<void()> openSettings;
    std::function<void(const QString& text)> showTieMessage; // for 8 s
    std::function<void(SongToolAction)> post;
    std::function<void()> toggleNoChord;
};
void handleNotenFlyoutResult(const std::optional<QString>& value, AppSettingsController& settings,
                             const NotenFlyoutActions& actions);

} // namespace cv

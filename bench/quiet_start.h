#pragma once
// Settings under which a benchmark's shell starts without a question over its window: the language
// was chosen before, the view stays, the first tab keeps its empty song, no title question, no tour.
#include "settings/app_settings_controller.h"

inline void quietStart(cv::AppSettingsController& settings) {
    settings.markLanguagePrompted(settings.settings().language);
    settings.setStartView(cv::StartView::lastUsed);
    settings.setStartupMode(cv::AppStartupMode::emptySheet);
    settings.setAskTitleOnNewSong(false);
    settings.setTutorialAtStart(false);
}

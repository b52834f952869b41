#pragma once
// Hands the theme of the active colour scheme to Qt: palette, default font, tooltip look and delay.
// The binding applies it once and again after every settings change that switched the scheme, so
// open windows re-style without a restart.

#include "settings/app_settings_controller.h"
#include "theme/cv_theme.h"

#include <QObject>

class QApplication;

namespace cv {

// Applies `theme` to the application: Fusion under our palette, the UI font, tooltips.
void applyCvTheme(QApplication& app, const CvTheme& theme);

// The style sheet of Qt's tooltips for `theme`.
QString tooltipStyleSheet(const CvTheme& theme);

class CvThemeBinding : public QObject {
    Q_OBJECT
  public:
    // Applies the theme of the active scheme at once.
    CvThemeBinding(QApplication& app, AppSettingsController& settings, QObject* parent = nullptr);

  private:
    void apply();

    QApplication& app_;
    AppSettingsController& settings_;
    std::optional<CvSchemeName> applied_;
};

} // namespace cv

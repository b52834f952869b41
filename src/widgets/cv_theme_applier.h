#pragma once
// Hands the theme of the active colour scheme to Qt: palette, default font, tooltip look and delay.
// The binding applies it once, and after every settings change that switched the scheme eases the
// window into the new colours over a short transition, so open windows re-style without a restart.

#include "buses/frame_scheduler.h"
#include "settings/app_settings_controller.h"
#include "theme/cv_scheme.h"
#include "theme/cv_theme.h"

#include <QObject>
#include <chrono>
#include <functional>

class QApplication;

namespace cv {

// Applies `theme` to the application: Fusion under our palette, the UI font, tooltips.
void applyCvTheme(QApplication& app, const CvTheme& theme);

// The style sheet of Qt's tooltips for `theme`.
QString tooltipStyleSheet(const CvTheme& theme);

// Shows the colours on show now (CvColors::active()) in every window: a repaint of every widget and
// of the cached items in view of a graphics view, Qt's controls drawn in the colours on show while
// the application's palette stays as it is. Builds nothing: one frame of a transition.
void repaintCvColors(QApplication& app);

class CvThemeBinding : public QObject {
    Q_OBJECT
  public:
    using Clock = std::function<std::chrono::milliseconds()>;
    static constexpr std::chrono::milliseconds kTransition{200};

    // Applies the theme of the active scheme at once. A scheme switch then moves the colours on
    // show from the old scheme to the new one over kTransition, a step at the end of each frame of
    // `frames` by the time of `clock` (a steady clock when empty).
    CvThemeBinding(QApplication& app, AppSettingsController& settings, FrameScheduler& frames,
                   Clock clock = {}, QObject* parent = nullptr);
    ~CvThemeBinding() override;

    bool transitioning() const { return transitionStart_.has_value(); }

  private:
    void apply();
    void switchScheme();
    void step();

    QApplication& app_;
    AppSettingsController& settings_;
    FrameScheduler& frames_;
    Clock clock_;
    std::optional<CvSchemeName> applied_;
    std::optional<std::chrono::milliseconds> transitionStart_;
    CvScheme from_{};   // the colours on show when the running transition started
    double shownT_ = 0; // how far the running transition has come
};

} // namespace cv

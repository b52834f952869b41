#pragma once
// Hands the theme of the active colour scheme to Qt: palette, default font, tooltip look and delay.
// The binding applies it once, and after every settings change that switched the scheme, so open
// windows re-style without a restart; each window then fades from its old look into the new one.

#include "buses/frame_scheduler.h"
#include "settings/app_settings_controller.h"
#include "theme/cv_scheme.h"
#include "theme/cv_theme.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <vector>

class QApplication;

namespace cv {

// Applies `theme` to the application: Fusion under our palette, the UI font, tooltips.
void applyCvTheme(QApplication& app, const CvTheme& theme);

// The style sheet of Qt's tooltips for `theme`. Its colours name the roles of the theme's palette
// that hold them, so the sheet stays the same across schemes.
QString tooltipStyleSheet(const CvTheme& theme);

class CvThemeBinding : public QObject {
    Q_OBJECT
  public:
    using Clock = std::function<std::chrono::milliseconds()>;
    static constexpr std::chrono::milliseconds kTransition{200};

    // Applies the theme of the active scheme at once. A scheme switch then applies the new theme
    // whole and cross-fades every shown window from the picture it showed to its new look over
    // kTransition, a step at the end of each frame of `frames` by the time of `clock` (a steady
    // clock when empty).
    CvThemeBinding(QApplication& app, AppSettingsController& settings, FrameScheduler& frames,
                   Clock clock = {}, QObject* parent = nullptr);
    ~CvThemeBinding() override;

    bool transitioning() const { return transitionStart_.has_value(); }
    // A window too large to paint whole in a frame takes its new look a band a frame before the fade
    // starts, and gives the bands back to its window a frame each after the fade has ended.
    bool preparing() const { return preparing_; }
    bool givingBack() const { return givingBack_; }

    // The widget a window shows its fade on while a transition runs (an opaque picture over its
    // contents that takes no input); its object name.
    static constexpr const char* kFadeCoverName = "CvSchemeFadeCover";

  private:
    class FadeCover;

    void apply();
    void switchScheme();
    void step();
    // Ends the fade of every window but those of `keep`, which become the running ones.
    void finishCovers(const std::vector<QPointer<FadeCover>>& keep);

    QApplication& app_;
    AppSettingsController& settings_;
    FrameScheduler& frames_;
    Clock clock_;
    std::optional<CvSchemeName> applied_;
    std::optional<std::chrono::milliseconds> transitionStart_;
    bool preparing_ = false;
    bool givingBack_ = false;
    std::vector<QPointer<FadeCover>> covers_;
};

} // namespace cv

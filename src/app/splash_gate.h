#pragma once
// Lays the splash screen over the shell for the first seconds of the run: 3 s in full, then a
// 450 ms fade, then gone for good, after which the splash-done signal completes (also when the
// gate goes away earlier, so no start-up step waits for ever). The splash never takes input: clicks
// and keys reach the shell beneath it.

#include "buses/view_flags.h"
#include "platform/async_result.h"
#include "platform/timer_source.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace cv {

class SplashScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kWordmarkSize = 58;
    explicit SplashScreen(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

class SplashGate : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kShowTime{3000};
    static constexpr int kFadeMs = 450;

    // The child is made by `makeChild` with the scope that carries the splash-done signal, so it is
    // built at once, beneath the splash.
    SplashGate(TimerSource& timers,
               const std::function<QWidget*(const SplashDoneScope&, QWidget*)>& makeChild,
               QWidget* parent = nullptr);
    ~SplashGate() override;

    bool showing() const { return splash_ != nullptr; }
    bool fading() const { return fading_; }
    QWidget* child() const { return child_; }
    SplashScreen* splash() const { return splash_; }
    QVariantAnimation* fadeAnimation() const { return fade_; }
    const SplashDoneScope& splashDoneScope() const { return scope_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void startFade();
    void finishFade();

    AsyncCompleter<Done> done_;
    SplashDoneScope scope_{done_.result()};
    std::unique_ptr<PendingTimer> timer_;
    bool fading_ = false;
    QWidget* child_ = nullptr;
    SplashScreen* splash_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
};

} // namespace cv

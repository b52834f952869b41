#pragma once
// The window's transient message bar: one short text along the bottom of the window for a few
// seconds; a newer message replaces the shown one. While the window is still covered (the splash
// screen), a message waits and then shows for its full time. A message may be a text worked out at
// each read, so one given before a language change reads in the new language.

#include "platform/async_result.h"
#include "platform/timer_source.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace cv {

class TransientMessageBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDuration{4000};

    TransientMessageBar(TimerSource& timers, QWidget* parent);

    using Text = std::function<QString()>;

    void showMessage(const QString& text, std::chrono::milliseconds duration = kDuration);
    void showMessage(Text text, std::chrono::milliseconds duration = kDuration);
    // The shown text as it reads now; empty while none is shown.
    QString text() const { return text_ ? text_() : QString(); }
    // The texts read differently now (the interface language changed).
    void textsChanged() { update(); }
    // Messages given before `visible` completes wait for it; the latest of them is then shown for
    // its full time.
    void holdUntil(const AsyncResult<Done>& visible);
    bool holding() const { return holding_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    void present(Text text, std::chrono::milliseconds duration);

    TimerSource& timers_;
    Text text_;
    std::unique_ptr<PendingTimer> timer_;
    bool holding_ = false;
    struct Waiting {
        Text text;
        std::chrono::milliseconds duration;
    };
    std::optional<Waiting> waiting_;
};

} // namespace cv

#pragma once
// The window's transient message bar: one short text along the bottom of the window for a few
// seconds; a newer message replaces the shown one.

#include "platform/timer_source.h"

#include <QWidget>
#include <chrono>
#include <memory>

namespace cv {

class TransientMessageBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDuration{4000};

    TransientMessageBar(TimerSource& timers, QWidget* parent);

    void showMessage(const QString& text, std::chrono::milliseconds duration = kDuration);
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    TimerSource& timers_;
    QString text_;
    std::unique_ptr<PendingTimer> timer_;
};

} // namespace cv

#pragma once
// The one transient status message of the application (the pill at the top left of the sheet).
// A message stays for its duration unless a newer one replaces it; the timer of a replaced message
// never clears its successor. A message may be a text worked out at each read, so one given before a
// language change reads in the new language after it.

#include "buses/request_bus.h"
#include "platform/timer_source.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace cv {

class StatusOverlayController : public RequestBus {
  public:
    static constexpr std::chrono::milliseconds kDefaultDuration{10'000};

    explicit StatusOverlayController(TimerSource& timers, QObject* parent = nullptr);
    ~StatusOverlayController() override;

    // A message's text as it reads now.
    using Text = std::function<QString()>;

    std::optional<QString> message() const;
    bool danger() const { return danger_; }
    std::chrono::milliseconds duration() const { return duration_; }
    // Grows with every show(), so the view restarts its countdown also for a repeated text.
    int showCount() const { return showCount_; }

    void show(Text message, bool danger = false, std::chrono::milliseconds duration = kDefaultDuration);
    void show(const QString& message, bool danger = false,
              std::chrono::milliseconds duration = kDefaultDuration);
    void hide();
    // The texts read differently now (the interface language changed): the shown message is read
    // again; its time runs on.
    void textsChanged();

  private:
    TimerSource& timers_;
    Text message_; // empty while none is shown
    bool danger_ = false;
    std::chrono::milliseconds duration_ = kDefaultDuration;
    int showCount_ = 0;
    std::unique_ptr<PendingTimer> timer_;
};

// The context object through which views reach the status message; registers no dependency.
class StatusOverlayScope {
  public:
    explicit StatusOverlayScope(StatusOverlayController& controller) : controller_(controller) {}
    // The controller of `scope`, or null when the view has none.
    static StatusOverlayController* maybeOf(const StatusOverlayScope* scope) {
        return scope ? &scope->controller_ : nullptr;
    }
    StatusOverlayController& of() const { return controller_; }

  private:
    StatusOverlayController& controller_;
};

} // namespace cv

#pragma once
// The change notifier every bus is: listeners connect to changed(), which runs them synchronously
// in the order they connected. OneSlotBus holds one pending request: a request stores it and
// always notifies, replacing one not yet taken (nothing queues); the listener take()s it, which
// clears it without notifying, and only then acts, so a request made while it acts is a new one.

#include <QObject>
#include <optional>
#include <utility>

namespace cv {

class RequestBus : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  signals:
    void changed();
};

template <typename T> class OneSlotBus : public RequestBus {
  public:
    using RequestBus::RequestBus;

    const std::optional<T>& pending() const { return pending_; }
    void request(T value) {
        pending_ = std::move(value);
        emit changed();
    }
    std::optional<T> take() { return std::exchange(pending_, std::nullopt); }

  protected:
    std::optional<T> pending_;
};

} // namespace cv

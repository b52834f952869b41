#pragma once
// An asynchronous result answered once: the asker keeps an AsyncResult, the answerer its
// AsyncCompleter. Copies of a result share one state, so two askers of one open question hold
// the same result. Continuations never run inside complete(): they are posted to the event loop,
// so an answer given inside a notification cannot tear the notifier down under its own feet.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace cv {

// The value of a result that only says "done".
using Done = std::monostate;

template <typename T> class AsyncCompleter;

template <typename T> class AsyncResult {
  public:
    // A result that is already complete.
    static AsyncResult completed(T value) {
        AsyncCompleter<T> completer;
        completer.complete(std::move(value));
        return completer.result();
    }

    bool isComplete() const { return state_->value.has_value(); }
    // The value once complete, else none.
    const std::optional<T>& value() const { return state_->value; }

    // Runs `work` with the value on the event loop after completion (at once posted when already
    // complete); dropped when `context` is destroyed first. Without a context the application is one.
    void then(QObject* context, std::function<void(const T&)> work) const {
        if (!context) context = QCoreApplication::instance();
        if (state_->value) {
            post(context, std::move(work), *state_->value);
        } else {
            state_->waiters.push_back({QPointer<QObject>(context), std::move(work)});
        }
    }
    void then(std::function<void(const T&)> work) const { then(nullptr, std::move(work)); }

    // Whether both hold the very same question.
    friend bool operator==(const AsyncResult& a, const AsyncResult& b) { return a.state_ == b.state_; }

  private:
    friend class AsyncCompleter<T>;
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const T&)> work;
    };
    struct State {
        std::optional<T> value;
        std::vector<Waiter> waiters;
    };
    explicit AsyncResult(std::shared_ptr<State> state) : state_(std::move(state)) {}

    static void post(QObject* context, std::function<void(const T&)> work, T value) {
        if (!context) return;
        QMetaObject::invokeMethod(
            context, [work = std::move(work), value = std::move(value)] { work(value); },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> state_;
};

template <typename T> class AsyncCompleter {
  public:
    AsyncCompleter() : state_(std::make_shared<typename AsyncResult<T>::State>()) {}

    AsyncResult<T> result() const { return AsyncResult<T>(state_); }
    bool isCompleted() const { return state_->value.has_value(); }

    // Completes the result; a second answer is ignored. Returns whether this call answered.
    bool complete(T value) {
        if (state_->value) return false;
        state_->value = std::move(value);
        auto waiters = std::exchange(state_->waiters, {});
        for (auto& w : waiters)
            AsyncResult<T>::post(w.context.data(), std::move(w.work), *state_->value);
        return true;
    }

  private:
    std::shared_ptr<typename AsyncResult<T>::State> state_;
};

} // namespace cv

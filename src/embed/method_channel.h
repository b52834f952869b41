#pragma once
// Named method channels between the runner and the application library. Messages are bytes in
// the standard method encoding; a BinaryMessenger carries them. A channel end sends calls and
// gets their results asynchronously, and answers the calls it receives through its handler.

#include "embed/standard_method_codec.h"
#include "platform/async_result.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace cv {

// Carries encoded messages by channel name. A reply of none means nobody handles the channel.
class BinaryMessenger {
  public:
    using Reply = std::function<void(std::optional<QByteArray>)>;
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    virtual ~BinaryMessenger() = default;
    // Sends a message; `reply` runs once, later on the event loop.
    virtual void send(const QString& channel, const QByteArray& message, Reply reply) = 0;
    // Installs the handler of a channel, replacing an earlier one; an empty handler removes it.
    virtual void setHandler(const QString& channel, Handler handler) = 0;
};

class MethodChannel {
  public:
    // Answers one received call; calls after the first are ignored.
    using Answer = std::function<void(MethodResult)>;
    using CallHandler = std::function<void(const MethodCall& call, Answer answer)>;

    MethodChannel(QString name, BinaryMessenger& messenger) : name_(std::move(name)), messenger_(messenger) {}

    const QString& name() const { return name_; }

    // Calls a method on the other end. Arguments the encoding cannot carry and replies that cannot
    // be decoded complete with an error result; no handler there gives notImplemented.
    AsyncResult<MethodResult> invokeMethod(const QString& method, const QVariant& arguments = {}) const;

    // Installs the handler of received calls, replacing an earlier one (empty: none). A message that
    // is not a method call is answered with an error and never reaches the handler.
    void setMethodCallHandler(CallHandler handler);

  private:
    QString name_;
    BinaryMessenger& messenger_;
};

} // namespace cv

/*
 * Each send becomes a queued call on the context object both endpoints share; when it runs, it
 * looks up the peer's handler for the channel and calls it. The answer is queued on the same
 * object, so a reply callback never runs inside send(). Both endpoints must be connected before
 * the first send, because the peer pointer is followed unchecked.
 */
#include "embed/local_messenger.h"

#include <QMetaObject>
#include <QPointer>

namespace cv {

class LocalMessengerPair::Endpoint final : public BinaryMessenger {
  public:
    explicit Endpoint(QObject* context) : context_(context) {}
    void connectTo(Endpoint* peer) { peer_ = peer; }

    void send(const QString& channel, const QByteArray& message, Reply reply) override {
        Endpoint* peer = peer_;
        QPointer<QObject> context = context_;
        later([this, peer, context, channel, message, reply] {
            // The lookup happens at delivery, so a handler installed after send() but before this
            // runs still gets the message. The copy keeps the handler alive while it runs, even if
            // it replaces or removes itself.
            const Handler handler = peer->handlers_.value(channel);
            if (!handler) {
                later([reply] { reply(std::nullopt); });
                return;
            }
            // A handler may answer long after the pair is gone: the answer is then dropped.
            handler(message, [context, reply](std::optional<QByteArray> answer) {
                if (!context) return;
                QMetaObject::invokeMethod(
                    context, [reply, answer] { reply(answer); }, Qt::QueuedConnection);
            });
        });
    }

    void setHandler(const QString& channel, Handler handler) override {
        if (handler) {
            handlers_.insert(channel, std::move(handler));
        } else {
            handlers_.remove(channel);
        }
    }

  private:
    // Qt discards calls still queued for a destroyed context, so the raw endpoint pointers they
    // captured are not used once the pair is gone.
    void later(std::function<void()> work) {
        QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
    }

    QObject* context_;
    Endpoint* peer_ = nullptr;
    QHash<QString, Handler> handlers_;
};

LocalMessengerPair::LocalMessengerPair()
    : context_(std::make_unique<QObject>()), first_(std::make_unique<Endpoint>(context_.get())),
      second_(std::make_unique<Endpoint>(context_.get())) {
    first_->connectTo(second_.get());
    second_->connectTo(first_.get());
}

LocalMessengerPair::~LocalMessengerPair() = default;

BinaryMessenger& LocalMessengerPair::first() {
    return *first_;
}
BinaryMessenger& LocalMessengerPair::second() {
    return *second_;
}

} // namespace cv

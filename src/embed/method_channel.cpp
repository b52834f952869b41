/*
 * Maps calls and results onto messenger messages. An outgoing call is encoded and sent under the
 * channel name, and its reply completes the AsyncResult returned to the caller. On the receiving
 * end a wrapper around the installed handler decodes the call, runs the handler and encodes its
 * answer. Every outcome except notImplemented travels as an envelope; that one is a reply without
 * bytes.
 */
#include "embed/method_channel.h"

#include <memory>

namespace cv {

namespace {

// Both ends use these codes, so the code alone does not tell a caller whether its call or the
// reply to it was malformed.
const QString kMalformedCode = QStringLiteral("malformed-message");
const QString kEncodingCode = QStringLiteral("unencodable-value");

} // namespace

AsyncResult<MethodResult> MethodChannel::invokeMethod(const QString& method,
                                                      const QVariant& arguments) const {
    AsyncCompleter<MethodResult> completer;
    const auto message = StandardMethodCodec::encodeMethodCall({method, arguments});
    if (!message) {
        // Nothing is sent here, so the result is already complete when the caller receives it.
        completer.complete(
            MethodResult::failure({kEncodingCode, QStringLiteral("arguments cannot be encoded"), {}}));
        return completer.result();
    }
    messenger_.send(name_, *message, [completer](std::optional<QByteArray> reply) mutable {
        if (!reply) {
            completer.complete(MethodResult::notImplemented());
            return;
        }
        auto decoded = StandardMethodCodec::decodeEnvelope(*reply);
        if (auto* error = std::get_if<QString>(&decoded)) {
            completer.complete(MethodResult::failure({kMalformedCode, *error, {}}));
        } else {
            completer.complete(std::get<MethodResult>(std::move(decoded)));
        }
    });
    return completer.result();
}

void MethodChannel::setMethodCallHandler(CallHandler handler) {
    if (!handler) {
        messenger_.setHandler(name_, {});
        return;
    }
    // The wrapper owns the handler and captures nothing of this channel object, so it stays
    // installed in the messenger after the channel is destroyed, until it is replaced or removed.
    messenger_.setHandler(
        name_, [handler = std::move(handler)](const QByteArray& message, BinaryMessenger::Reply reply) {
            auto decoded = StandardMethodCodec::decodeMethodCall(message);
            if (auto* error = std::get_if<QString>(&decoded)) {
                reply(StandardMethodCodec::encodeError({kMalformedCode, *error, {}}));
                return;
            }
            // Answer is a copyable std::function; the flag is shared so that all copies together
            // reply once.
            auto answered = std::make_shared<bool>(false);
            handler(std::get<MethodCall>(decoded), [reply, answered](MethodResult result) {
                if (std::exchange(*answered, true)) return;
                switch (result.kind()) {
                case MethodResult::Kind::notImplemented:
                    reply(std::nullopt);
                    break;
                case MethodResult::Kind::error:
                    reply(StandardMethodCodec::encodeError(result.error()));
                    break;
                case MethodResult::Kind::success:
                    if (auto bytes = StandardMethodCodec::encodeSuccess(result.value())) {
                        reply(*bytes);
                    } else {
                        // A success value can still be unencodable, a double for example. Sending
                        // an error envelope instead means the caller's result completes.
                        reply(StandardMethodCodec::encodeError(
                            {kEncodingCode, QStringLiteral("the answer cannot be encoded"), {}}));
                    }
                    break;
                }
            });
        });
}

} // namespace cv

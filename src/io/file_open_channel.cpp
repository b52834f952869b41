/*
 * Takes in song paths from the runner in two ways: pushed, as "openFile" calls that reach a
 * callback, and pulled, by asking for a parked path. Both share one channel and let through only a
 * non-empty string. The pull turns every other outcome into an empty optional, so its caller has
 * no error case to handle.
 */
#include "io/file_open_channel.h"

#include <QDebug>

namespace cv {

void CvFileOpenChannel::onOpenFile(std::function<void(const QString& path)> callback) {
    // The callback is moved into the handler and so lives as long as the handler does.
    channel_.setMethodCallHandler(
        [callback = std::move(callback)](const MethodCall& call, MethodChannel::Answer answer) {
            if (call.method == QLatin1String("openFile") && call.arguments.typeId() == QMetaType::QString) {
                const QString path = call.arguments.toString();
                // An empty std::function would throw when called, hence the second test. The
                // callback runs before the answer is sent.
                if (!path.isEmpty() && callback) callback(path);
            }
            answer(MethodResult::success());
        });
}

AsyncResult<std::optional<QString>> CvFileOpenChannel::takePendingOpen() const {
    AsyncCompleter<std::optional<QString>> completer;
    channel_.invokeMethod(QStringLiteral("takePendingOpen"))
        .then([completer](const MethodResult& result) mutable {
            switch (result.kind()) {
            case MethodResult::Kind::notImplemented:
                completer.complete(std::nullopt);
                return;
            case MethodResult::Kind::error:
                qWarning().noquote() << "[FileOpen] takePendingOpen-Fehler:" << result.error().code
                                     << result.error().message;
                completer.complete(std::nullopt);
                return;
            case MethodResult::Kind::success:
                break;
            }
            const QVariant& value = result.value();
            if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
                completer.complete(value.toString());
                return;
            }
            // An invalid value means that nothing was parked and stays silent; a valid one that is
            // no usable path is logged.
            if (value.isValid()) qWarning().noquote() << "[FileOpen] takePendingOpen: keine Pfadangabe";
            completer.complete(std::nullopt);
        });
    return completer.result();
}

} // namespace cv

/*
 * Splits song-file paths between two routes by libraryReady_. Until the library calls
 * takePendingOpen, a path waits in parked_ and goes out as that call's answer; afterwards
 * handleOpen sends it as an openFile call.
 */
#include "runner/file_open_bridge.h"

#include <QFileInfo>
#include <QPointer>

namespace cv {

void CvFileOpenBridge::attach(BinaryMessenger& messenger) {
    channel_.emplace(kChannelName, messenger);
    // The handler can run after the bridge is gone; the guarded pointer is then null and the call
    // still gets an answer.
    QPointer<CvFileOpenBridge> self(this);
    channel_->setMethodCallHandler([self](const MethodCall& call, MethodChannel::Answer answer) {
        if (!self) {
            answer(MethodResult::success());
            return;
        }
        if (call.method != QLatin1String("takePendingOpen")) {
            answer(MethodResult::notImplemented());
            return;
        }
        self->libraryReady_ = true;
        // The exchange empties parked_, so a repeated call answers null instead of the same file.
        const std::optional<QString> path = std::exchange(self->parked_, std::nullopt);
        answer(MethodResult::success(path ? QVariant(*path) : QVariant()));
    });
}

bool CvFileOpenBridge::handleOpen(const QList<QUrl>& urls) {
    std::optional<QString> first;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // "Song.CVT" matches as "cvt"; "song.cvt.bak" has the suffix "bak" and is passed over.
        if (kOwnExtensions.contains(QFileInfo(path).suffix().toLower())) {
            first = path;
            break;
        }
    }
    if (!first) return false;
    if (libraryReady_ && channel_) {
        channel_->invokeMethod(QStringLiteral("openFile"), *first);
    } else {
        parked_ = first;
    }
    return true;
}

QList<QUrl> launchDocuments(const QStringList& arguments) {
    QList<QUrl> urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Arguments with a leading dash count as options, so a file named "-a.cvt" must be given
        // as "./-a.cvt".
        if (arg.isEmpty() || arg.startsWith(QLatin1Char('-'))) continue;
        urls.append(QUrl::fromLocalFile(QFileInfo(arg).absoluteFilePath()));
    }
    return urls;
}

} // namespace cv

#pragma once
// The library's end of the "cv/fileopen" channel, over which the runner hands over the song files
// the desktop asked it to open: one parked before the library was ready, the later ones at once.

#include "embed/method_channel.h"
#include "platform/async_result.h"

#include <QString>
#include <functional>
#include <optional>

namespace cv {

class CvFileOpenChannel {
  public:
    static inline const QString kName = QStringLiteral("cv/fileopen");

    explicit CvFileOpenChannel(BinaryMessenger& messenger) : channel_(kName, messenger) {}

    // Installs the handler of "openFile", replacing an earlier one: a non-empty text argument is
    // handed to `callback` within the call; any other call is ignored. Every call gets an empty
    // success answer.
    void onOpenFile(std::function<void(const QString& path)> callback);

    // Asks the runner once for the path it parked; none when there is none, when the runner has no
    // handler, or on an error answer (logged with "[FileOpen] ").
    AsyncResult<std::optional<QString>> takePendingOpen() const;

  private:
    MethodChannel channel_;
};

} // namespace cv

#include "platform/desktop/desktop_system_viewer.h"

#include <QDesktopServices>
#include <QUrl>

namespace cv {

void DesktopSystemViewer::openWithSystem(const QString& path) {
    // The result is ignored: a missing viewer must not disturb the export that asked.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace cv

/*
 * Turns a file-open event into a one-element URL list for the bridge and leaves other events to
 * QApplication.
 */
#include "runner/runner_application.h"

#include "runner/file_open_bridge.h"

#include <QFileOpenEvent>

namespace cv {

RunnerApplication::RunnerApplication(int& argc, char** argv, CvFileOpenBridge& bridge)
    : QApplication(argc, argv), bridge_(bridge) {
    setQuitOnLastWindowClosed(true);
}

bool RunnerApplication::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen) return handleFileOpenEvent(*event, bridge_);
    return QApplication::event(event);
}

bool handleFileOpenEvent(const QEvent& event, CvFileOpenBridge& bridge) {
    if (event.type() != QEvent::FileOpen) return false;
    const auto& open = static_cast<const QFileOpenEvent&>(event);
    // An event without a valid URL falls back to its file path, made a file URL because the bridge
    // skips non-local ones.
    const QUrl url = open.url().isValid() ? open.url() : QUrl::fromLocalFile(open.file());
    return bridge.handleOpen({url});
}

} // namespace cv

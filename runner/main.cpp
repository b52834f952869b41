// corvantis-pro: owns the process and the main window, and runs the application library in it.

#include "runner/app_library.h"
#include "runner/file_open_bridge.h"
#include "runner/frame_report.h"
#include "runner/main_host_window.h"
#include "runner/runner_application.h"
#include "runner/termination_requests.h"

#include <QSettings>

int main(int argc, char** argv) {
    // The bridge exists before any window, so the documents of the launch are parked for the library.
    cv::CvFileOpenBridge bridge;
    cv::RunnerApplication app(argc, argv, bridge);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvantis Pro"));
    bridge.handleOpen(cv::launchDocuments(QCoreApplication::arguments()));

    QSettings frames;
    const QString library = cv::appLibraryPath();
    cv::MainHostWindow window(
        [library](const cv::AppHost& host) { return cv::startAppLibrary(library, host); }, bridge, frames);
    window.setWindowTitle(QStringLiteral("Corvantis Pro"));
    cv::installFrameReportWhenAsked(&window);
    // SIGTERM (a desktop logging out, which sends SIGKILL soon after) has the library back up the
    // unsaved work at once, then closes the window as its close button does: the library asks about
    // that work first.
    cv::TerminationRequests termination;
    QObject::connect(&termination, &cv::TerminationRequests::requested, &window,
                     [&window] { window.closeForTermination(); });
    window.show();
    return app.exec();
}

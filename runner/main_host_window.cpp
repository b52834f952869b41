#include "runner/main_host_window.h"

#include "runner/file_open_bridge.h"
#include "runner/runner_plugins.h"
#include "runner/window_frame_fit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>

namespace cv {

MainHostWindow::MainHostWindow(AppStarter starter, CvFileOpenBridge& bridge, QSettings& frames,
                               QWidget* parent)
    : QMainWindow(parent), frames_(frames) {
    // After this step, the library starts as soon as the event loop runs.
    startLibrary(starter);

    setMinimumSize(kMinimumSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        const QPoint mid(visible.x() + visible.width() / 2, visible.y() + visible.height() / 2);
        setGeometry(QRect(mid - QPoint(kFirstSize.width() / 2, kFirstSize.height() / 2), kFirstSize));
    } else {
        resize(kFirstSize);
    }
    // A frame kept from an earlier run wins, kept inside the screen it lies on now; from now on every
    // move and resize is kept.
    const QByteArray kept = frames_.value(kFrameName).toByteArray();
    if (!kept.isEmpty() && restoreGeometry(kept)) {
        const QScreen* screen = QGuiApplication::screenAt(geometry().center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) setGeometry(fitFrameInto(geometry(), screen->availableGeometry(), minimumSize()));
    }
    autosaveFrame_ = true;

    pluginServices_ = registerGeneratedPlugins(registry_);
    closeChannel_.emplace(QStringLiteral("qx/window"), engine_.first());
    bridge.attach(engine_.first());
}

MainHostWindow::~MainHostWindow() {
    // The library's views go first: they still talk to the channels and plug-ins below.
    delete takeCentralWidget();
}

void MainHostWindow::startLibrary(const AppStarter& starter) {
    QPointer<MainHostWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, starter] {
            if (!self || !starter) return;
            const AppHost host{kAppHostVersion, self.data(), &self->engine_.second(), &self->registry_};
            if (QWidget* root = starter(host)) self->setCentralWidget(root);
        },
        Qt::QueuedConnection);
}

void MainHostWindow::closeEvent(QCloseEvent* event) {
    if (forceClose_ || !closeChannel_) {
        event->accept();
        return;
    }
    // The window stays while the library decides; only a plain true closes it.
    event->ignore();
    QPointer<MainHostWindow> self(this);
    closeChannel_->invokeMethod(QStringLiteral("confirmClose")).then(this, [self](const MethodResult& r) {
        if (!self) return;
        if (r.isSuccess() && r.value().typeId() == QMetaType::Bool && r.value().toBool()) {
            self->forceClose_ = true;
            self->close();
        }
    });
}

void MainHostWindow::closeForTermination() {
    if (forceClose_ || !closeChannel_) {
        close();
        return;
    }
    QPointer<MainHostWindow> self(this);
    closeChannel_->invokeMethod(QStringLiteral("writeBackups")).then(this, [self](const MethodResult&) {
        if (self) self->close();
    });
}

void MainHostWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    saveFrame();
}

void MainHostWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    saveFrame();
}

void MainHostWindow::saveFrame() {
    if (autosaveFrame_ && isVisible()) frames_.setValue(kFrameName, saveGeometry());
}

} // namespace cv

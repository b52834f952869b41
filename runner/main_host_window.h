#pragma once
// The one main window of the program. It hosts the application library's root view, registers the
// platform plug-ins, opens "qx/window" and "cv/fileopen", keeps its frame between runs and closes
// only once the library agreed.

#include "embed/app_entry.h"
#include "embed/local_messenger.h"
#include "embed/method_channel.h"
#include "embed/plugin_registry.h"

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace cv {

class CvFileOpenBridge;
struct RunnerPlugins;

class MainHostWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr QSize kMinimumSize{980, 640};
    static constexpr QSize kFirstSize{1280, 820};
    // The key under which the frame is kept in the settings.
    static inline const QString kFrameName = QStringLiteral("MainWindow");

    // Starts the application library with the host; answers its root view or null.
    using AppStarter = std::function<QWidget*(const AppHost& host)>;

    // Sets the window up; the library is started from the event loop, once plug-ins and channels
    // exist. `frames` keeps the frame and must outlive the window.
    MainHostWindow(AppStarter starter, CvFileOpenBridge& bridge, QSettings& frames,
                   QWidget* parent = nullptr);
    ~MainHostWindow() override;

    bool forceClose() const { return forceClose_; }
    // The program is told to end (SIGTERM, as a desktop logging out sends): the library writes the
    // crash backups of unsaved work first ("writeBackups"), then the window is closed as by its
    // close button, so the library still asks about that work. A library that does not know the
    // call answers without writing, and the close goes on all the same.
    void closeForTermination();
    const PluginRegistry& plugins() const { return registry_; }
    // The library's end of the channels (for tests standing in for the library).
    BinaryMessenger& libraryMessenger() { return engine_.second(); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void startLibrary(const AppStarter& starter);
    void saveFrame();

    LocalMessengerPair engine_;
    PluginRegistry registry_;
    std::unique_ptr<RunnerPlugins> pluginServices_;
    std::optional<MethodChannel> closeChannel_;
    bool forceClose_ = false;
    QSettings& frames_;
    bool autosaveFrame_ = false;
};

} // namespace cv

#pragma once
// The one C entry of the application library and what the runner hands it. The runner loads the
// library at run time, resolves kAppEntrySymbol and calls it once, after its main window, plug-ins
// and channels exist. The library builds its root view into the given window and returns it; the
// window owns it from then on. Null means the library could not start.

class QWidget;

namespace cv {

class BinaryMessenger;
class PluginRegistry;

inline constexpr int kAppHostVersion = 1;

struct AppHost {
    int version = kAppHostVersion;
    QWidget* window = nullptr;               // the main window the root view goes into
    BinaryMessenger* messenger = nullptr;    // the library's end of the channels
    const PluginRegistry* plugins = nullptr; // the runner's platform plug-ins
};

inline constexpr const char* kAppEntrySymbol = "cv_app_main";
using AppEntry = QWidget* (*)(const AppHost* host);

} // namespace cv

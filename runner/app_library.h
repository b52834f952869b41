#pragma once
// Loads the application library from the program's folder and starts it through its one C entry.

#include "embed/app_entry.h"

#include <QString>

namespace cv {

// The library's file next to the program.
QString appLibraryPath();

// Loads the library (kept loaded for the rest of the run) and calls its entry; null, with the
// reason logged as "[Runner] …", when it cannot be loaded or has no entry.
QWidget* startAppLibrary(const QString& path, const AppHost& host);

} // namespace cv

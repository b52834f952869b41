#include "runner/app_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace cv {

QString appLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
}

QWidget* startAppLibrary(const QString& path, const AppHost& host) {
    // Never unloaded (QLibrary's destructor keeps it): the library's views live until the window
    // is gone, after main returned.
    static QLibrary library;
    library.setFileName(path);
    if (!library.load()) {
        qWarning().noquote() << "[Runner] cannot load" << path << ":" << library.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntry>(library.resolve(kAppEntrySymbol));
    if (!entry) {
        qWarning().noquote() << "[Runner] no entry in" << path << ":" << library.errorString();
        return nullptr;
    }
    return entry(&host);
}

} // namespace cv

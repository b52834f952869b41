/*
 * Turns paths into bookmarks and bookmarks back into accessible paths through a service held by
 * reference, which must outlive this object. The service answers with either a result or an error,
 * and an error is logged and becomes none. Starting access takes two steps, resolving the bookmark
 * and then starting on the resolved path; that path is what stop needs later.
 */
#include "platform/secure_bookmarks.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace cv {

std::optional<QString> CvSecureBookmarks::create(const QString& path) const {
    // Made absolute first, so that the bookmark does not depend on the working directory; the log
    // shows the path as given.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto made = service_.create(absolute, QFileInfo(absolute).isDir());
    if (auto* error = std::get_if<PlatformError>(&made)) {
        qWarning().noquote()
            << QStringLiteral("[SecureBookmarks] create-Fehler (%1): %2").arg(path, error->text);
        return std::nullopt;
    }
    return std::get<0>(made);
}

std::optional<QString> CvSecureBookmarks::start(const QString& bookmark, const QString& errorPrefix) const {
    auto resolved = service_.resolve(bookmark);
    if (auto* error = std::get_if<PlatformError>(&resolved)) {
        qWarning().noquote() << errorPrefix + error->text;
        return std::nullopt;
    }
    const QString path = std::get<0>(resolved);
    auto started = service_.startAccessing(path);
    if (auto* error = std::get_if<PlatformError>(&started)) {
        qWarning().noquote() << errorPrefix + error->text;
        return std::nullopt;
    }
    // The service can also decline without an error, which gives none without a log line.
    if (!std::get<0>(started)) return std::nullopt;
    return path;
}

std::optional<QString> CvSecureBookmarks::startAccess(const QString& bookmark) const {
    return start(bookmark, QStringLiteral("[SecureBookmarks] resolve/start-Fehler: "));
}

std::optional<QString> CvSecureBookmarks::startAccessDir(const QString& bookmark) const {
    return start(bookmark, QStringLiteral("[SecureBookmarks] resolve/start-Fehler (Ordner): "));
}

void CvSecureBookmarks::stop(const QString& path) const {
    if (const auto error = service_.stopAccessing(path)) {
        qWarning().noquote() << QStringLiteral("[SecureBookmarks] stop-Fehler: ") + error->text;
    }
}

} // namespace cv

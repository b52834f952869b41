/*
 * Turns an absolute path into a text token and back with no stored table: the token carries the
 * whole path, so another instance can resolve it too. Both directions look at the disk, so a token
 * made for an existing file can still fail later. Access counts are kept per path, apart from the
 * tokens, and starting and stopping share them.
 */
#include "platform/bookmark_service.h"

#include <QDir>
#include <QFileInfo>

namespace cv {

namespace {

const QString kPrefix = QStringLiteral("cvbm1:");
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

PlatformResult<QString> PathBookmarkService::create(const QString& absolutePath, bool isDirectory) {
    if (!QDir::isAbsolutePath(absolutePath)) return PlatformError{QStringLiteral("not an absolute path")};
    const QFileInfo info(absolutePath);
    if (!info.exists()) return PlatformError{QStringLiteral("no such file or folder")};
    if (info.isDir() != isDirectory)
        return PlatformError{
            QStringLiteral("not a %1").arg(isDirectory ? QLatin1String("folder") : QLatin1String("file"))};
    return kPrefix + QString::fromLatin1(absolutePath.toUtf8().toBase64(kBase64));
}

PlatformResult<QString> PathBookmarkService::resolve(const QString& bookmark) {
    if (!bookmark.startsWith(kPrefix)) return PlatformError{QStringLiteral("not a bookmark")};
    // The prefix goes first because its colon is outside the base64url alphabet, and decoding here
    // fails on a foreign character instead of skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(bookmark.mid(kPrefix.size()).toLatin1(),
                                                        kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return PlatformError{QStringLiteral("not a bookmark")};
    const QString path = QString::fromUtf8(*decoded);
    if (!QDir::isAbsolutePath(path)) return PlatformError{QStringLiteral("not a bookmark")};
    if (!QFileInfo::exists(path))
        return PlatformError{QStringLiteral("the bookmarked file or folder is gone: %1").arg(path)};
    return path;
}

PlatformResult<bool> PathBookmarkService::startAccessing(const QString& absolutePath) {
    ++access_[absolutePath];
    return true;
}

std::optional<PlatformError> PathBookmarkService::stopAccessing(const QString& absolutePath) {
    auto it = access_.find(absolutePath);
    if (it == access_.end())
        return PlatformError{QStringLiteral("no access was started for %1").arg(absolutePath)};
    // Erasing at zero keeps only positive counts in the hash, so a surplus stop finds no entry:
    // after two starts the third stop gets the error.
    if (--*it == 0) access_.erase(it);
    return std::nullopt;
}

int PathBookmarkService::openAccessCount() const {
    int open = 0;
    for (int n : access_)
        open += n;
    return open;
}

} // namespace cv

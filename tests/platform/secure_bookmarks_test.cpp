/*
 * Runs the bookmark wrapper on a path-based service. Creating a bookmark gives an opaque string,
 * starting access turns it back into a path, and stopping takes that path rather than the
 * bookmark. The service's count of open accesses shows whether starts and stops balance, also
 * after failures and exceptions.
 */
#include "platform/secure_bookmarks.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace cv;
using namespace Qt::StringLiterals;
using cv::test::WarningCapture;

namespace {

// Creates an empty file, since a bookmark can only be made for something that exists.
QString touch(const QString& path) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

TEST(CvSecureBookmarks, FilesAndFoldersResolveWithAccessStartedAndStopped) {
    QTemporaryDir dir;
    PathBookmarkService service;
    CvSecureBookmarks bookmarks(service);
    const QString file = touch(dir.filePath(u"Lied ä.cvt"_s));

    const auto fileBookmark = bookmarks.create(file);
    const auto folderBookmark = bookmarks.create(dir.path());
    ASSERT_TRUE(fileBookmark && folderBookmark);
    EXPECT_NE(*fileBookmark, file) << "opaque, not the path itself";

    EXPECT_EQ(bookmarks.startAccess(*fileBookmark), file);
    EXPECT_EQ(bookmarks.startAccessDir(*folderBookmark), dir.path());
    EXPECT_EQ(service.openAccessCount(), 2);
    bookmarks.stop(file);
    bookmarks.stop(dir.path());
    EXPECT_EQ(service.openAccessCount(), 0);
    // A folder is bookmarked as a folder: the service refuses it as a file.
    EXPECT_TRUE(std::holds_alternative<PlatformError>(service.create(dir.path(), false)));
}

TEST(CvSecureBookmarks, FailuresAreLoggedAndGiveNone) {
    QTemporaryDir dir;
    PathBookmarkService service;
    CvSecureBookmarks bookmarks(service);
    const QString file = touch(dir.filePath(u"gone.cvt"_s));
    const auto bookmark = bookmarks.create(file);
    ASSERT_TRUE(bookmark);
    // Removed only after the bookmark was made, so the bookmark is well formed and fails because
    // its target is gone.
    QFile::remove(file);

    WarningCapture log;
    EXPECT_EQ(bookmarks.startAccess(*bookmark), std::nullopt);
    EXPECT_EQ(bookmarks.startAccessDir(u"garbage"_s), std::nullopt);
    EXPECT_EQ(bookmarks.create(dir.filePath(u"missing.cvt"_s)), std::nullopt);
    bookmarks.stop(u"/never/started"_s);
    // The warnings are read by position, one for each of the four calls above in their order, so
    // the count must hold first.
    ASSERT_EQ(log.warnings().size(), 4);
    EXPECT_TRUE(log.warnings()[0].startsWith(u"[SecureBookmarks] resolve/start-Fehler: "_s));
    EXPECT_TRUE(log.warnings()[1].startsWith(u"[SecureBookmarks] resolve/start-Fehler (Ordner): "_s));
    EXPECT_TRUE(log.warnings()[2].startsWith(
        u"[SecureBookmarks] create-Fehler (%1): "_s.arg(dir.filePath(u"missing.cvt"_s))));
    EXPECT_TRUE(log.warnings()[3].startsWith(u"[SecureBookmarks] stop-Fehler: "_s));
    // Failed starts leave no access open, and a stop without a start does not push the count below
    // zero.
    EXPECT_EQ(service.openAccessCount(), 0);
}

TEST(CvSecureBookmarks, AccessIsStoppedAfterTheWorkAlsoWhenItFails) {
    QTemporaryDir dir;
    PathBookmarkService service;
    CvSecureBookmarks bookmarks(service);
    const auto folder = bookmarks.create(dir.path());
    // The exception has to reach the caller, with the access open during the work and closed
    // afterwards. The lambda names its return type because a body that only throws would deduce
    // void.
    EXPECT_THROW(withBookmarkAccess(bookmarks, folder, true,
                                    [&](const std::optional<QString>& accessed) -> int {
                                        EXPECT_EQ(accessed, dir.path());
                                        EXPECT_EQ(service.openAccessCount(), 1);
                                        throw std::runtime_error("disk gone");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(service.openAccessCount(), 0);
    // Without a bookmark the work still runs, is handed no path, and its result is passed back.
    EXPECT_EQ(withBookmarkAccess(bookmarks, std::nullopt, true,
                                 [](const std::optional<QString>& accessed) { return accessed.has_value(); }),
              false);
}

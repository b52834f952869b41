#pragma once
// The one wrapper of the bookmark service that user files are reached through. Failures are logged
// with "[SecureBookmarks] " and give none. A caller that got a path from startAccess or
// startAccessDir calls stop with it once its file operation has ended, also after a failure.

#include "platform/bookmark_service.h"

#include <QString>
#include <optional>

namespace cv {

class CvSecureBookmarks {
  public:
    explicit CvSecureBookmarks(BookmarkService& service) : service_(service) {}

    // A folder bookmark when a folder exists at the path, else a file bookmark.
    std::optional<QString> create(const QString& path) const;
    // The file the bookmark stands for, with access started; none when not granted.
    std::optional<QString> startAccess(const QString& bookmark) const;
    // The same for a folder.
    std::optional<QString> startAccessDir(const QString& bookmark) const;
    void stop(const QString& path) const;

  private:
    std::optional<QString> start(const QString& bookmark, const QString& errorPrefix) const;
    BookmarkService& service_;
};

// Runs `work` with access to the bookmark's file or folder when one resolves (stopping it afterwards,
// also when `work` throws); `work` gets the accessed path or none.
template <typename Work>
auto withBookmarkAccess(const CvSecureBookmarks& bookmarks, const std::optional<QString>& bookmark,
                        bool folder, Work&& work) {
    std::optional<QString> accessed;
    if (bookmark) accessed = folder ? bookmarks.startAccessDir(*bookmark) : bookmarks.startAccess(*bookmark);
    struct Stop {
        const CvSecureBookmarks& bookmarks;
        const std::optional<QString>& accessed;
        ~Stop() {
            if (accessed) bookmarks.stop(*accessed);
        }
    } stop{bookmarks, accessed};
    return work(accessed);
}

} // namespace cv

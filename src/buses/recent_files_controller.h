#pragma once
// The recently opened or saved song files, newest first (at most 15), each with the bookmark it is
// reached through. Kept in the preferences under "cv.recentFiles" (the paths) and
// "cv.recentBookmarks" (one compact JSON object from path to bookmark, in the order the paths first
// got one). A path without a bookmark is not kept when loading.

#include "buses/request_bus.h"
#include "platform/preference_store.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace cv {

class RecentFilesController : public RequestBus {
  public:
    static constexpr int kMaxEntries = 15;
    static inline const QString kPathsKey = QStringLiteral("cv.recentFiles");
    static inline const QString kBookmarksKey = QStringLiteral("cv.recentBookmarks");

    // Loads the stored list at once; the first notification follows on the event loop, so that
    // listeners connected right after construction hear it.
    explicit RecentFilesController(PreferenceStore& store, QObject* parent = nullptr);

    const QStringList& paths() const { return paths_; }
    std::optional<QString> bookmarkFor(const QString& path) const;
    // Path to bookmark, in the order the paths first got one.
    const QList<std::pair<QString, QString>>& bookmarks() const { return bookmarks_; }

    // Puts the path first; stores a given bookmark, else keeps an older one. Writes and notifies only
    // when something changed.
    void add(const QString& path, const std::optional<QString>& bookmark);
    // Takes the path and its bookmark out; nothing when neither is there.
    void remove(const QString& path);

  private:
    void load();
    void store();

    PreferenceStore& store_;
    QStringList paths_;
    QList<std::pair<QString, QString>> bookmarks_;
};

} // namespace cv

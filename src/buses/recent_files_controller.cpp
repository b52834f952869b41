/*
 * Keeps a path list and a path-to-bookmark list in step in memory and mirrors both to the
 * preference store. Stored values are read only during construction; from then on the in-memory
 * lists lead. A change is worked out, then announced, then written, so listeners already see the
 * new lists while the store still holds the old ones. Unusable stored data ends as an empty list,
 * not as an error.
 */
#include "buses/recent_files_controller.h"

#include <QMetaObject>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace cv {

namespace {

using Json = nlohmann::ordered_json;

// A list of texts as the backend keeps it; anything else is no list.
QStringList textList(const QVariant& value) {
    QStringList list;
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    // A lone text becomes a list of one, even when that text is empty.
    if (value.typeId() == QMetaType::QString) return {value.toString()}; // one entry in a text-only backend
    if (value.typeId() != QMetaType::QVariantList) return list;
    for (const QVariant& item : value.toList()) {
        // One item that is not text voids the whole list instead of being skipped.
        if (item.typeId() != QMetaType::QString) return {};
        list.append(item.toString());
    }
    return list;
}

QList<std::pair<QString, QString>> decodeBookmarks(const QString& text) {
    QList<std::pair<QString, QString>> bookmarks;
    // With exceptions off, malformed text parses to a discarded value, which is no object, so the
    // check below covers it too.
    const Json json = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return {};
    // The ordered JSON type yields the keys in their written order; the default type would sort
    // them and lose the order in which paths got their bookmarks.
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) return {};
        bookmarks.append({QString::fromStdString(key), QString::fromStdString(value.get<std::string>())});
    }
    return bookmarks;
}

} // namespace

RecentFilesController::RecentFilesController(PreferenceStore& store, QObject* parent)
    : RequestBus(parent), store_(store) {
    load();
    QMetaObject::invokeMethod(this, &RequestBus::changed, Qt::QueuedConnection);
}

// The cut to kMaxEntries comes before the filtering: of 20 stored paths the first 15 are looked
// at, and if 3 of those lack a bookmark, 12 remain and none of the last 5 moves up.
void RecentFilesController::load() {
    // After these steps every listed path has a bookmark and every bookmark a listed path.
    const QStringList stored = textList(store_.rawValue(kPathsKey)).mid(0, kMaxEntries);
    const QString encoded = store_.stringValue(kBookmarksKey).value_or(QString());
    const auto bookmarks =
        encoded.isEmpty() ? QList<std::pair<QString, QString>>{} : decodeBookmarks(encoded);
    auto hasBookmark = [&](const QString& path) {
        return std::ranges::any_of(bookmarks, [&](const auto& b) { return b.first == path; });
    };
    for (const QString& path : stored) {
        // The first occurrence of a repeated path decides its place.
        if (hasBookmark(path) && !paths_.contains(path)) paths_.append(path);
    }
    for (const auto& b : bookmarks) {
        if (paths_.contains(b.first)) bookmarks_.append(b);
    }
}

std::optional<QString> RecentFilesController::bookmarkFor(const QString& path) const {
    for (const auto& [p, bookmark] : bookmarks_) {
        if (p == path) return bookmark;
    }
    return std::nullopt;
}

void RecentFilesController::add(const QString& path, const std::optional<QString>& bookmark) {
    QStringList paths = paths_;
    paths.removeAll(path);
    paths.prepend(path);
    if (paths.size() > kMaxEntries) paths.resize(kMaxEntries);

    QList<std::pair<QString, QString>> bookmarks = bookmarks_;
    if (bookmark) {
        auto it = std::ranges::find_if(bookmarks, [&](const auto& b) { return b.first == path; });
        if (it != bookmarks.end()) {
            // Overwriting in place keeps the entry's position, so only a path without a bookmark
            // goes to the end.
            it->second = *bookmark;
        } else {
            bookmarks.append({path, *bookmark});
        }
    }
    // Must follow the cut above: when a 16th path pushes out the oldest, that one's bookmark goes
    // with it.
    bookmarks.removeIf([&](const auto& b) { return !paths.contains(b.first); });

    // Adding the path that is already first, with the same bookmark or none, ends here without a
    // signal or a write.
    if (paths == paths_ && bookmarks == bookmarks_) return;
    paths_ = std::move(paths);
    bookmarks_ = std::move(bookmarks);
    emit changed();
    store();
}

void RecentFilesController::remove(const QString& path) {
    const bool listed = paths_.contains(path);
    const bool bookmarked = bookmarkFor(path).has_value();
    if (!listed && !bookmarked) return;
    paths_.removeAll(path);
    bookmarks_.removeIf([&](const auto& b) { return b.first == path; });
    emit changed();
    store();
}

void RecentFilesController::store() {
    Json json = Json::object();
    for (const auto& [path, bookmark] : bookmarks_)
        json[path.toStdString()] = bookmark.toStdString();
    store_.setValue(kPathsKey, paths_);
    store_.setValue(kBookmarksKey, QString::fromStdString(json.dump()));
}

} // namespace cv

#pragma once
// Presets: ordinary song files in the presets folder, the one chosen in the settings (reached
// through its bookmark) or the default "Presets" folder of the user's documents. The factory preset
// ships with the application and is copied into the folder as "default.cvt" when it is needed.

#include "model/cvt_file.h"
#include "platform/file_names.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"

#include <QList>
#include <QString>
#include <optional>

namespace cv {

struct PresetInfo {
    QString name; // the file name without its song extension
    QString path;
    friend bool operator==(const PresetInfo&, const PresetInfo&) = default;
};

struct LoadedPreset {
    std::optional<CvtEditorState> editorState;
    SongPtr song;
};

class PresetStore {
  public:
    static inline const QString kFactoryPresetResource = QStringLiteral(":/presets/default.cvt");
    static inline const QString kFactoryPresetName = QStringLiteral("default.cvt");

    PresetStore(const CvSecureBookmarks& bookmarks, const StandardFolders& folders)
        : bookmarks_(bookmarks), folders_(folders) {}

    // The song files of the presets folder (not of its sub-folders), sorted by lower-case name. Any
    // failure gives an empty list and the log line "[PresetStore] Presets-Ordner nicht lesbar: ".
    QList<PresetInfo> list(const std::optional<QString>& folderPath,
                           const std::optional<QString>& bookmark) const;

    // Throws FileAccessError when the file cannot be read, SongFormatError or SongTypeError when it
    // is no song file.
    static LoadedPreset load(const QString& path);

    // Runs `action` with the presets folder, inside access through the folder bookmark when one
    // resolves (stopped afterwards, also when `action` or the folder fails; failures pass on).
    template <typename Action>
    auto withPresetsDir(const std::optional<QString>& folderPath, const std::optional<QString>& bookmark,
                        Action&& action) const {
        return withBookmarkAccess(bookmarks_, bookmark, /*folder=*/true,
                                  [&](const std::optional<QString>& accessed) {
                                      return action(presetsDir(accessed ? accessed : folderPath));
                                  });
    }

    // The given folder, or the default one when none or blank; created when missing. Throws
    // FileAccessError when it cannot be created.
    QString presetsDir(const std::optional<QString>& folderPath) const;
    // "Corvantis Projects/Presets" in the documents, or the legacy "Quexaline Projects/Presets" when
    // only that exists; not created.
    QString defaultDir() const;

    static QString werksvorgabePfad(const QString& folder);
    // Makes sure "default.cvt" exists in the folder, never replacing a file that is there; its path,
    // or none when it neither exists nor could be written.
    static std::optional<QString> werksvorgabeSichern(const QString& folder);

  private:
    const CvSecureBookmarks& bookmarks_;
    const StandardFolders& folders_;
};

} // namespace cv

/*
 * Lists the song files of a presets folder, loads one of them and puts the factory preset in place
 * where it is absent. Listing runs inside bookmark access and gets its folder from presetsDir, so
 * merely listing can create the folder on disk. Failures take two forms: presetsDir and load
 * throw, while list and werksvorgabeSichern log a warning and return an empty result.
 */
#include "settings/preset_store.h"

#include "platform/text_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace cv {

QList<PresetInfo> PresetStore::list(const std::optional<QString>& folderPath,
                                    const std::optional<QString>& bookmark) const {
    try {
        return withPresetsDir(folderPath, bookmark, [](const QString& folder) {
            QList<PresetInfo> presets;
            // Links are followed: a linked song file counts as a file.
            const QFileInfoList entries =
                QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
            for (const QFileInfo& entry : entries) {
                if (!entry.isFile() || !isSongFile(entry.filePath())) continue;
                presets.append({stripSongExt(entry.fileName()), entry.filePath()});
            }
            // The entries arrive unsorted, so this alone sets the order. "Blues" and "blues"
            // compare equal and stay in the order the directory gave them.
            std::stable_sort(presets.begin(), presets.end(), [](const PresetInfo& a, const PresetInfo& b) {
                return a.name.toLower() < b.name.toLower();
            });
            return presets;
        });
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[PresetStore] Presets-Ordner nicht lesbar: ") +
                                    QString::fromUtf8(e.what());
        return {};
    }
}

LoadedPreset PresetStore::load(const QString& path) {
    // Read once and decoded twice, so song and editor state come from the same content even if the
    // file changes meanwhile.
    const QString text = readTextFile(path);
    LoadedPreset loaded;
    loaded.song = CvtFile::decode(text);
    loaded.editorState = CvtFile::decodeEditorState(text);
    return loaded;
}

QString PresetStore::presetsDir(const std::optional<QString>& folderPath) const {
    // Trimming serves only the test for a blank path; the folder itself is used as given.
    const QString folder = folderPath && !folderPath->trimmed().isEmpty() ? *folderPath : defaultDir();
    // mkpath creates missing parents too and also succeeds for a folder that is already there.
    if (!QDir().mkpath(folder)) {
        throw FileAccessError({QStringLiteral("cannot create the presets folder"), {}, {}}, folder);
    }
    return folder;
}

QString PresetStore::defaultDir() const {
    const QString documents = folders_.documentsDir();
    const QString primary =
        pathJoin({documents, QStringLiteral("Corvantis Projects"), QStringLiteral("Presets")});
    if (QFileInfo(primary).isDir()) return primary;
    const QString legacy =
        pathJoin({documents, QStringLiteral("Quexaline Projects"), QStringLiteral("Presets")});
    if (QFileInfo(legacy).isDir()) return legacy;
    // Neither folder exists: presetsDir then creates the one with the current name, so the legacy
    // name is only ever reused.
    return primary;
}

QString PresetStore::werksvorgabePfad(const QString& folder) {
    return pathJoin({folder, kFactoryPresetName});
}

std::optional<QString> PresetStore::werksvorgabeSichern(const QString& folder) {
    const QString path = werksvorgabePfad(folder);
    if (QFileInfo::exists(path)) return path;
    QFile asset(kFactoryPresetResource);
    std::optional<FileError> error;
    if (!asset.open(QIODevice::ReadOnly)) {
        error = FileError{asset.errorString(), std::nullopt, std::nullopt};
    } else if (const QByteArray bytes = asset.readAll(); !QFileInfo::exists(path)) {
        // Not over a file that appeared meanwhile: the user's file always wins.
        error = writeFileAtomically(path, bytes);
    }
    // A file that appeared while the resource was being read leaves `error` unset, so its path is
    // returned just like that of a fresh copy.
    if (!error && QFileInfo::exists(path)) return path;
    qWarning().noquote() << QStringLiteral("[PresetStore] Werksvorgabe nicht geschrieben: ") +
                                (error ? fileErrorDetail(*error, path) : path);
    return std::nullopt;
}

} // namespace cv

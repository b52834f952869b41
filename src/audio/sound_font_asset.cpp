/*
 * Builds the list of asset folders and returns the first regular file found there, with an empty
 * string for failure.
 */
#include "audio/sound_font_asset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace cv {

QStringList assetSearchRoots() {
    QStringList roots;
    // Without an application object there is no program folder to start from, so only the
    // compiled-in folder remains.
    if (QCoreApplication::instance()) {
        QDir dir(QCoreApplication::applicationDirPath());
        for (int up = 0; up <= 3; ++up) {
            roots << dir.filePath(QStringLiteral("assets"));
            if (!dir.cdUp()) break;
        }
    }
#ifdef CV_BUILD_ASSET_DIR
    roots << QStringLiteral(CV_BUILD_ASSET_DIR);
#endif
    roots.removeDuplicates();
    return roots;
}

QString locateAsset(const QString& relative, const QStringList& roots) {
    // QDir::filePath returns an absolute path unchanged, which would bypass the roots.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative)) return {};
    for (const QString& root : roots) {
        const QFileInfo info(QDir(root).filePath(relative));
        if (info.isFile()) return info.absoluteFilePath();
    }
    return {};
}

QString generalMidiSoundFontPath() {
    return locateAsset(QString::fromLatin1(kGeneralMidiSoundFontAsset));
}

} // namespace cv

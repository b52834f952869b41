/*
 * Finds the font folder, loads its files into Qt's application font database and maps requested
 * family names onto families found there. Registering also advances a process-wide counter and
 * empties the kept stores, in that order, before it returns. The glyph metrics take a separate
 * path: they are read from the default folder, whatever folder was registered. Qt's font database
 * needs a running GUI application, so registration has to follow its construction.
 */
#include "sheet/engrave/paint/music_fonts.h"

#include "theme/kept_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QtGlobal>
#include <atomic>

namespace cv {

namespace {
std::atomic<int> registrations{0};
} // namespace

int fontRegistrations() {
    return registrations.load(std::memory_order_relaxed);
}

QString defaultFontFolder() {
    const QString env = qEnvironmentVariable("CV_FONT_DIR");
    if (!env.isEmpty()) return env;
    QDir dir(QCoreApplication::applicationDirPath());
    // Looks in the executable's own folder and up to three parents, the nearest first.
    for (int up = 0; up < 4; ++up) {
        if (QFileInfo(dir.filePath(QStringLiteral("fonts/bravura.otf"))).isFile())
            return dir.filePath(QStringLiteral("fonts"));
        if (!dir.cdUp()) break;
    }
    return {};
}

QStringList registerMusicFonts(const QString& folder) {
    const QDir dir(folder);
    // An empty path makes QDir mean the working directory, which exists, so it is tested by
    // itself.
    if (folder.isEmpty() || !dir.exists()) {
        qWarning("[MusicFonts] font folder not found: %s", qPrintable(folder));
        return {folder};
    }
    QStringList failed;
    // Without the music font every glyph would be drawn as an empty box.
    if (!QFileInfo(dir.filePath(QStringLiteral("bravura.otf"))).isFile()) {
        qWarning("[MusicFonts] music font missing in %s", qPrintable(folder));
        failed << QStringLiteral("bravura.otf");
    }
    for (const QString& name :
         dir.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files)) {
        // Qt answers -1 for a file it cannot load; the loop goes on with the others.
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) < 0) failed << name;
    }
    // The engraving names some families differently from the files; map, never rename.
    QFont::insertSubstitution(QStringLiteral("BravuraText"), QStringLiteral("Bravura Text"));
    QFont::insertSubstitution(QStringLiteral("PetalumaScript"), QStringLiteral("Petaluma Script"));
    QFont::insertSubstitution(QStringLiteral("PetalumaText"), QStringLiteral("Petaluma Script"));
    QFont::insertSubstitution(QStringLiteral("IBMPlexMono"), QStringLiteral("IBM Plex Mono"));
    QFont::insertSubstitution(QStringLiteral("Norfolk PlainChords Std"),
                              QStringLiteral("IBM Plex Sans Condensed"));
    for (const QString& f : failed)
        qWarning("[MusicFonts] could not register %s", qPrintable(f));
    // Relaxed order is enough because the counter publishes no other data.
    registrations.fetch_add(1, std::memory_order_relaxed);
    // What was drawn and measured with the fonts before may resolve differently now.
    KeptStores::forgetAll();
    return failed;
}

const GlyphMetrics& musicFontMetrics() {
    // Built once, on first call; a later change of CV_FONT_DIR has no effect on it.
    static const SmuflMetrics metrics = SmuflMetrics::fromFolder(defaultFontFolder());
    return metrics;
}

} // namespace cv

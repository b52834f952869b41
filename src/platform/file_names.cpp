/*
 * Works on names and paths as plain text; only preparing the export folder touches the disk. A
 * base name is cleaned in a fixed order: forbidden characters, ends, length, ends again, then the
 * empty and reserved cases. The export folder builds on that cleaning and on the path joining.
 */
#include "platform/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <cerrno>

namespace cv {

namespace {

QString dotted(const QString& ext) {
    return ext.startsWith(u'.') ? ext : u'.' + ext;
}

bool isReservedDeviceName(const QString& stem) {
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(stem).hasMatch();
}

QString withoutTrailingDotsAndBlanks(QString text) {
    while (!text.isEmpty() && (text.back() == u'.' || text.back() == u' '))
        text.chop(1);
    return text;
}

// The longest start of the text, ending between two characters as a reader sees them (never inside
// a surrogate pair or a combined emoji), whose UTF-8 form fits in `maxBytes`.
QString cutToUtf8Bytes(const QString& text, int maxBytes) {
    if (text.toUtf8().size() <= maxBytes) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    // The finder returns -1 past the end, which stops the loop. With a limit of 4, "aäöü" measures
    // 1, 3, then 5 bytes, so the cut stays after "aä"; a first character that is too long leaves
    // an empty text.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (QStringView(text).first(at).toUtf8().size() > maxBytes) break;
        cut = at;
    }
    return text.first(cut);
}

} // namespace

QString saveTargetPath(const QString& location, const QString& ext) {
    const QString suffix = dotted(ext);
    // "song.CVT" stays as it is for "cvt", while "song.txt" becomes "song.txt.cvt".
    return location.endsWith(suffix, Qt::CaseInsensitive) ? location : location + suffix;
}

QString suggestedNameWithExtension(const QString& name, const QString& ext) {
    return saveTargetPath(name, ext);
}

QString safeFileBaseName(const QString& text) {
    // After this step no separator, reserved or control character is left.
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'/' || u == u'\\' || u == u':' || u == u'*' || u == u'?' || u == u'"' ||
            u == u'<' || u == u'>' || u == u'|') {
            c = u'-';
        }
    }
    safe = withoutTrailingDotsAndBlanks(safe.trimmed());
    // The cut can leave a blank or a dot at the new end, so the ends are trimmed once more.
    safe = withoutTrailingDotsAndBlanks(cutToUtf8Bytes(safe, kMaxBaseNameBytes).trimmed());
    if (safe.isEmpty()) return kUntitledFileName;
    // Only the part before the first dot is compared, so "con.tar.gz" becomes "con-.tar.gz" and
    // "aux" becomes "aux-".
    const qsizetype dot = safe.indexOf(u'.');
    const QString stem = dot < 0 ? safe : safe.first(dot);
    if (isReservedDeviceName(stem.trimmed())) return stem + u'-' + (dot < 0 ? QString() : safe.mid(dot));
    return safe;
}

QString pathJoin(const QStringList& parts) {
    QString out;
    bool first = true;
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        if (first) {
            out = part;
            first = false;
            continue;
        }
        // "/a", "//b/" and "c" give "/a/b/c": leading separators are dropped, and one is added
        // only where the path so far lacks it.
        qsizetype start = 0;
        while (start < part.size() && (part[start] == u'/' || part[start] == u'\\'))
            ++start;
        if (!out.endsWith(u'/') && !out.endsWith(u'\\')) out += u'/';
        out += part.mid(start);
    }
    return out;
}

bool isSongFile(const QString& path) {
    const QString lower = path.toLower();
    for (const QString& ext : kSongExtensions) {
        if (lower.endsWith(u'.' + ext)) return true;
    }
    return false;
}

QString stripSongExt(const QString& name) {
    for (const QString& ext : kSongExtensions) {
        // The extra one is the dot. Only one ending goes: "a.cvt.qxt" becomes "a.cvt".
        if (name.endsWith(u'.' + ext, Qt::CaseInsensitive)) return name.chopped(ext.size() + 1);
    }
    return name;
}

// The base class is initialised first, so the text is built before error and path are moved away.
FileAccessError::FileAccessError(FileError error, QString path)
    : std::runtime_error(fileErrorDetail(error, path).toStdString()), error_(std::move(error)),
      path_(std::move(path)) {}

QString fileErrorDetail(const FileError& error, const QString& path) {
    QString text = error.message;
    if (error.osMessage) {
        text += QStringLiteral(": %1 [%2]").arg(*error.osMessage).arg(error.osCode.value_or(0));
    }
    return text + u'\n' + path;
}

bool isDiskFull(const FileError& error) {
#ifdef EDQUOT
    if (error.osCode == EDQUOT) return true;
#endif
    // An unknown code compares unequal to a number and so does not count as a full disk.
    return error.osCode == ENOSPC;
}

std::optional<QString> exportInitialDir(const std::optional<QString>& projectFolderPath,
                                        const QString& name) {
    if (!projectFolderPath || projectFolderPath->trimmed().isEmpty()) return std::nullopt;
    // Cleaning the name first keeps it one folder level: "/p" and "A/B" give "/p/Export/A-B".
    const QString folder = pathJoin({*projectFolderPath, QStringLiteral("Export"), safeFileBaseName(name)});
    if (!QDir().mkpath(folder)) return *projectFolderPath;
    return folder;
}

} // namespace cv

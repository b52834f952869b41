#pragma once
// Reading and writing a user's text file as a whole. Writing goes to a temporary file beside the
// target that is renamed over it only when complete, so a crash or a full disk never leaves a
// truncated file behind; the old file stays as it was until the rename.

#include "platform/file_names.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace cv {

// The largest user file read whole: far above any song or score a person writes (a song file of
// 100,000 bars of chords takes about 15 MB).
inline constexpr qint64 kMaxUserFileBytes = qint64(64) * 1024 * 1024;

// The bytes of a user's file. Only a regular file is read, and only up to kMaxUserFileBytes:
// anything else is refused (FileError::refusal) before it can block or exhaust memory. Throws
// FileAccessError.
QByteArray readUserFile(const QString& path);
// The file's UTF-8 text, read as readUserFile does. Throws FileAccessError when it cannot be read or
// is no UTF-8.
QString readTextFile(const QString& path);
// Replaces the file's content by the text in UTF-8. Throws FileAccessError.
void writeTextFile(const QString& path, const QString& text);
// The same for bytes; answers the error instead of throwing. Every byte is on the disk before the
// rename, so a full disk answers an error (isDiskFull) and leaves the old file as it was.
std::optional<FileError> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace cv

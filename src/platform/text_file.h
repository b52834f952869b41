#pragma once
// Reading and writing a user's text file as a whole. Writing goes to a temporary file beside the
// target that is renamed over it only when complete, so a crash or a full disk never leaves a
// truncated file behind; the old file stays as it was until the rename.

#include "platform/file_names.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace cv {

// The file's UTF-8 text. Throws FileAccessError when it cannot be read or is no UTF-8.
QString readTextFile(const QString& path);
// Replaces the file's content by the text in UTF-8. Throws FileAccessError.
void writeTextFile(const QString& path, const QString& text);
// The same for bytes; answers the error instead of throwing.
std::optional<FileError> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace cv

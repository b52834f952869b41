#pragma once
// File-name and path helpers for user files: save targets, safe base names, path joining, the
// song-file names and the text of file errors.

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace cv {

inline const QString kUntitledFileName = QStringLiteral("Ohne Titel");

// The path a save dialog chose, with "." + ext appended unless it already ends so (any letter
// case); ext with or without its dot.
QString saveTargetPath(const QString& location, const QString& ext);
// The name with "." + ext appended unless it already ends so (any letter case).
QString suggestedNameWithExtension(const QString& name, const QString& ext);
// A base name every file system here accepts: separators, reserved characters and control
// characters become "-", trailing dots and blanks go, reserved device names get a "-", and a name
// longer than kMaxBaseNameBytes in UTF-8 is cut between two characters. "Ohne Titel" when empty.
QString safeFileBaseName(const QString& text);
// File systems here take names of 255 bytes; this leaves room for an extension such as
// ".musicxml" and the suffix of the temporary file a save writes first.
inline constexpr int kMaxBaseNameBytes = 200;

// Joins path parts with "/": empty parts are skipped, the first is kept as it is (absolute paths
// stay absolute), later parts lose their leading separators.
QString pathJoin(const QStringList& parts);

inline const QStringList kSongExtensions = {QStringLiteral("cvt"), QStringLiteral("qxt")};
bool isSongFile(const QString& path);
// The name without a final ".cvt" or ".qxt" (any letter case).
QString stripSongExt(const QString& name);

// Why a file was refused before it was read, for a message in the user's language.
enum class FileRefusal {
    notRegularFile, // a folder, a device, a pipe or a socket: reading it could block or never end
    tooLarge,       // above kMaxUserFileBytes
};

// A file-system failure: its message and, when known, the operating system's.
struct FileError {
    QString message;
    std::optional<QString> osMessage;
    std::optional<int> osCode;
    std::optional<FileRefusal> refusal;
};

class FileAccessError : public std::runtime_error {
  public:
    FileAccessError(FileError error, QString path);
    const FileError& error() const { return error_; }
    const QString& path() const { return path_; }

  private:
    FileError error_;
    QString path_;
};

// "message: os message [code]" (the part after the message only with an OS error), a line break
// and the path.
QString fileErrorDetail(const FileError& error, const QString& path);
// Whether the system refused the write for want of space: the disk is full or the user's quota is
// used up.
bool isDiskFull(const FileError& error);

// The folder export dialogs start in: <project>/Export/<safe name>, created when missing. None
// without a project folder; the project folder itself when the folder cannot be made.
std::optional<QString> exportInitialDir(const std::optional<QString>& projectFolderPath, const QString& name);

} // namespace cv

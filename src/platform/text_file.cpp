#include "platform/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cv {

namespace {

FileError fileError(const QFileDevice& file) {
    return FileError{file.errorString(), std::nullopt, std::nullopt};
}

[[noreturn]] void refuse(FileRefusal refusal, const QString& path) {
    const QString message = refusal == FileRefusal::notRegularFile
                                ? QStringLiteral("not a regular file")
                                : QStringLiteral("larger than %1 bytes").arg(kMaxUserFileBytes);
    throw FileAccessError(FileError{message, std::nullopt, std::nullopt, refusal}, path);
}

// Opens the file for reading when it is a regular file. The kind is asked of the opened file, so
// it cannot change between the check and the read; opening does not wait for a pipe's writer.
void openRegularFile(QFile& file, const QString& path) {
    // The program's own resources (":/…") live in its memory and are read as they are.
    if (!QFileInfo(path).isNativePath()) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) throw FileAccessError(fileError(file), path);
        return;
    }
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        throw FileAccessError(
            FileError{QString::fromLocal8Bit(std::strerror(code)), std::nullopt, std::nullopt}, path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        refuse(FileRefusal::notRegularFile, path);
    }
    // Back to blocking reads, as any other file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileAccessError(fileError(file), path);
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) refuse(FileRefusal::notRegularFile, path);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileAccessError(fileError(file), path);
#endif
}

// Puts every byte into the open file and onto the disk. Qt's own write of a small text only fills
// its buffer, and the failing flush inside QSaveFile::commit() is not reported by every Qt (6.4
// renames the short file over the target); so the bytes go straight to the descriptor, each error
// with the system's code, and the file is synced, which also reports errors a file system defers.
std::optional<FileError> textFileWriteAll(QSaveFile& file, const QByteArray& bytes) {
#ifdef Q_OS_UNIX
    const int fd = file.handle();
    const auto systemError = [](int code) {
        return FileError{QStringLiteral("Cannot write the file"), QString::fromLocal8Bit(std::strerror(code)),
                         code};
    };
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemError(errno);
        if (n == 0) return systemError(EIO);
        done += n;
    }
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return systemError(errno);
    }
#else
    if (file.write(bytes) != bytes.size() || !file.flush()) return fileError(file);
#endif
    return std::nullopt;
}

} // namespace

QByteArray readUserFile(const QString& path) {
    QFile file;
    openRegularFile(file, path);
    if (file.size() > kMaxUserFileBytes) refuse(FileRefusal::tooLarge, path);
    // Read in pieces up to one byte past the cap, so that a file growing meanwhile stops there too.
    QByteArray bytes;
    bytes.reserve(file.size());
    while (bytes.size() <= kMaxUserFileBytes) {
        const QByteArray piece =
            file.read(std::min<qint64>(qint64(1) << 20, kMaxUserFileBytes + 1 - bytes.size()));
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) throw FileAccessError(fileError(file), path);
    if (bytes.size() > kMaxUserFileBytes) refuse(FileRefusal::tooLarge, path);
    return bytes;
}

QString readTextFile(const QString& path) {
    const QByteArray bytes = readUserFile(path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) throw FileAccessError({QStringLiteral("not UTF-8 text"), {}, {}}, path);
    return text;
}

std::optional<FileError> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fileError(file);
    // A failure here leaves the target as it was: the temporary file is dropped.
    if (std::optional<FileError> error = textFileWriteAll(file, bytes)) {
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return fileError(file);
    return std::nullopt;
}

void writeTextFile(const QString& path, const QString& text) {
    if (auto error = writeFileAtomically(path, text.toUtf8())) throw FileAccessError(*error, path);
}

} // namespace cv

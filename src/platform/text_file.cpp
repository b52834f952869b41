#include "platform/text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace cv {

namespace {

FileError fileError(const QFileDevice& file) {
    return FileError{file.errorString(), std::nullopt, std::nullopt};
}

} // namespace

QString readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileAccessError(fileError(file), path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw FileAccessError(fileError(file), path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) throw FileAccessError({QStringLiteral("not UTF-8 text"), {}, {}}, path);
    return text;
}

std::optional<FileError> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fileError(file);
    if (file.write(bytes) != bytes.size()) {
        FileError error = fileError(file);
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

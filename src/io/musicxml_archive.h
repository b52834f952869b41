#pragma once
// Reading the score text of a MusicXML file: plain ".musicxml"/".xml" text, or the score entry of
// a compressed ".mxl" container. Stateless; nothing is cached between calls.

#include "model/cvt_file.h"
#include "platform/file_names.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace cv {

// The file could not be read, or a plain file is not UTF-8: carries the reader's description,
// which the page shows inside its localised read-error text, and why it was refused when it was
// no regular file or too large to read.
class FileReadError : public std::runtime_error {
  public:
    explicit FileReadError(const QString& detail, std::optional<FileRefusal> refusal = std::nullopt)
        : std::runtime_error(detail.toStdString()), detail_(detail), refusal_(refusal) {}
    const QString& detail() const { return detail_; }
    std::optional<FileRefusal> refusal() const { return refusal_; }

  private:
    QString detail_;
    std::optional<FileRefusal> refusal_;
};

// Largest score (or container description) that is unpacked from a ".mxl"; a larger entry is
// refused instead of filling memory (a ZIP bomb).
inline constexpr qint64 kMxlMaxEntryBytes = 64LL * 1024 * 1024;

// The score text of the file at path: ".mxl" (any letter case) is unpacked, anything else is read
// as strict UTF-8 text, a byte-order mark included. The name alone decides, never the content. Only
// a regular file of at most kMaxUserFileBytes is read.
// Throws FileReadError or SongFormatError.
QString musicXmlTextLesen(const QString& path);

// True when the path, lower-cased, ends with ".mxl".
bool istMxl(const QString& path);

// The score text inside the bytes of a ".mxl" container. Throws SongFormatError.
QString mxlEntpacken(const QByteArray& bytes);

} // namespace cv

/*
 * Writes a ZIP archive into a memory buffer through libzip and returns its bytes, and builds the
 * container XML that names the score files inside such an archive. Entries are registered first
 * and written out when the archive is closed, so the finished bytes are read back after that step.
 */
#pragma once
// Builds ZIP archives in memory for the container tests.

#include <QByteArray>
#include <QList>
#include <QString>
#include <list>
#include <stdexcept>
#include <utility>
#include <zip.h>

namespace cv::test {

struct ZipEntry {
    QString name; // a name ending in "/" is added as a directory
    QByteArray data;
};

inline QByteArray makeZip(const QList<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // A successful zip_close gives up the archive's reference to the source. This extra reference
    // keeps the buffer alive for reading back and is released by zip_source_free at the end.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open_from_source failed");
    std::list<QByteArray> keep; // libzip reads the data only when the archive is closed
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        if (name.endsWith('/')) {
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        keep.push_back(e.data);
        // The final 0 leaves the bytes owned by `keep`. Once zip_file_add succeeds the archive
        // owns the source, so it is freed by hand on failure alone.
        zip_source_t* s = zip_source_buffer(archive, keep.back().constData(), keep.back().size(), 0);
        if (zip_file_add(archive, name.constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            throw std::runtime_error("zip_file_add failed");
        }
    }
    if (zip_close(archive) < 0) throw std::runtime_error("zip_close failed");
    QByteArray out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(static_cast<qsizetype>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(out.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

inline QByteArray containerXml(const QList<QString>& fullPaths) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container><rootfiles>";
    for (const QString& p : fullPaths) {
        xml += "<rootfile full-path=\"" + p.toUtf8() +
               "\" media-type=\"application/vnd.recordare.musicxml+xml\"/>";
    }
    return xml + "</rootfiles></container>";
}

} // namespace cv::test

/*
 * Turns a MusicXML file or the bytes of a container into score text. A ".mxl" path leads through
 * mxlEntpacken, which opens an Archive, lets partiturName choose the entry and decodes its bytes
 * with alsText; any other path goes straight to decodeUtf8. Archive lists the entry names once
 * when it is built and decompresses an entry when asked. Failed file access leaves as
 * FileReadError, an unusable container as SongFormatError.
 */
#include "io/musicxml_archive.h"

#include "io/xml_reading.h"
#include "platform/text_file.h"

#include <QFile>
#include <QStringDecoder>
#include <memory>
#include <optional>
#include <zip.h>

namespace cv {

namespace {

QString zipFailure(const QString& detail) {
    return QStringLiteral("keine gültige .mxl-Datei (ZIP nicht lesbar: ") + detail + QLatin1Char(')');
}

QString zipErrorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// Strict UTF-8; a byte-order mark is kept as the text's first character.
std::optional<QString> decodeUtf8(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call; ConvertInitialBom keeps the byte-order mark, which Qt would otherwise drop.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode returns a lazy object, and storing it in a QString runs the conversion. With auto
    // here, hasError would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// An entry's bytes as text: one leading UTF-8 byte-order mark is dropped, the rest must be UTF-8.
QString alsText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    auto text = decodeUtf8(view);
    if (!text) throw SongFormatError(QStringLiteral("Partitur in der .mxl ist nicht UTF-8"));
    return *text;
}

struct ZipCloser {
    // Closes the archive without writing anything back, which fits the read-only opening.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct Entry {
    // The ZIP library's own index, not the position in the entry list: if entry 1 has no readable
    // name, entry 2 stands at position 1 but keeps index 2.
    zip_uint64_t index;
    QString name;
    // Directories are known by the trailing separator of their name, in either slash style.
    bool isDirectory() const { return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')); }
};

// Owns the bytes, the open handle and the entry list. Pointers returned by find point into that
// list and end with the Archive.
class Archive {
  public:
    explicit Archive(const QByteArray& bytes) : bytes_(bytes) {
        zip_error_t error;
        zip_error_init(&error);
        if (bytes_.isEmpty()) {
            // The ZIP reader would take an empty buffer for an empty archive.
            zip_error_set(&error, ZIP_ER_NOZIP, 0);
            // The text is copied out first, because zip_error_fini frees the string behind it.
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            throw SongFormatError(zipFailure(text));
        }
        // The 0 tells the library not to free the buffer, which still belongs to bytes_.
        zip_source_t* source = zip_source_buffer_create(bytes_.constData(), bytes_.size(), 0, &error);
        zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        if (!archive) {
            // Opening takes over the source only when it succeeds; after a failure it is still
            // ours to free.
            if (source) zip_source_free(source);
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            throw SongFormatError(zipFailure(text));
        }
        zip_error_fini(&error);
        zip_.reset(archive);
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            // With this flag the library guesses the stored encoding and hands the name over as
            // UTF-8, which fromUtf8 relies on.
            const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (name) entries_.push_back({static_cast<zip_uint64_t>(i), QString::fromUtf8(name)});
        }
    }

    const std::vector<Entry>& entries() const { return entries_; }

    // The first entry with exactly this name.
    const Entry* find(const QString& name) const {
        for (const Entry& e : entries_) {
            if (e.name == name) return &e;
        }
        return nullptr;
    }

    // The decompressed bytes of an entry, refused beyond kMxlMaxEntryBytes.
    QByteArray read(const Entry& entry) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Refuses an honest oversized entry before any unpacking. The size counts only if its
        // valid bit is set; a failed stat is no error here, as the loop below checks again.
        if (zip_stat_index(zip_.get(), entry.index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
            stat.size > static_cast<zip_uint64_t>(kMxlMaxEntryBytes)) {
            throw SongFormatError(tooLarge());
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip_.get(), entry.index, 0));
        if (!file) throw SongFormatError(zipFailure(zipErrorText(zip_get_error(zip_.get()))));
        // The stated size may lie: the cap holds for the bytes really produced.
        QByteArray out;
        char chunk[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
            if (n < 0) throw SongFormatError(zipFailure(zipErrorText(zip_file_get_error(file.get()))));
            if (n == 0) break;
            // Tested before appending, so the result stays within the cap: exactly 64 MiB passes,
            // one byte more is refused.
            if (out.size() + n > kMxlMaxEntryBytes) throw SongFormatError(tooLarge());
            out.append(chunk, static_cast<qsizetype>(n));
        }
        return out;
    }

  private:
    static QString tooLarge() {
        return QStringLiteral("keine gültige .mxl-Datei (Eintrag entpackt größer als %1 MB)")
            .arg(kMxlMaxEntryBytes / (1024 * 1024));
    }

    // Declared before zip_, since members are destroyed in reverse order and the handle must go
    // before its buffer.
    QByteArray bytes_; // the archive reads from this buffer; kept alive with it
    std::unique_ptr<zip_t, ZipCloser> zip_;
    std::vector<Entry> entries_;
};

// The name of the score entry: the container's first non-empty rootfile path, else the first
// score-like file outside META-INF, else nothing.
std::optional<QString> partiturName(const Archive& archive) {
    if (const Entry* container = archive.find(QStringLiteral("META-INF/container.xml"));
        container && !container->isDirectory()) {
        const QString text = alsText(archive.read(*container));
        pugi::xml_document doc;
        // parse returns an error text, so an empty result means success. A container that is no
        // XML falls through to the search by name, while one that is not UTF-8 has already thrown
        // in alsText.
        if (!xml::parse(text.toUtf8(), doc)) {
            for (const pugi::xml_node& rootfile : xml::descendants(doc, "rootfile")) {
                const auto path = xml::attribute(rootfile, "full-path");
                // The path is returned unchecked; mxlEntpacken finds out whether such an entry
                // exists.
                if (path && !path->isEmpty()) return path;
            }
        }
    }
    for (const Entry& e : archive.entries()) {
        // Lower case serves the comparisons only. The name is returned as stored, "Song.XML" for
        // instance, because find compares exactly.
        const QString lower = e.name.toLower();
        if (e.isDirectory() || lower.startsWith(QLatin1String("meta-inf/"))) continue;
        if (lower.endsWith(QLatin1String(".musicxml")) || lower.endsWith(QLatin1String(".xml")))
            return e.name;
    }
    return std::nullopt;
}

} // namespace

bool istMxl(const QString& path) {
    return path.toLower().endsWith(QLatin1String(".mxl"));
}

QString mxlEntpacken(const QByteArray& bytes) {
    const Archive archive(bytes);
    const auto name = partiturName(archive);
    if (!name) throw SongFormatError(QStringLiteral("keine MusicXML-Partitur in der .mxl gefunden"));
    const Entry* entry = archive.find(*name);
    // A name from the search is known to exist, but one from the container description may be
    // missing or name a directory.
    if (!entry || entry->isDirectory()) {
        throw SongFormatError(QChar(0x201E) + *name + QLatin1Char('"') +
                              QStringLiteral(" fehlt in der .mxl"));
    }
    return alsText(archive.read(*entry));
}

QString musicXmlTextLesen(const QString& path) {
    QByteArray bytes;
    try {
        bytes = readUserFile(path);
    } catch (const FileAccessError& e) {
        // Carries the refusal along, so the caller can still tell a refused file from a failed
        // read.
        throw FileReadError(e.error().message, e.error().refusal);
    }
    if (istMxl(path)) return mxlEntpacken(bytes);
    // Skips alsText, so a leading byte-order mark stays in plain text though it is dropped from a
    // container's entry.
    auto text = decodeUtf8(bytes);
    if (!text) throw FileReadError(QStringLiteral("%1 is not valid UTF-8 text").arg(path));
    return *text;
}

} // namespace cv

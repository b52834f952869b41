/*
 * Keeps document backups purely as files, so the folder is the only state and no list is held in
 * memory. Each operation first gets the folder from ordner() and gives up when there is none. The
 * two files of a backup are tied together by the id in their names: schreiben() puts them down,
 * liste() starts from the records and accepts one only if its song file exists, and loeschen()
 * takes them away again. Clock and random source are passed in, which makes ids and times
 * reproducible when a caller supplies its own.
 */
#include "io/zwischenspeicher.h"

#include "platform/file_names.h"
#include "platform/text_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace cv {

namespace {

using Json = nlohmann::ordered_json;

void log(const QString& line) {
    // noquote() keeps QDebug from putting the line in quotation marks and escaping characters in
    // it.
    qWarning().noquote() << QStringLiteral("[Zwischenspeicher] ") + line;
}

// One line: the error, the system's words and code, the file.
void logBackupWriteFailure(const FileError& error, const QString& path) {
    log(QStringLiteral("Schreiben fehlgeschlagen: ") +
        fileErrorDetail(error, path).replace(u'\n', QStringLiteral(": ")));
}

// Local time with milliseconds and, when not zero, microseconds; no zone designator.
QString isoLocal(std::chrono::system_clock::time_point at) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    // Division rounds towards zero, so times before the epoch are shifted first to round down. For
    // -1500 microseconds this gives -2 milliseconds and a remainder of 500, never a negative
    // remainder.
    const qint64 millis = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    const int extraMicros = int(micros - millis * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits because they directly continue the milliseconds: 45 microseconds
    // after .123 must read .123045, not .12345.
    if (extraMicros != 0) text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

// An ISO 8601 date and time; fractions beyond milliseconds are dropped.
std::optional<QDateTime> parseIso(const QString& text) {
    // Matches only fractions of four or more digits, so ".123456" becomes ".123" while ".123"
    // stays as it is. This undoes the microseconds that isoLocal() may append.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString trimmed = text;
    trimmed.replace(fraction, QStringLiteral("\\1"));
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed;
}

// A missing key and a JSON null both read as none. Any other type than a string throws, which
// liste() catches, so one wrongly typed field drops the whole record from the list.
std::optional<QString> optionalText(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a string");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

// The folders are held by reference, so the caller's object must outlive this one.
Zwischenspeicher::Zwischenspeicher(const StandardFolders& folders, Clock clock, Random random)
    : folders_(folders), clock_(std::move(clock)), random_(std::move(random)) {
    // Calling an empty std::function throws, so omitted sources are replaced here and the methods
    // can call both without checking.
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
    // The upper bound is exclusive, giving 0 to 2147483646.
    if (!random_) random_ = [] { return int(QRandomGenerator::global()->bounded(2147483647)); };
}

std::optional<QString> Zwischenspeicher::ordner() const {
    const QString folder = pathJoin({folders_.appSupportDir(), QStringLiteral("Sicherungskopien")});
    // mkpath() also succeeds when the folder already exists, so every call can go through it.
    if (!QDir().mkpath(folder)) {
        log(QStringLiteral("Ordner nicht lesbar: cannot create %1").arg(folder));
        return std::nullopt;
    }
    return folder;
}

QString Zwischenspeicher::neueId() const {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(clock_().time_since_epoch()).count();
    // With 1000000 microseconds and the random number 35 the id is "1000000-z".
    return QString::number(micros) + u'-' + QString::number(random_(), 36);
}

SchreibErgebnis Zwischenspeicher::schreiben(const QString& id, const QString& songText,
                                            const std::optional<QString>& originalPfad,
                                            const std::optional<QString>& anzeigeName) const {
    const auto folder = ordner();
    if (!folder) {
        log(QStringLiteral("Schreiben fehlgeschlagen: no backup folder"));
        // ordner() returned no path, so it is put together again to tell the caller which folder
        // failed.
        return {FileError{QStringLiteral("no backup folder"), std::nullopt, std::nullopt},
                pathJoin({folders_.appSupportDir(), QStringLiteral("Sicherungskopien")})};
    }
    Json record = Json::object();
    // An absent value is written as null rather than left out; optionalText() turns it back into
    // none.
    record["originalPfad"] = originalPfad ? Json(originalPfad->toStdString()) : Json(nullptr);
    record["anzeigeName"] = anzeigeName ? Json(anzeigeName->toStdString()) : Json(nullptr);
    record["zeit"] = isoLocal(clock_()).toStdString();

    // Song first, record second: a record never points at a song that is not complete.
    const QString songPath = pathJoin({*folder, id + QStringLiteral(".cvt")});
    // Returning here leaves the record untouched, since it is only written once the song is in
    // place.
    if (auto error = writeFileAtomically(songPath, songText.toUtf8())) {
        logBackupWriteFailure(*error, songPath);
        return {error, songPath};
    }
    const QString recordPath = pathJoin({*folder, id + QStringLiteral(".json")});
    if (auto error = writeFileAtomically(recordPath, QByteArray::fromStdString(record.dump()))) {
        logBackupWriteFailure(*error, recordPath);
        return {error, recordPath};
    }
    log(QStringLiteral("geschrieben: ") + songPath);
    // An empty result carries no error and therefore converts to true.
    return {};
}

QList<Sicherung> Zwischenspeicher::liste() const {
    QList<Sicherung> found;
    const auto folder = ordner();
    if (folder) {
        const QFileInfoList entries =
            QDir(*folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            const QString jsonPath = entry.filePath();
            // Leftovers ending in ".json.tmp" fail this test, so unfinished records are not
            // listed.
            if (!entry.isFile() || !jsonPath.endsWith(QLatin1String(".json"))) continue;
            // Cuts off the five characters of ".json"; "17-z.json" leads to the song "17-z.cvt".
            const QString base = jsonPath.chopped(5);
            const QString songPath = base + QStringLiteral(".cvt");
            if (!QFileInfo::exists(songPath)) continue;
            // The try block covers a single record, so an unreadable one is logged and the loop
            // goes on with the next.
            try {
                QFile file(jsonPath);
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(file.errorString().toStdString());
                const Json record = Json::parse(file.readAll().toStdString());
                if (!record.is_object()) throw std::runtime_error("the record is not a JSON object");
                Sicherung backup;
                backup.id = QFileInfo(base).fileName();
                backup.dateiPfad = songPath;
                backup.originalPfad = optionalText(record, "originalPfad");
                backup.anzeigeName = optionalText(record, "anzeigeName");
                const std::optional<QString> zeit = optionalText(record, "zeit");
                const auto parsed = zeit ? parseIso(*zeit) : std::nullopt;
                // A missing or unparsable time does not cost the user the backup; the song file's
                // modification time stands in for it.
                backup.zeit = parsed ? *parsed : QFileInfo(songPath).lastModified();
                found.append(backup);
            } catch (const std::exception& e) {
                log(QStringLiteral("unlesbar, übergangen: %1: %2")
                        .arg(jsonPath, QString::fromUtf8(e.what())));
            }
        }
    }
    // The directory is read unsorted, so the oldest-first order comes from here alone.
    std::stable_sort(found.begin(), found.end(),
                     [](const Sicherung& a, const Sicherung& b) { return a.zeit < b.zeit; });
    return found;
}

void Zwischenspeicher::loeschen(const QString& id) const {
    const auto folder = ordner();
    if (!folder) return;
    bool deleted = false;
    // The song goes first: once it is gone, liste() ignores a record left behind by an interrupted
    // deletion. If the song itself cannot be removed, the loop stops before the record, and the
    // backup remains listed.
    for (const char* suffix : {".cvt", ".json", ".cvt.tmp", ".json.tmp"}) {
        QFile file(pathJoin({*folder, id + QLatin1String(suffix)}));
        if (!file.exists()) continue;
        if (!file.remove()) {
            log(QStringLiteral("Löschen fehlgeschlagen: ") + file.errorString());
            break;
        }
        deleted = true;
    }
    // Stays silent for an id that had no files.
    if (deleted) log(QStringLiteral("gelöscht: ") + id);
}

} // namespace cv

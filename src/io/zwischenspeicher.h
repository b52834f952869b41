#pragma once
// Crash-recovery backups: one per document tab in the folder "Sicherungskopien" of the application's
// support folder. A backup is the tab's song file text "<id>.cvt" and a record "<id>.json" with the
// song's file path, the tab's name and the time. Each file is written to a temporary file first and
// renamed over the old one, song first, so a crash or a full disk never leaves a half-written backup
// and a failed write keeps the backup written before. Failures are logged with "[Zwischenspeicher] "
// and answered, never thrown.

#include "platform/file_names.h"
#include "platform/standard_folders.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace cv {

struct Sicherung {
    QString id;
    QString dateiPfad; // the "<id>.cvt" copy
    std::optional<QString> originalPfad;
    std::optional<QString> anzeigeName;
    QDateTime zeit;
};

// What a backup write came to: written, or the error and the file (or folder) it met.
struct SchreibErgebnis {
    std::optional<FileError> fehler;
    QString pfad;
    explicit operator bool() const { return !fehler; }
};

class Zwischenspeicher {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // A random whole number from 0 to 2,147,483,646.
    using Random = std::function<int()>;

    explicit Zwischenspeicher(const StandardFolders& folders, Clock clock = {}, Random random = {});

    // The backup folder, created with its parents when missing; none (logged) when it cannot be.
    std::optional<QString> ordner() const;
    // Microseconds since the epoch, "-" and a random number in base 36.
    QString neueId() const;
    // Writes or replaces a backup; true when both files are in place.
    SchreibErgebnis schreiben(const QString& id, const QString& songText,
                              const std::optional<QString>& originalPfad,
                              const std::optional<QString>& anzeigeName) const;
    // Every readable backup, oldest first.
    QList<Sicherung> liste() const;
    // Deletes every file of the backup, leftovers of interrupted writes included.
    void loeschen(const QString& id) const;

  private:
    const StandardFolders& folders_;
    Clock clock_;
    Random random_;
};

} // namespace cv

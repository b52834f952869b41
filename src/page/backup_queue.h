#pragma once
// A tab's crash-recovery backup: written at the ticks of a periodic timer while the tab is dirty and
// its song changed since the last write, deleted when the tab turns clean, adopted from a restored
// backup. Writes and deletions run strictly one after another, in the order they were queued. A write
// that fails keeps the backup written before, is tried again at the next tick and is reported once
// until a write succeeds again.

#include "model/song.h"
#include "platform/async_result.h"
#include "platform/file_names.h"
#include "platform/timer_source.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace cv {

class SongInfoBus;
class Zwischenspeicher;

struct BackupSource {
    std::function<bool()> mounted;
    std::function<SongPtr()> song;
    // The song file text of the song, with the editor settings of the moment.
    std::function<QString(const Song&)> encode;
    std::function<std::optional<QString>()> filePath;
    // A write failed (the first of a run of failures): the error and the file it met.
    std::function<void(const FileError&, const QString& path)> failed;
};

class BackupQueue : public QObject {
    Q_OBJECT
  public:
    // Without a store nothing is written (the id is still made).
    BackupQueue(const Zwischenspeicher* store, TimerSource& timers, SongInfoBus& songInfo,
                BackupSource source, QObject* parent = nullptr);
    ~BackupQueue() override;

    const QString& id() const { return id_; }
    bool written() const { return written_; }
    std::optional<int> intervalMinutes() const { return minutes_; }
    bool timerRunning() const { return timer_ != nullptr; }

    // Sets the interval; 0 or less deletes the backup and stops the timer; the same value does nothing.
    void setInterval(int minutes);
    // One tick of the timer.
    void tick();
    // The tick's write at once, when backups are on; completes once it has run.
    AsyncResult<Done> writeNow();
    // Appends a task to the queue; completes once it and every earlier task have run.
    AsyncResult<Done> enqueue(std::function<void()> task);
    // Deletes the backup when one may exist; completes once the deletion has run.
    AsyncResult<Done> remove();
    // A restored backup becomes this tab's: its id, written, with `current` as the song last written.
    void adopt(const QString& id, SongPtr current);

  private:
    void arm();
    void onSongInfo();

    const Zwischenspeicher* store_;
    TimerSource& timers_;
    SongInfoBus& songInfo_;
    BackupSource source_;
    QString id_;
    std::unique_ptr<PendingTimer> timer_;
    SongPtr lastBackedUp_;
    bool written_ = false;
    bool dirtySeen_ = false;
    bool failureReported_ = false;
    AsyncResult<Done> chain_ = AsyncResult<Done>::completed(Done{});
    std::optional<int> minutes_;
    QMetaObject::Connection listener_;
};

} // namespace cv

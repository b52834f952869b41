/*
 * Backs up the unsaved song at a fixed interval and deletes the backup once the song turns from
 * dirty to clean. Store writes and deletes run as tasks on one chain, in the order they were
 * queued. The bookkeeping changes when a task is queued, not when it has run, so later calls
 * already count on its effect.
 */
#include "page/backup_queue.h"

#include "buses/song_info_bus.h"
#include "io/zwischenspeicher.h"

#include <QPointer>
#include <chrono>

namespace cv {

BackupQueue::BackupQueue(const Zwischenspeicher* store, TimerSource& timers, SongInfoBus& songInfo,
                         BackupSource source, QObject* parent)
    : QObject(parent), store_(store), timers_(timers), songInfo_(songInfo), source_(std::move(source)),
      id_(store ? store->neueId() : QString()), dirtySeen_(songInfo.dirty()) {
    listener_ = connect(&songInfo_, &RequestBus::changed, this, [this] { onSongInfo(); });
}

BackupQueue::~BackupQueue() {
    disconnect(listener_);
}

// Zero or less stops the timer and removes the backup. Since minutes_ starts out unset, even a
// first call with 0 gets past the comparison.
void BackupQueue::setInterval(int minutes) {
    if (minutes_ == minutes) return;
    minutes_ = minutes;
    timer_.reset();
    if (minutes > 0) {
        arm();
    } else {
        remove();
    }
}

void BackupQueue::arm() {
    // A periodic timer: each tick arms the next one first.
    timer_ = timers_.startOneShot(std::chrono::minutes(*minutes_), [this] {
        arm();
        tick();
    });
}

void BackupQueue::tick() {
    if (!store_ || (source_.mounted && !source_.mounted())) return;
    if (!songInfo_.dirty()) return;
    SongPtr song = source_.song();
    // An unchanged song object is not written twice.
    if (!song || song == lastBackedUp_) return;
    const QString text = source_.encode(*song);
    const std::optional<QString> path = source_.filePath();
    const std::optional<QString> name = songInfo_.anzeigeName();
    const QString id = id_;
    // Set before the task runs, so that a remove() in between still queues its delete, which then
    // lands after this write.
    lastBackedUp_ = song;
    written_ = true;
    QPointer<BackupQueue> self(this);
    enqueue([self, store = store_, id, text, path, name, song] {
        const SchreibErgebnis result = store->schreiben(id, text, path, name);
        if (!self) return;
        if (result) {
            self->failureReported_ = false;
            return;
        }
        // The next tick tries the same song again.
        if (self->lastBackedUp_ == song) self->lastBackedUp_.reset();
        // One report per run of failures; the next success allows another.
        if (self->failureReported_) return;
        self->failureReported_ = true;
        if (self->source_.failed) self->source_.failed(*result.fehler, result.pfad);
    });
}

// The result completes when the queued tasks have run, even if a write failed.
AsyncResult<Done> BackupQueue::writeNow() {
    if (minutes_.value_or(0) > 0) tick();
    return chain_;
}

AsyncResult<Done> BackupQueue::enqueue(std::function<void()> task) {
    AsyncCompleter<Done> next;
    // The queue's context is the application: a task queued before the page went still runs.
    chain_.then([task = std::move(task), next](const Done&) mutable {
        task();
        next.complete(Done{});
    });
    chain_ = next.result();
    return chain_;
}

AsyncResult<Done> BackupQueue::remove() {
    if (!written_) return chain_;
    written_ = false;
    // Forgotten so that the same song is written again if it becomes dirty once more.
    lastBackedUp_.reset();
    if (!store_) return chain_;
    return enqueue([store = store_, id = id_] { store->loeschen(id); });
}

// Takes over an existing backup: remove() will delete it, and ticks skip `current` until another
// song object replaces it.
void BackupQueue::adopt(const QString& id, SongPtr current) {
    id_ = id;
    written_ = true;
    lastBackedUp_ = std::move(current);
}

void BackupQueue::onSongInfo() {
    const bool dirty = songInfo_.dirty();
    if (dirtySeen_ && !dirty) remove();
    dirtySeen_ = dirty;
}

} // namespace cv

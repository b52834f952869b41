/*
 * Turns a question to a tab into a result that is completed by the matching answer or by disposal.
 * Each kind of question has its own completer, while pending_ names only the latest one asked. The
 * walk at the end chains the close questions of several tabs, each asked after the one before
 * agreed.
 */
#include "buses/tab_aktion_bus.h"

#include <memory>

namespace cv {

TabAktionBus::~TabAktionBus() {
    dispose();
}

AsyncResult<bool> TabAktionBus::schliessenAnfragen(bool wegenBeenden) {
    if (disposed_) return AsyncResult<bool>::completed(false);
    if (schliessen_) return schliessen_->result();
    schliessen_ = AsyncCompleter<bool>();
    // Fetched before the signal, since a listener may answer during it and so empty the completer.
    AsyncResult<bool> result = schliessen_->result();
    pending_ = TabAktion::schliessen;
    wegenBeenden_ = wegenBeenden;
    emit changed();
    return result;
}

AsyncResult<SongPtr> TabAktionBus::kopieAnfragen() {
    if (disposed_) return AsyncResult<SongPtr>::completed(nullptr);
    if (kopie_) return kopie_->result();
    kopie_ = AsyncCompleter<SongPtr>();
    AsyncResult<SongPtr> result = kopie_->result();
    pending_ = TabAktion::kopie;
    emit changed();
    return result;
}

void TabAktionBus::schliessenAntworten(bool answer) {
    // Emptied before completing, so a question asked in reaction to the answer opens anew instead
    // of joining the finished one.
    auto taken = std::exchange(schliessen_, std::nullopt);
    // A copy question asked meanwhile may have taken over pending_; it must stay marked.
    if (pending_ == TabAktion::schliessen) pending_.reset();
    if (taken) taken->complete(answer);
}

void TabAktionBus::kopieAntworten(SongPtr song) {
    auto taken = std::exchange(kopie_, std::nullopt);
    if (pending_ == TabAktion::kopie) pending_.reset();
    if (taken) taken->complete(std::move(song));
}

void TabAktionBus::dispose() {
    if (disposed_) return;
    // Set before answering, so that an asker who reacts by asking again is refused at once.
    disposed_ = true;
    schliessenAntworten(false);
    kopieAntworten(nullptr);
}

namespace {

// Shared by the callbacks, which keep it alive between answers.
struct ClosingWalk {
    QList<QPointer<TabAktionBus>> buses;
    qsizetype next = 0;
    AsyncCompleter<bool> done;
};

void askNext(const std::shared_ptr<ClosingWalk>& walk) {
    while (walk->next < walk->buses.size()) {
        // The index moves on before asking, so the next call starts at the following bus. With
        // answers true, then false, a third bus is never asked.
        QPointer<TabAktionBus> bus = walk->buses[walk->next++];
        if (!bus) continue; // closed before its turn: nothing of it is left to lose
        bus->schliessenAnfragen(true).then([walk](bool agreed) {
            if (agreed) {
                askNext(walk);
            } else {
                walk->done.complete(false);
            }
        });
        return;
    }
    walk->done.complete(true);
}

} // namespace

AsyncResult<bool> alleDuerfenSchliessen(const QList<QPointer<TabAktionBus>>& buses) {
    auto walk = std::make_shared<ClosingWalk>();
    walk->buses = buses;
    AsyncResult<bool> result = walk->done.result();
    askNext(walk);
    return result;
}

} // namespace cv

/*
 * Each request fills in its payload first and posts its intent last, because the signal runs
 * listeners at once and they read the payload from here. Only the new-song request hands back a
 * result, and its completer needs care: a replacing request or the destructor completes it,
 * whereas consume() merely lets go of it.
 */
#include "buses/song_io_bus.h"

namespace cv {

SongIoBus::~SongIoBus() {
    releaseCompleter();
}

void SongIoBus::releaseCompleter() {
    if (completer_) completer_->complete(Done{});
    completer_.reset();
}

void SongIoBus::post(SongIoIntent intent) {
    // A new-song request replaced by another request is over: its asker goes on.
    if (intent != SongIoIntent::neuMitTitel) releaseCompleter();
    intent_ = intent;
    emit changed();
}

void SongIoBus::requestSave() {
    path_.reset();
    post(SongIoIntent::save);
}

void SongIoBus::requestSaveAs() {
    path_.reset();
    post(SongIoIntent::saveAs);
}

void SongIoBus::requestOpenPath(std::optional<QString> path) {
    path_ = std::move(path);
    post(SongIoIntent::openPath);
}

void SongIoBus::requestPresetLaden(std::optional<QString> path, std::optional<QString> dateiBookmark,
                                   std::optional<QString> ordnerBookmark) {
    path_ = std::move(path);
    song_.reset();
    presetBookmarks_ = PresetBookmarks{std::move(dateiBookmark), std::move(ordnerBookmark)};
    post(SongIoIntent::presetLaden);
}

void SongIoBus::requestPresetSpeichern() {
    path_.reset();
    song_.reset();
    presetBookmarks_.reset();
    post(SongIoIntent::presetSpeichern);
}

void SongIoBus::requestAdopt(SongPtr song) {
    path_.reset();
    song_ = std::move(song);
    post(SongIoIntent::adopt);
}

void SongIoBus::requestWiederherstellen(std::optional<CvtEditorState> editorState, QString sicherungId,
                                        std::optional<QString> path, SongPtr song) {
    path_ = std::move(path);
    song_ = std::move(song);
    presetBookmarks_.reset();
    restore_ = RestoreInfo{std::move(editorState), std::move(sicherungId)};
    post(SongIoIntent::wiederherstellen);
}

AsyncResult<Done> SongIoBus::requestNeuMitTitel(std::optional<QString> title) {
    // A replaced new-song request would otherwise leave its asker waiting for ever.
    releaseCompleter();
    path_.reset();
    title_ = std::move(title);
    completer_ = AsyncCompleter<Done>();
    // Taken before posting: a listener may call consume() during the signal, which empties
    // completer_.
    AsyncResult<Done> result = completer_->result();
    post(SongIoIntent::neuMitTitel);
    return result;
}

void SongIoBus::consume() {
    intent_.reset();
    path_.reset();
    song_.reset();
    presetBookmarks_.reset();
    restore_.reset();
    title_.reset();
    // Dropped without being completed, so the listener must have copied it beforehand and has to
    // complete that copy itself.
    completer_.reset();
}

} // namespace cv

#pragma once
// A tab's file requests (save, open, presets, adopting and restoring songs, a new song with a
// title). One-slot protocol of every request bus: a request stores its intent and payload and
// notifies; a newer request replaces one not yet taken (nothing queues); the listener copies what
// it needs, calls consume() and only then acts. Payload fields a request does not name keep what
// they held; no listener reads them for that intent.

#include "buses/request_bus.h"
#include "model/cvt_file.h"
#include "model/song.h"
#include "platform/async_result.h"

#include <QString>
#include <optional>

namespace cv {

enum class SongIoIntent {
    save,
    saveAs,
    openPath,
    presetLaden,
    presetSpeichern,
    adopt,
    wiederherstellen,
    neuMitTitel
};

struct PresetBookmarks {
    std::optional<QString> dateiBookmark;  // the preset file
    std::optional<QString> ordnerBookmark; // the presets folder
};

struct RestoreInfo {
    std::optional<CvtEditorState> editorState;
    QString sicherungId;
};

class SongIoBus : public RequestBus {
  public:
    using RequestBus::RequestBus;
    // A pending new-song request is completed, so an awaiting shell never hangs on a closed tab.
    ~SongIoBus() override;

    const std::optional<SongIoIntent>& intent() const { return intent_; }
    const std::optional<QString>& path() const { return path_; }
    const SongPtr& song() const { return song_; }
    const std::optional<PresetBookmarks>& presetBookmarks() const { return presetBookmarks_; }
    const std::optional<RestoreInfo>& restore() const { return restore_; }
    const std::optional<QString>& title() const { return title_; }
    // Completed by the page when it has dealt with a new-song request; none otherwise.
    const std::optional<AsyncCompleter<Done>>& completer() const { return completer_; }

    void requestSave();
    void requestSaveAs();
    void requestOpenPath(std::optional<QString> path);
    void requestPresetLaden(std::optional<QString> path, std::optional<QString> dateiBookmark,
                            std::optional<QString> ordnerBookmark);
    void requestPresetSpeichern();
    void requestAdopt(SongPtr song);
    void requestWiederherstellen(std::optional<CvtEditorState> editorState, QString sicherungId,
                                 std::optional<QString> path, SongPtr song);
    // Completes when the page has set the title and saved, also when no title came or saving failed.
    AsyncResult<Done> requestNeuMitTitel(std::optional<QString> title);

    // Clears every slot and payload field without notifying (the page, after copying them).
    void consume();

  private:
    void post(SongIoIntent intent);
    void releaseCompleter();

    std::optional<SongIoIntent> intent_;
    std::optional<QString> path_;
    SongPtr song_;
    std::optional<PresetBookmarks> presetBookmarks_;
    std::optional<RestoreInfo> restore_;
    std::optional<QString> title_;
    std::optional<AsyncCompleter<Done>> completer_;
};

} // namespace cv

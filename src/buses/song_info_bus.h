#pragma once
// A tab's song header and file state as the page publishes it (mirrors), plus one-shot requests
// of the frame (slots). Mirror setters notify only when the value changes; the page takes a slot
// with its consume operation, which never notifies.

#include "buses/request_bus.h"
#include "model/model_enums.h"

#include <QString>
#include <optional>

namespace cv {

class SongInfoBus : public RequestBus {
  public:
    using RequestBus::RequestBus;

    const QString& title() const { return title_; }
    const QString& composer() const { return composer_; }
    int tempoBpm() const { return tempoBpm_; }
    int barsPerLine() const { return barsPerLine_; }
    std::optional<int> firstLineBarsPerLine() const { return firstLineBarsPerLine_; }
    AutoChordNotesMode autoChordNotesMode() const { return autoChordNotesMode_; }
    const std::optional<QString>& fileBaseName() const { return fileBaseName_; }
    const std::optional<QString>& filePath() const { return filePath_; }
    bool dirty() const { return dirty_; }

    std::optional<int> pendingTempo() const { return pendingTempo_; }
    std::optional<int> pendingBarsPerLine() const { return pendingBarsPerLine_; }
    std::optional<AutoChordNotesMode> pendingAutoChordNotesMode() const { return pendingAutoChordNotesMode_; }
    bool editRequested() const { return editRequested_; }
    bool pendingPristine() const { return pendingPristine_; }

    // The tab's display name: the trimmed title, else the trimmed file base name, else none.
    std::optional<QString> anzeigeName() const;

    // Mirrors (the page). setInfo notifies once when any of the three changed.
    void setInfo(const QString& title, const QString& composer, int tempoBpm);
    void setBarsPerLine(int n);
    void setFirstLineBarsPerLine(std::optional<int> n);
    void setAutoChordNotesMode(AutoChordNotesMode mode);
    void setFileBaseName(const std::optional<QString>& name);
    void setFilePath(const std::optional<QString>& path);
    void setDirty(bool dirty);

    // Requests (the frame). A value equal to the mirror is posted only while another request of
    // the same kind is pending, which it then replaces.
    void requestTempoUpdate(int bpm);
    void requestBarsPerLineUpdate(int n);
    void requestAutoChordNotesModeUpdate(AutoChordNotesMode mode);
    // Notifies only when no edit request is pending.
    void requestEdit();
    // Always notifies.
    void markPristine();

    std::optional<int> consumePendingTempoUpdate();
    std::optional<int> consumePendingBarsPerLineUpdate();
    std::optional<AutoChordNotesMode> consumePendingAutoChordNotesModeUpdate();
    bool consumeEditRequest();
    bool consumePendingPristine();

  private:
    template <typename T> void mirror(T& field, const T& value);
    template <typename T> void request(std::optional<T>& slot, const T& mirrored, const T& value);

    QString title_;
    QString composer_;
    int tempoBpm_ = 76; // shown only until the page first publishes its song
    int barsPerLine_ = 4;
    std::optional<int> firstLineBarsPerLine_;
    AutoChordNotesMode autoChordNotesMode_ = AutoChordNotesMode::none;
    std::optional<QString> fileBaseName_;
    std::optional<QString> filePath_;
    bool dirty_ = false;

    std::optional<int> pendingTempo_;
    std::optional<int> pendingBarsPerLine_;
    std::optional<AutoChordNotesMode> pendingAutoChordNotesMode_;
    bool editRequested_ = false;
    bool pendingPristine_ = false;
};

} // namespace cv

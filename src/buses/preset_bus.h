#pragma once
// The application's list of presets, which the presets menu shows. The shell sets the folder from
// the settings and refreshes at start and whenever the folder changes; the page refreshes after
// saving a preset.

#include "buses/request_bus.h"
#include "settings/preset_store.h"

#include <QList>
#include <optional>

namespace cv {

class PresetBus : public RequestBus {
  public:
    explicit PresetBus(const PresetStore& store, QObject* parent = nullptr)
        : RequestBus(parent), store_(store) {}

    const QList<PresetInfo>& presets() const { return presets_; }
    // The folder chosen in the settings and its bookmark; both none for the default folder.
    const std::optional<QString>& folderPath() const { return folderPath_; }
    const std::optional<QString>& folderBookmark() const { return folderBookmark_; }
    void setFolder(std::optional<QString> path, std::optional<QString> bookmark) {
        folderPath_ = std::move(path);
        folderBookmark_ = std::move(bookmark);
    }

    // Lists the folder anew and notifies.
    void refresh() {
        presets_ = store_.list(folderPath_, folderBookmark_);
        emit changed();
    }

  private:
    const PresetStore& store_;
    QList<PresetInfo> presets_;
    std::optional<QString> folderPath_;
    std::optional<QString> folderBookmark_;
};

} // namespace cv

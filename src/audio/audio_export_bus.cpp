/*
 * Keeps one pending export request and hands it over at most once, emptying the slot as it does.
 */
#include "audio/audio_export_bus.h"

namespace cv {

void AudioExportBus::requestExport(AudioExportFormat format) {
    pending_ = format;
    emit changed();
}

std::optional<AudioExportFormat> AudioExportBus::take() {
    return std::exchange(pending_, std::nullopt);
}

} // namespace cv

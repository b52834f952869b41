#pragma once
// The application-wide request bus through which the menu asks the shell for an audio export.
// One pending request at most: a newer one replaces it; the listener takes and clears it.

#include <QObject>
#include <optional>

namespace cv {

enum class AudioExportFormat { wav, midi };

class AudioExportBus : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    std::optional<AudioExportFormat> pending() const { return pending_; }
    // Sets the pending request and notifies.
    void requestExport(AudioExportFormat format);
    // Returns the pending request and clears it (without notifying).
    std::optional<AudioExportFormat> take();

  signals:
    void changed();

  private:
    std::optional<AudioExportFormat> pending_;
};

} // namespace cv

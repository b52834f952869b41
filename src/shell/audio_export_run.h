#pragma once
// The shell's two audio exports of the active song: a Standard MIDI File and a WAV file. Both ask
// where to save through the platform's file dialogs, start in the song's export folder and write
// through a temporary file; the WAV file is rendered beside the interface while a panel shows the
// progress and offers to cancel.

#include "model/song.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <thread>

class QWidget;

namespace cv {

class AppSettingsScope;
class AudioEngine;
class FileDialogs;
struct FileError;
class StatusOverlayScope;
class WavRenderThread;

// Whether a song has something to export: a chord that sounds (not blank, "N.C." or a slash) or a
// note that is not a rest.
bool songHasAudioContent(const Song& song);

struct AudioExportServices {
    AudioEngine& engine;
    AppSettingsScope& settings;
    FileDialogs* dialogs = nullptr;
    const StatusOverlayScope* status = nullptr;
    // The window's message bar.
    std::function<void(const QString&)> message;
    // The active tab's title and file base name.
    std::function<QString()> title;
    std::function<std::optional<QString>()> fileBaseName;
};

class AudioExportRuns : public QObject {
    Q_OBJECT
  public:
    // `host` is the view whose window shows the progress panel.
    AudioExportRuns(AudioExportServices services, QWidget* host);
    ~AudioExportRuns() override;

    void runMidiExport();
    void runWavExport();
    // A WAV rendering is under way.
    bool rendering() const { return render_ != nullptr; }
    // A rendering, the question where to save, or a file write is under way.
    bool busy() const { return render_ != nullptr || writing_; }
    // Cancels the rendering under way, as the panel's button does.
    void cancelRendering();

  signals:
    // After an export ended, whichever way (written, cancelled, refused or failed).
    void exportEnded();

  private:
    void saveBytes(const QByteArray& bytes, const QString& label, const QString& ext);
    // Writes beside the interface (a long WAV file takes longer than a frame), then reports.
    void writeFile(const QString& path, const QByteArray& bytes);
    void written(const QString& path, const std::optional<FileError>& error);
    void showProgressPanel();
    void closeProgressPanel();
    void renderEnded();

    AudioExportServices s_;
    QPointer<QWidget> host_;
    WavRenderThread* render_ = nullptr;
    std::function<void()> closePanel_;
    std::function<void(double)> panelProgress_;
    std::thread writer_;
    bool writing_ = false;
};

} // namespace cv

/*
 * Exports the current song as MIDI or WAV. MIDI is encoded directly, while WAV is rendered by a
 * worker behind a modal progress panel; both then meet in saveBytes, which asks for a location and
 * passes the bytes to a writer thread. Results of the workers are handled back on this object,
 * where the panel is closed, messages are shown and exportEnded is emitted, be it after success,
 * failure or cancelling. The thread handles, the panel callbacks and the writing flag are the
 * state the steps share.
 */
#include "shell/audio_export_run.h"

#include "audio/audio_engine.h"
#include "audio/wav_render_thread.h"
#include "buses/status_overlay_controller.h"
#include "export/midi_export.h"
#include "i18n/cv_strings.h"
#include "page/document_io.h"
#include "platform/file_dialogs.h"
#include "platform/file_names.h"
#include "platform/text_file.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace cv {

// One sounding chord or one note that is not a rest is enough. Blank chord texts, no-chord entries
// and slashes do not count, and null bars are skipped.
bool songHasAudioContent(const Song& song) {
    for (const BarPtr& bar : song.bars) {
        if (!bar) continue;
        for (const ChordBar& chord : bar->chordBars)
            if (!chord.chord.trimmed().isEmpty() && !chord.isNoChord() && !chord.isSlash()) return true;
        for (const Note& note : bar->notes)
            if (!note.isRest) return true;
    }
    return false;
}

namespace {

// A thin bar that fills from the left with the rendered share.
class ProgressStrip : public QWidget {
  public:
    explicit ProgressStrip(QWidget* parent) : QWidget(parent) { setFixedSize(260, 6); }
    void setFraction(double f) {
        // Clamping keeps the fill inside the strip: 0.5 paints 130 of the 260 pixels, and values
        // above 1 stop at the full width.
        fraction_ = std::clamp(f, 0.0, 1.0);
        update();
    }
    double fraction() const { return fraction_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(CvColors::overlay(0.12));
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        p.setBrush(CvColors::accent());
        p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 3, 3);
    }

  private:
    double fraction_ = 0;
};

} // namespace

// The host widget is also the QObject parent, so deleting it deletes this object and runs the
// waits in the destructor.
AudioExportRuns::AudioExportRuns(AudioExportServices services, QWidget* host)
    : QObject(host), s_(std::move(services)), host_(host) {}

AudioExportRuns::~AudioExportRuns() {
    // Both workers are waited for; nothing they send arrives after this.
    delete render_;
    if (writer_.joinable()) writer_.join();
}

void AudioExportRuns::runMidiExport() {
    const SongPtr song = s_.engine.song;
    if (!song || !songHasAudioContent(*song)) {
        s_.message(CvStrings::of(s_.settings).audioExportEmpty());
        emit exportEnded();
        return;
    }
    saveBytes(MidiExport::encode(*song), QStringLiteral("MIDI"), QStringLiteral("mid"));
}

void AudioExportRuns::runWavExport() {
    // This early return emits no exportEnded, since the rendering in progress reports its own end.
    if (render_) return; // one rendering at a time; its panel covers the window meanwhile
    s_.engine.stop();
    const SongPtr song = s_.engine.song;
    if (!song) {
        s_.message(CvStrings::of(s_.settings).audioExportEmpty());
        emit exportEnded();
        return;
    }
    // The signals are connected before start is called, so even a very short rendering cannot
    // finish unheard.
    render_ = new WavRenderThread(song, s_.engine.wavRenderSetup());
    connect(render_, &WavRenderThread::progressChanged, this, [this](double f) {
        if (panelProgress_) panelProgress_(f);
    });
    // On success exportEnded is not emitted here; saveBytes takes over that duty. A result without
    // bytes is reported like an empty song. The panel is closed first, so it does not stand in
    // front of the message or the save dialog.
    connect(render_, &WavRenderThread::finished, this, [this](const std::optional<QByteArray>& wav) {
        renderEnded();
        if (!wav) {
            s_.message(CvStrings::of(s_.settings).audioExportEmpty());
            emit exportEnded();
            return;
        }
        saveBytes(*wav, QStringLiteral("WAV"), QStringLiteral("wav"));
    });
    connect(render_, &WavRenderThread::failed, this, [this](const QString& detail) {
        renderEnded();
        s_.message(CvStrings::of(s_.settings).audioExportFailed(detail));
        emit exportEnded();
    });
    connect(render_, &WavRenderThread::cancelled, this, [this] {
        renderEnded();
        emit exportEnded();
    });
    showProgressPanel();
    render_->start();
}

// This only asks the thread to stop. Panel and thread object are cleaned up when one of its ending
// signals arrives.
void AudioExportRuns::cancelRendering() {
    if (render_) render_->cancel();
}

void AudioExportRuns::renderEnded() {
    closeProgressPanel();
    if (render_) {
        // The call comes from a handler of this object's own signal, so deleting it at once would
        // destroy the sender while it is still emitting. Clearing the pointer right away lets the
        // next rendering start.
        render_->deleteLater();
        render_ = nullptr;
    }
}

void AudioExportRuns::showProgressPanel() {
    if (!host_) return;
    const CvStrings t = CvStrings::of(s_.settings);
    // The panel and its button belong to the modal layer and may outlive this object, so their
    // callbacks hold it weakly.
    QPointer<AudioExportRuns> self(this);
    showModal<bool>(host_,
                    [self, t](const ModalReply<bool>& reply) -> QWidget* {
                        auto* panel = new QWidget;
                        panel->setObjectName(QStringLiteral("WavExportProgress"));
                        auto* column = new QVBoxLayout(panel);
                        column->setContentsMargins(20, 16, 20, 16);
                        column->setSpacing(12);
                        auto* text = new QLabel(t.audioExportProgress(0), panel);
                        text->setObjectName(QStringLiteral("WavExportProgressText"));
                        text->setFont(CvTextStyles::uiFont(13));
                        QPalette pal = text->palette();
                        pal.setColor(QPalette::WindowText, CvColors::text());
                        text->setPalette(pal);
                        auto* strip = new ProgressStrip(panel);
                        auto* cancel = new CvDialogButton(t.dialogCancel(), [self] {
                            if (self) self->cancelRendering();
                        });
                        cancel->setObjectName(QStringLiteral("WavExportCancel"));
                        column->addWidget(text);
                        column->addWidget(strip);
                        column->addWidget(cancel, 0, Qt::AlignRight);
                        // The panel's controls are reached from outside only through these two
                        // callbacks, which closeProgressPanel clears again.
                        if (self) {
                            QPointer<QLabel> label(text);
                            QPointer<ProgressStrip> bar(strip);
                            // The percentage is rounded down, so 0.999 still reads 99 and 100
                            // appears only when the share reaches 1. Label and strip are held
                            // weakly because the callback can outlast the widgets.
                            self->panelProgress_ = [label, bar, t](double f) {
                                if (label)
                                    label->setText(
                                        t.audioExportProgress(static_cast<int>(std::floor(f * 100))));
                                if (bar) bar->setFraction(f);
                            };
                            self->closePanel_ = [reply] { reply.dismiss(); };
                        }
                        return panel;
                    },
                    {.dismissible = false, .name = QStringLiteral("WavExportProgressLayer")});
}

void AudioExportRuns::closeProgressPanel() {
    panelProgress_ = nullptr;
    // The member is emptied before the call, so closing twice, or again from within the dismissal,
    // does nothing more.
    if (auto close = std::exchange(closePanel_, nullptr)) close();
}

void AudioExportRuns::saveBytes(const QByteArray& bytes, const QString& label, const QString& ext) {
    // Without a dialog service there is nowhere to ask for a path, so the export ends without a
    // message.
    if (!s_.dialogs) {
        emit exportEnded();
        return;
    }
    const QString base = safeFileBaseName(s_.title().trimmed());
    const std::optional<QString> fileBase = s_.fileBaseName();
    // The starting folder is derived from the project folder and the document's file name; a
    // missing or empty file name is replaced by the title.
    const std::optional<QString> folder =
        exportInitialDir(s_.settings.controllerOf().settings().projectFolderPath,
                         fileBase && !fileBase->isEmpty() ? *fileBase : s_.title());
    // The flag is cleared on two paths: when the dialog returns no location, and in written once
    // the writer has reported.
    writing_ = true; // from the question where to save to the written file
    QPointer<AudioExportRuns> self(this);
    s_.dialogs
        ->saveLocation({.types = {{label, {ext}}},
                        .initialDirectory = folder,
                        .suggestedName = suggestedNameWithExtension(base, ext)})
        .then(this, [self, bytes, ext](const std::optional<QString>& location) {
            if (!self) return;
            if (!location) {
                self->writing_ = false;
                emit self->exportEnded();
                return;
            }
            self->writeFile(saveTargetPath(*location, ext), bytes);
        });
}

void AudioExportRuns::writeFile(const QString& path, const QByteArray& bytes) {
    // Assigning to a std::thread that is still joinable terminates the program, so the earlier one
    // must be joined first.
    if (writer_.joinable()) writer_.join(); // an earlier write has reported already
    // Path and bytes are captured by value, so the thread does not depend on the caller's data
    // after this method returns.
    writer_ = std::thread([this, path, bytes] {
        const std::optional<FileError> error = writeFileAtomically(path, bytes);
        // Queued to this object: if it goes first, its destructor waits for this thread and the
        // call is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, path, error] { written(path, error); }, Qt::QueuedConnection);
    });
}

// Runs on this object's thread through the queued call, so it may touch members and show messages,
// which the writer thread itself must not do.
void AudioExportRuns::written(const QString& path, const std::optional<FileError>& error) {
    if (writer_.joinable()) writer_.join(); // it has nothing left to do but end
    writing_ = false;
    if (error) {
        const CvStrings strings = CvStrings::of(s_.settings);
        s_.message(strings.saveError(writeFailureDetail(strings, *error, path)));
    } else if (StatusOverlayController* status = StatusOverlayScope::maybeOf(s_.status)) {
        // The status names only the part after the last slash: a path ending in /songs/Blue.wav
        // shows Blue.wav.
        status->show(CvStrings::live(s_.settings, [name = path.section(QLatin1Char('/'), -1)](
                                                      const CvStrings& t) { return t.savedPrefix(name); }),
                     false, std::chrono::seconds(3));
    }
    // Reached after a failed write as well, so listeners learn of the end either way.
    emit exportEnded();
}

} // namespace cv

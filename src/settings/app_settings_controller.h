#pragma once
// The one road through which every change of the preferences goes. Each setter builds a copy with
// its fields replaced; an equal copy is ignored. Otherwise the controller updates the process-wide
// display values (colour scheme, chord-box preset, the two chord-notation switches), takes the copy,
// emits changed() with the fields that changed and stores them. No setter fails: sizes and tempos
// are clamped, buffer sizes and backup intervals outside their lists are ignored, empty paths clear.
//
// Stores are coalesced: a change after a quiet spell is written at once; further changes within
// writeInterval() are written together when it ends, and whatever is pending on destruction or
// when the application quits. Only keys whose value changed since the last write are written.

#include "platform/preference_store.h"
#include "settings/app_settings.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <chrono>
#include <optional>

namespace cv {

class AppSettingsController : public QObject {
    Q_OBJECT
  public:
    // Installs the display values of `settings` at once, without notifying or storing: create it
    // before anything draws. `store` must outlive the controller.
    AppSettingsController(AppSettings settings, PreferenceStore& store, QObject* parent = nullptr);
    ~AppSettingsController() override;

    const AppSettings& settings() const { return settings_; }

    void setNoteStyle(NoteStyle v);
    void setChordVoicing(ChordVoicingStyle v);
    void setShowNotationInModeA(bool v);
    void setShowNotationInModeB(bool v);
    void setDefaultTempoBpm(int bpm); // clamped to 20 .. 400
    void setInstrumentPatch(int program);
    void setMetronomeOn(bool v);
    void setAutoChordOn(bool v);
    void setCountInBars(double bars); // clamped to 0 .. 2; NaN is ignored
    void setGlobalModus(SongModus v);
    void setShowShortcutHints(bool v);
    void markLanguagePrompted(AppLanguage language); // sets the language and the prompted flag together
    void setTutorialAtStart(bool v);
    void setAskTitleOnNewSong(bool v);
    void setActiveNote(double noteValue);
    void setActiveTupletRatio(int ratio);
    void setSubdivisionsPerBeat(double subdivisions);
    void setZoomState(bool fitMode, double zoomLevel);
    void setLanguage(AppLanguage v);
    void setKeyboardLayout(KeyboardLayout v);
    void setShowTitleAndComposerInPrint(bool v);
    void setShowManualNotesHint(bool v);
    void setShowRepeatedHeaders(bool v);
    void setSlashesActive(bool v);
    void setPrintRowDensity(PrintRowDensity v);
    void setAccidentalDisplayMode(AccidentalDisplayMode v);
    void setHalfDiminishedStyle(HalfDiminishedStyle v);
    void setUseInternationalNoteNames(bool v);
    void setSchemeName(CvSchemeName v);
    void setChordColorPreset(ChordColorPreset v);
    void setChordColorWithGradient(bool v);
    void setHarmonySevenths(bool v);
    void setInvertZoomDirection(bool v);
    void setSettingsDialogPosition(QPointF position);
    // Trimmed; none or a blank path clears.
    void setProjectFolderPath(const std::optional<QString>& path);
    // Path trimmed; a blank path clears path and bookmark, else both are set together.
    void setStartPresetPath(const QString& path, const std::optional<QString>& bookmark = std::nullopt);
    // Trimmed; none or a blank path clears path and bookmark, else both are set together.
    void setPresetsFolderPath(const std::optional<QString>& path,
                              const std::optional<QString>& bookmark = std::nullopt);
    void setStartupMode(AppStartupMode v);
    void setStartView(StartView v);
    // The bundle of settings of a start view in one change; lastUsed and ask change nothing.
    void applyStartViewValues(StartView view);
    void setNoteInputScheme(NoteInputScheme v);
    void setSyncopationSingleGlyph(bool v);
    void setLyricsFontSize(double size); // clamped to 10 .. 28
    void setLyricsFont(LyricsFont v);
    void setShowLyrics(bool v);
    void setTitleFontSize(double size); // clamped to 18 .. 72

    // A left-out value keeps its current one; values are taken unclamped.
    struct Reverb {
        std::optional<bool> on;
        std::optional<double> roomSize;
        std::optional<double> damp;
        std::optional<double> mix;
    };
    void setReverb(const Reverb& reverb);

    void setAudioBufferFrames(int frames);        // only 256, 512, 1024 or 2048
    void setZwischenspeicherMinuten(int minutes); // only 1, 2, 5, 10 or 0
    // Factory defaults for every field, the language question included; the stored start view and
    // lyrics switch survive in the store (their keys are never removed).
    void resetToDefaults();

    // Without an event loop (no QCoreApplication) every change is written at once.
    std::chrono::milliseconds writeInterval() const { return writeTimer_.intervalAsDuration(); }
    void setWriteInterval(std::chrono::milliseconds interval) { writeTimer_.setInterval(interval); }
    bool hasPendingWrite() const { return writePending_; }
    // Writes what is pending now.
    void flushPendingWrite();

  signals:
    // After the display values and the value changed, before the store is written. `fields` holds
    // every field that differs from the value before: a view rebuilds only when it reads one.
    void changed(cv::AppSettingsFields fields);

  private:
    void apply(const AppSettings& next);
    void change(const AppSettings::Changes& changes) { apply(settings_.copyWith(changes)); }
    void write();
    void writeIntervalEnded();

    AppSettings settings_;
    PreferenceStore& store_;
    std::optional<AppSettings> written_; // what the store holds; none before the first write
    QTimer writeTimer_;                  // runs while changes are being coalesced
    bool writePending_ = false;
};

} // namespace cv

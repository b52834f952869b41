#include "settings/app_settings_controller.h"

#include "model/chord_syntax.h"
#include "model/song_bounds.h"
#include "settings/app_settings_store.h"
#include "settings/display_values.h"
#include "settings/start_view.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace cv {

namespace {

bool isOneOf(int value, std::span<const int> list) {
    return std::ranges::find(list, value) != list.end();
}

// A trimmed path, or none when nothing but blanks is left.
std::optional<QString> trimmedPath(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    QString t = path->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

} // namespace

AppSettingsController::AppSettingsController(AppSettings settings, PreferenceStore& store, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), store_(store) {
    DisplayValues::setActiveScheme(settings_.schemeName);
    DisplayValues::setChordColorPreset(settings_.chordColorPreset);
    ChordSyntax::setInternationalNoteNames(settings_.useInternationalNoteNames);
    ChordSyntax::setHalfDiminishedAsSymbol(settings_.halfDiminishedStyle == HalfDiminishedStyle::symbol);
}

void AppSettingsController::apply(const AppSettings& next) {
    if (next == settings_) return;
    // Views rebuilt by the notification must already draw with the new scheme and notation.
    if (next.chordColorPreset != settings_.chordColorPreset)
        DisplayValues::setChordColorPreset(next.chordColorPreset);
    if (next.schemeName != settings_.schemeName) DisplayValues::setActiveScheme(next.schemeName);
    if (next.useInternationalNoteNames != settings_.useInternationalNoteNames) {
        ChordSyntax::setInternationalNoteNames(next.useInternationalNoteNames);
    }
    if (next.halfDiminishedStyle != settings_.halfDiminishedStyle) {
        ChordSyntax::setHalfDiminishedAsSymbol(next.halfDiminishedStyle == HalfDiminishedStyle::symbol);
    }
    settings_ = next;
    emit changed();
    // Every change writes the whole set, so the store ends with the values of the last change.
    AppSettingsStore::save(store_, settings_);
}

void AppSettingsController::setNoteStyle(NoteStyle v) {
    change({.noteStyle = v});
}
void AppSettingsController::setChordVoicing(ChordVoicingStyle v) {
    change({.chordVoicing = v});
}
void AppSettingsController::setShowNotationInModeA(bool v) {
    change({.showNotationInModeA = v});
}
void AppSettingsController::setShowNotationInModeB(bool v) {
    change({.showNotationInModeB = v});
}
void AppSettingsController::setDefaultTempoBpm(int bpm) {
    change({.defaultTempoBpm = std::clamp(bpm, kMinTempoBpm, kMaxTempoBpm)});
}
void AppSettingsController::setInstrumentPatch(int program) {
    change({.instrumentPatch = program});
}
void AppSettingsController::setMetronomeOn(bool v) {
    change({.metronomeOn = v});
}
void AppSettingsController::setAutoChordOn(bool v) {
    change({.autoChordOn = v});
}
void AppSettingsController::setCountInBars(double bars) {
    if (!std::isnan(bars)) change({.countInBars = boundedCountInBars(bars, bars)});
}
void AppSettingsController::setGlobalModus(SongModus v) {
    change({.globalModus = v});
}
void AppSettingsController::setShowShortcutHints(bool v) {
    change({.showShortcutHints = v});
}

void AppSettingsController::markLanguagePrompted(AppLanguage language) {
    change({.languagePrompted = true, .language = language});
}

void AppSettingsController::setTutorialAtStart(bool v) {
    change({.tutorialAtStart = v});
}
void AppSettingsController::setAskTitleOnNewSong(bool v) {
    change({.askTitleOnNewSong = v});
}
void AppSettingsController::setActiveNote(double noteValue) {
    change({.activeNoteValue = noteValue});
}
void AppSettingsController::setActiveTupletRatio(int ratio) {
    change({.activeTupletRatio = ratio});
}

void AppSettingsController::setSubdivisionsPerBeat(double subdivisions) {
    change({.subdivisionsPerBeat = subdivisions});
}

void AppSettingsController::setZoomState(bool fitMode, double zoomLevel) {
    change({.zoomLevel = zoomLevel, .zoomFitMode = fitMode});
}

void AppSettingsController::setLanguage(AppLanguage v) {
    change({.language = v});
}
void AppSettingsController::setKeyboardLayout(KeyboardLayout v) {
    change({.keyboardLayout = v});
}

void AppSettingsController::setShowTitleAndComposerInPrint(bool v) {
    change({.showTitleAndComposerInPrint = v});
}

void AppSettingsController::setShowManualNotesHint(bool v) {
    change({.showManualNotesHint = v});
}
void AppSettingsController::setShowRepeatedHeaders(bool v) {
    change({.showRepeatedHeaders = v});
}
void AppSettingsController::setSlashesActive(bool v) {
    change({.slashesActive = v});
}
void AppSettingsController::setPrintRowDensity(PrintRowDensity v) {
    change({.printRowDensity = v});
}

void AppSettingsController::setAccidentalDisplayMode(AccidentalDisplayMode v) {
    change({.accidentalDisplayMode = v});
}

void AppSettingsController::setHalfDiminishedStyle(HalfDiminishedStyle v) {
    change({.halfDiminishedStyle = v});
}
void AppSettingsController::setUseInternationalNoteNames(bool v) {
    change({.useInternationalNoteNames = v});
}
void AppSettingsController::setSchemeName(CvSchemeName v) {
    change({.schemeName = v});
}
void AppSettingsController::setChordColorPreset(ChordColorPreset v) {
    change({.chordColorPreset = v});
}
void AppSettingsController::setChordColorWithGradient(bool v) {
    change({.chordColorWithGradient = v});
}
void AppSettingsController::setHarmonySevenths(bool v) {
    change({.harmonySevenths = v});
}
void AppSettingsController::setInvertZoomDirection(bool v) {
    change({.invertZoomDirection = v});
}

void AppSettingsController::setSettingsDialogPosition(QPointF position) {
    change({.settingsDialogPosX = position.x(), .settingsDialogPosY = position.y()});
}

void AppSettingsController::setProjectFolderPath(const std::optional<QString>& path) {
    const std::optional<QString> p = trimmedPath(path);
    change({.projectFolderPath = p, .clearProjectFolder = !p});
}

void AppSettingsController::setStartPresetPath(const QString& path, const std::optional<QString>& bookmark) {
    const std::optional<QString> p = trimmedPath(path);
    change(
        {.startPresetPath = p, .startPresetBookmark = p ? bookmark : std::nullopt, .clearStartPreset = !p});
}

void AppSettingsController::setPresetsFolderPath(const std::optional<QString>& path,
                                                 const std::optional<QString>& bookmark) {
    const std::optional<QString> p = trimmedPath(path);
    change({.presetsFolderPath = p,
            .presetsFolderBookmark = p ? bookmark : std::nullopt,
            .clearPresetsFolder = !p});
}

void AppSettingsController::setStartupMode(AppStartupMode v) {
    change({.startupMode = v});
}
void AppSettingsController::setStartView(StartView v) {
    change({.startViewRaw = v});
}
void AppSettingsController::applyStartViewValues(StartView view) {
    apply(applyStartView(settings_, view));
}
void AppSettingsController::setNoteInputScheme(NoteInputScheme v) {
    change({.noteInputScheme = v});
}
void AppSettingsController::setSyncopationSingleGlyph(bool v) {
    change({.syncopationSingleGlyph = v});
}

// A NaN size has no place in the range; it is ignored rather than stored.
void AppSettingsController::setLyricsFontSize(double size) {
    if (!std::isnan(size)) change({.lyricsFontSize = std::clamp(size, 10.0, 28.0)});
}

void AppSettingsController::setLyricsFont(LyricsFont v) {
    change({.lyricsFont = v});
}
void AppSettingsController::setShowLyrics(bool v) {
    change({.showLyricsRaw = v});
}

void AppSettingsController::setTitleFontSize(double size) {
    if (!std::isnan(size)) change({.titleFontSize = std::clamp(size, 18.0, 72.0)});
}

void AppSettingsController::setReverb(const Reverb& reverb) {
    change({.reverbOn = reverb.on,
            .reverbRoomSize = reverb.roomSize,
            .reverbDamp = reverb.damp,
            .reverbMix = reverb.mix});
}

void AppSettingsController::setAudioBufferFrames(int frames) {
    if (isOneOf(frames, kAudioBufferFrameChoices)) change({.audioBufferFrames = frames});
}

void AppSettingsController::setZwischenspeicherMinuten(int minutes) {
    if (isOneOf(minutes, kBackupMinuteChoices)) change({.zwischenspeicherMinuten = minutes});
}

void AppSettingsController::resetToDefaults() {
    apply(AppSettings::defaults());
}

} // namespace cv

/*
 * Turns every preference change into one comparison, one notification and at most one immediate
 * store write. A setter checks or bounds its input where needed and describes the touched fields
 * as Changes; apply() compares the resulting value with the current one and stops if nothing
 * differs. Otherwise it updates the process-wide display and notation values, replaces the value,
 * emits changed() and then writes or marks the write as pending. The timer and the pending flag
 * together decide when write() runs, and destruction or application quit flushes the rest.
 */
#include "settings/app_settings_controller.h"

#include "model/chord_syntax.h"
#include "model/song_bounds.h"
#include "settings/app_settings_store.h"
#include "settings/display_values.h"
#include "settings/start_view.h"

#include <QCoreApplication>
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

DisplayState displayStateOf(const AppSettings& s) {
    return {.activeScheme = s.schemeName, .chordColorPreset = s.chordColorPreset};
}

// The half-diminished style is an enumeration here but a switch there: symbol gives true,
// minorSevenFlatFive gives false.
ChordNotation notationOf(const AppSettings& s) {
    return {.internationalNoteNames = s.useInternationalNoteNames,
            .halfDiminishedAsSymbol = s.halfDiminishedStyle == HalfDiminishedStyle::symbol};
}

// Must list exactly the fields displayStateOf() reads: apply() installs a new display state only
// when one of these differs, so a field missing here would leave drawing on the old value.
constexpr AppSettingsFields kDisplayFields = {AppSettingsField::schemeName,
                                              AppSettingsField::chordColorPreset};
// The same pairing with notationOf(): a field read there belongs in this set too.
constexpr AppSettingsFields kNotationFields = {AppSettingsField::useInternationalNoteNames,
                                               AppSettingsField::halfDiminishedStyle};

} // namespace

AppSettingsController::AppSettingsController(AppSettings settings, PreferenceStore& store, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), store_(store) {
    // Reads the member, not the parameter, which has been moved from by now.
    DisplayValues::install(displayStateOf(settings_));
    ChordSyntax::setNotation(notationOf(settings_));
    // Single shot, so the timer stops by itself after a quiet interval; writeIntervalEnded()
    // restarts it only when it had something to write.
    writeTimer_.setSingleShot(true);
    writeTimer_.setInterval(std::chrono::milliseconds(500));
    connect(&writeTimer_, &QTimer::timeout, this, &AppSettingsController::writeIntervalEnded);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &AppSettingsController::flushPendingWrite);
    }
}

AppSettingsController::~AppSettingsController() {
    // The timer dies with this object, so a pending change would otherwise be lost. After a flush
    // at application quit this does nothing, unless more changes came since.
    flushPendingWrite();
}

void AppSettingsController::apply(const AppSettings& next) {
    // Taken before settings_ is replaced, since both the early return and the signal need the
    // difference between old and new.
    const AppSettingsFields fields = settings_.differingFields(next);
    if (fields.empty()) return;
    // Views rebuilt by the notification must already draw with the new scheme and notation.
    if (fields.intersects(kDisplayFields)) DisplayValues::install(displayStateOf(next));
    if (fields.intersects(kNotationFields)) ChordSyntax::setNotation(notationOf(next));
    // Saves the old value first when the new one unsets a key the store keeps. For example, a
    // start view chosen 100 ms before resetToDefaults() is still only pending; without this write
    // it would be overwritten in memory and never reach the store.
    if (writePending_ && AppSettingsStore::unsetsKeptKey(settings_, next)) write();
    // Replaced before the signal, so a slot that calls settings() sees the new value. A slot may
    // also call a setter, which runs a nested apply() to its end before this one goes on.
    settings_ = next;
    emit changed(fields);

    // With the 500 ms interval, changes at 0, 100 and 300 ms give a write at 0 and one at 500 that
    // covers the other two. The timer then runs to 1000, finds nothing pending and stops, so a
    // change at 1200 is written at once.
    if (writeTimer_.isActive()) {
        writePending_ = true;
        return;
    }
    write();
    // Without an application the timer could never fire, and later changes would stay pending;
    // leaving it stopped makes each of them take the immediate path.
    if (QCoreApplication::instance()) writeTimer_.start();
}

void AppSettingsController::write() {
    // The last written value goes along as the base for comparison, or null before the first write
    // of this controller.
    AppSettingsStore::save(store_, settings_, written_ ? &*written_ : nullptr);
    written_ = settings_;
    writePending_ = false;
}

void AppSettingsController::writeIntervalEnded() {
    // Returning without a restart ends the coalescing, and the next change is written immediately.
    if (!writePending_) return;
    write();
    writeTimer_.start(); // changes may still be coming
}

void AppSettingsController::flushPendingWrite() {
    // Leaves the timer running; if nothing new arrives, its timeout finds no pending write.
    if (writePending_) write();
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
    // Clamping happens before the comparison: with 400 already set, a request for 500 becomes 400,
    // equals the current value and causes neither signal nor write.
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
    // NaN must not get into the settings: a NaN field never equals itself, so every later apply()
    // would see a difference.
    if (!std::isnan(bars)) change({.countInBars = boundedCountInBars(bars, bars)});
}
void AppSettingsController::setGlobalModus(SongModus v) {
    change({.globalModus = v});
}
void AppSettingsController::setShowShortcutHints(bool v) {
    change({.showShortcutHints = v});
}

void AppSettingsController::markLanguagePrompted(AppLanguage language) {
    // Both fields travel in one change, so dependents are notified once and never see the flag
    // without the language.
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
    // Only the offered grids (a song file's editor settings come through here).
    const std::optional<double> offered = boundedGridSubdivisions(subdivisions);
    // A grid that is not offered leaves the current one in place.
    if (!offered) return;
    change({.subdivisionsPerBeat = *offered});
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
    // An empty optional in Changes means "keep", so clearing needs the flag: a path of blanks
    // trims to none and sets clearProjectFolder, while a real path leaves the flag false.
    change({.projectFolderPath = p, .clearProjectFolder = !p});
}

void AppSettingsController::setStartPresetPath(const QString& path, const std::optional<QString>& bookmark) {
    const std::optional<QString> p = trimmedPath(path);
    // A new path given without a bookmark makes copyWith() drop the old bookmark. With a blank
    // path the bookmark is withheld and the clear flag unsets both.
    change(
        {.startPresetPath = p, .startPresetBookmark = p ? bookmark : std::nullopt, .clearStartPreset = !p});
}

void AppSettingsController::setPresetsFolderPath(const std::optional<QString>& path,
                                                 const std::optional<QString>& bookmark) {
    const std::optional<QString> p = trimmedPath(path);
    // Follows the same rule as the start preset: path and bookmark are replaced or cleared as a
    // pair.
    change({.presetsFolderPath = p,
            .presetsFolderBookmark = p ? bookmark : std::nullopt,
            .clearPresetsFolder = !p});
}

void AppSettingsController::setStartupMode(AppStartupMode v) {
    change({.startupMode = v});
}
void AppSettingsController::setStartView(StartView v) {
    // Records the choice only; the settings that belong to the view are changed by
    // applyStartViewValues().
    change({.startViewRaw = v});
}
void AppSettingsController::applyStartViewValues(StartView view) {
    // The helper yields a complete value, so it goes straight to apply() and the whole bundle
    // produces a single notification.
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
    // Going from unset to true counts as a change and is stored, although showLyrics() returns
    // true in both cases.
    change({.showLyricsRaw = v});
}

void AppSettingsController::setTitleFontSize(double size) {
    // The test is needed because std::clamp passes NaN through: both of its comparisons are false.
    if (!std::isnan(size)) change({.titleFontSize = std::clamp(size, 18.0, 72.0)});
}

void AppSettingsController::setReverb(const Reverb& reverb) {
    // Empty members pass through as "keep": a Reverb with only mix = 0.3 changes reverbMix and
    // leaves the other three fields alone.
    change({.reverbOn = reverb.on,
            .reverbRoomSize = reverb.roomSize,
            .reverbDamp = reverb.damp,
            .reverbMix = reverb.mix});
}

void AppSettingsController::setAudioBufferFrames(int frames) {
    // A value outside the list, such as 300, is dropped rather than rounded to a neighbour.
    if (isOneOf(frames, kAudioBufferFrameChoices)) change({.audioBufferFrames = frames});
}

void AppSettingsController::setZwischenspeicherMinuten(int minutes) {
    // Zero is in the list and passes, which is how the backup is switched off.
    if (isOneOf(minutes, kBackupMinuteChoices)) change({.zwischenspeicherMinuten = minutes});
}

void AppSettingsController::resetToDefaults() {
    // Bypasses change(), because Changes cannot unset optional fields such as the dialog position;
    // replacing the whole value does.
    apply(AppSettings::defaults());
}

} // namespace cv

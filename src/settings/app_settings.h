#pragma once
// The user's preferences as one value, replaced as a whole on every change, and the enumerations
// that go with them. Values are named by their field: AppSettings{.language = AppLanguage::en}.

#include "model/model_enums.h"
#include "settings/chord_voicing_style.h"
#include "settings/note_input_scheme.h"

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace cv {

enum class AppLanguage { de, en, es, it };
enum class CvSchemeName { dunkel, dunkelRuhig, hell, hellRuhig };
enum class ChordColorPreset { blaugrau, warmSand, sageMint };
enum class NoteStyle { ovals, bravura, petaluma, sebastian };
enum class KeyboardLayout { german, us };
enum class PrintRowDensity { compact, expanded };
enum class LyricsFont { sans, handwritten };
enum class AccidentalDisplayMode { chordBased, keyBased };
enum class HalfDiminishedStyle { symbol, minorSevenFlatFive };
enum class AppStartupMode { emptySheet, startPreset, lastProject };
enum class StartView { chart, notes, lastUsed, ask };
// Modes of the MIDI input; kept with the settings enumerations, not a settings field.
enum class MidiInputMode { off, audition, stepTime, record };

CV_ENUM_INFO(AppLanguage, "de", "en", "es", "it")
CV_ENUM_INFO(CvSchemeName, "dunkel", "dunkelRuhig", "hell", "hellRuhig")
CV_ENUM_INFO(ChordColorPreset, "blaugrau", "warmSand", "sageMint")
CV_ENUM_INFO(NoteStyle, "ovals", "bravura", "petaluma", "sebastian")
CV_ENUM_INFO(KeyboardLayout, "german", "us")
CV_ENUM_INFO(PrintRowDensity, "compact", "expanded")
CV_ENUM_INFO(LyricsFont, "sans", "handwritten")
CV_ENUM_INFO(AccidentalDisplayMode, "chordBased", "keyBased")
CV_ENUM_INFO(HalfDiminishedStyle, "symbol", "minorSevenFlatFive")
CV_ENUM_INFO(AppStartupMode, "emptySheet", "startPreset", "lastProject")
CV_ENUM_INFO(StartView, "chart", "notes", "lastUsed", "ask")
CV_ENUM_INFO(MidiInputMode, "off", "audition", "stepTime", "record")

// The only values the audio buffer size and the backup interval (minutes, 0 = off) take.
inline constexpr std::array<int, 4> kAudioBufferFrameChoices = {256, 512, 1024, 2048};
inline constexpr std::array<int, 5> kBackupMinuteChoices = {1, 2, 5, 10, 0};

// One value per field of AppSettings, named like it; `count` is the number of fields.
enum class AppSettingsField {
    noteStyle,
    chordVoicing,
    showNotationInModeA,
    showNotationInModeB,
    defaultTempoBpm,
    instrumentPatch,
    metronomeOn,
    autoChordOn,
    countInBars,
    globalModus,
    showShortcutHints,
    languagePrompted,
    tutorialAtStart,
    askTitleOnNewSong,
    activeNoteValue,
    activeTupletRatio,
    subdivisionsPerBeat,
    zoomLevel,
    zoomFitMode,
    language,
    keyboardLayout,
    showTitleAndComposerInPrint,
    showManualNotesHint,
    showRepeatedHeaders,
    slashesActive,
    printRowDensity,
    accidentalDisplayMode,
    halfDiminishedStyle,
    useInternationalNoteNames,
    schemeName,
    chordColorPreset,
    chordColorWithGradient,
    harmonySevenths,
    invertZoomDirection,
    settingsDialogPosX,
    settingsDialogPosY,
    projectFolderPath,
    startPresetPath,
    startPresetBookmark,
    presetsFolderPath,
    presetsFolderBookmark,
    startupMode,
    startViewRaw,
    noteInputScheme,
    syncopationSingleGlyph,
    lyricsFontSize,
    lyricsFont,
    showLyricsRaw,
    titleFontSize,
    reverbOn,
    reverbRoomSize,
    reverbDamp,
    reverbMix,
    audioBufferFrames,
    zwischenspeicherMinuten,
    count
};

// A set of AppSettings fields: what a change touched, or what a view reads.
class AppSettingsFields {
  public:
    constexpr AppSettingsFields() = default;
    constexpr AppSettingsFields(std::initializer_list<AppSettingsField> fields) {
        for (AppSettingsField f : fields)
            insert(f);
    }
    static constexpr AppSettingsFields all() {
        AppSettingsFields s;
        s.bits_ = (std::uint64_t{1} << int(AppSettingsField::count)) - 1;
        return s;
    }

    constexpr void insert(AppSettingsField f) { bits_ |= bit(f); }
    constexpr bool contains(AppSettingsField f) const { return (bits_ & bit(f)) != 0; }
    constexpr bool intersects(AppSettingsFields other) const { return (bits_ & other.bits_) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const AppSettingsFields&) const = default;

  private:
    static constexpr std::uint64_t bit(AppSettingsField f) { return std::uint64_t{1} << int(f); }
    std::uint64_t bits_ = 0;
};
static_assert(int(AppSettingsField::count) <= 64, "AppSettingsFields holds one bit per field");

// Only the settings controller replaces the current value; everyone else holds a const copy or reference.
// A default-built value is the factory default, with every optional field unset.
struct AppSettings {
    NoteStyle noteStyle = NoteStyle::sebastian;
    ChordVoicingStyle chordVoicing = ChordVoicingStyle::smooth;
    bool showNotationInModeA = true;
    bool showNotationInModeB = true;
    int defaultTempoBpm = 120; // not stored
    int instrumentPatch = 0;   // General MIDI program
    bool metronomeOn = false;
    bool autoChordOn = true;
    double countInBars = 1.0;
    SongModus globalModus = SongModus::modeA;
    bool showShortcutHints = true;
    bool languagePrompted = false;
    bool tutorialAtStart = true;
    bool askTitleOnNewSong = true;
    double activeNoteValue = 1.0; // quarter-note beats
    int activeTupletRatio = 1;    // 1 none, 3 triplet; not stored
    double subdivisionsPerBeat = 2.0;
    double zoomLevel = 1.0;
    bool zoomFitMode = false;
    AppLanguage language = AppLanguage::de;
    KeyboardLayout keyboardLayout = KeyboardLayout::german;
    bool showTitleAndComposerInPrint = true; // not stored
    bool showManualNotesHint = true;         // not stored
    bool showRepeatedHeaders = false;
    bool slashesActive = false;
    PrintRowDensity printRowDensity = PrintRowDensity::expanded;
    AccidentalDisplayMode accidentalDisplayMode = AccidentalDisplayMode::keyBased;
    HalfDiminishedStyle halfDiminishedStyle = HalfDiminishedStyle::symbol;
    bool useInternationalNoteNames = true;
    CvSchemeName schemeName = CvSchemeName::hell;
    ChordColorPreset chordColorPreset = ChordColorPreset::blaugrau;
    bool chordColorWithGradient = true;
    bool harmonySevenths = false;
    bool invertZoomDirection = false;
    std::optional<double> settingsDialogPosX;
    std::optional<double> settingsDialogPosY;
    std::optional<QString> projectFolderPath;
    std::optional<QString> startPresetPath;
    std::optional<QString> startPresetBookmark;
    std::optional<QString> presetsFolderPath;
    std::optional<QString> presetsFolderBookmark;
    AppStartupMode startupMode = AppStartupMode::startPreset;
    std::optional<StartView> startViewRaw; // none counts as ask
    NoteInputScheme noteInputScheme = NoteInputScheme::corvantis;
    bool syncopationSingleGlyph = true;
    double lyricsFontSize = 13.0;
    LyricsFont lyricsFont = LyricsFont::sans;
    std::optional<bool> showLyricsRaw; // none counts as shown
    double titleFontSize = 34.0;
    bool reverbOn = false;
    double reverbRoomSize = 0.35;
    double reverbDamp = 0.6;
    double reverbMix = 0.2;
    int audioBufferFrames = 512;     // 256, 512, 1024 or 2048
    int zwischenspeicherMinuten = 2; // backup interval: 1, 2, 5 or 10, 0 = off

    // The factory defaults that resetToDefaults installs and the store falls back to.
    static const AppSettings& defaults();

    StartView startView() const { return startViewRaw.value_or(StartView::ask); }
    bool showLyrics() const { return showLyricsRaw.value_or(true); }

    // One optional per field: a field left unset keeps its value. None never unsets an optional
    // field; only the clear flags do (and only for the folder and start preset pairs).
    struct Changes {
        std::optional<NoteStyle> noteStyle;
        std::optional<ChordVoicingStyle> chordVoicing;
        std::optional<bool> showNotationInModeA;
        std::optional<bool> showNotationInModeB;
        std::optional<int> defaultTempoBpm;
        std::optional<int> instrumentPatch;
        std::optional<bool> metronomeOn;
        std::optional<bool> autoChordOn;
        std::optional<double> countInBars;
        std::optional<SongModus> globalModus;
        std::optional<bool> showShortcutHints;
        std::optional<bool> languagePrompted;
        std::optional<bool> tutorialAtStart;
        std::optional<bool> askTitleOnNewSong;
        std::optional<double> activeNoteValue;
        std::optional<int> activeTupletRatio;
        std::optional<double> subdivisionsPerBeat;
        std::optional<double> zoomLevel;
        std::optional<bool> zoomFitMode;
        std::optional<AppLanguage> language;
        std::optional<KeyboardLayout> keyboardLayout;
        std::optional<bool> showTitleAndComposerInPrint;
        std::optional<bool> showManualNotesHint;
        std::optional<bool> showRepeatedHeaders;
        std::optional<bool> slashesActive;
        std::optional<PrintRowDensity> printRowDensity;
        std::optional<AccidentalDisplayMode> accidentalDisplayMode;
        std::optional<HalfDiminishedStyle> halfDiminishedStyle;
        std::optional<bool> useInternationalNoteNames;
        std::optional<CvSchemeName> schemeName;
        std::optional<ChordColorPreset> chordColorPreset;
        std::optional<bool> chordColorWithGradient;
        std::optional<bool> harmonySevenths;
        std::optional<bool> invertZoomDirection;
        std::optional<double> settingsDialogPosX;
        std::optional<double> settingsDialogPosY;
        std::optional<QString> projectFolderPath;
        std::optional<QString> startPresetPath;
        std::optional<QString> startPresetBookmark;
        std::optional<QString> presetsFolderPath;
        std::optional<QString> presetsFolderBookmark;
        std::optional<AppStartupMode> startupMode;
        std::optional<StartView> startViewRaw;
        std::optional<NoteInputScheme> noteInputScheme;
        std::optional<bool> syncopationSingleGlyph;
        std::optional<double> lyricsFontSize;
        std::optional<LyricsFont> lyricsFont;
        std::optional<bool> showLyricsRaw;
        std::optional<double> titleFontSize;
        std::optional<bool> reverbOn;
        std::optional<double> reverbRoomSize;
        std::optional<double> reverbDamp;
        std::optional<double> reverbMix;
        std::optional<int> audioBufferFrames;
        std::optional<int> zwischenspeicherMinuten;
        bool clearPresetsFolder = false; // unsets path and bookmark, even when new ones are given
        bool clearProjectFolder = false;
        bool clearStartPreset = false; // unsets path and bookmark, even when new ones are given
    };
    // A new path without a bookmark drops the old bookmark (it belonged to the old path); a bookmark
    // alone replaces the bookmark and keeps the path.
    AppSettings copyWith(const Changes& c) const;

    // Field by field; reals compare numerically (a NaN field is never equal), optionals by value.
    bool operator==(const AppSettings&) const = default;

    // The fields in which `other` differs from this value, compared as operator== does.
    AppSettingsFields differingFields(const AppSettings& other) const;
};

size_t qHash(const AppSettings& s, size_t seed = 0) noexcept;

} // namespace cv

/*
 * Checks how AppSettings values travel through AppSettingsStore into a preference store and back:
 * which keys save writes and with which types, which keys it removes, and what load makes of
 * missing, odd or mistyped values. Most tests use an in-memory store, while two go through an INI
 * file on disk, where values come back as text. Results of load are compared as whole AppSettings
 * values, so a change in an unrelated field fails the test too. Each test builds its own store, so
 * their order does not matter.
 */
#include "platform/memory_preference_store.h"
#include "platform/qsettings_preference_store.h"
#include "settings/app_settings_store.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace cv;

namespace {

// Every stored field away from its default, optional fields set, texts that INI files must escape.
AppSettings everyFieldChanged() {
    // Designated initializers must follow the declaration order of AppSettings, and a field left
    // out silently keeps its initial value. A new stored field therefore needs an entry here with
    // a value other than its default; otherwise the round trip would pass even if save or load
    // skipped it.
    return AppSettings{
        .noteStyle = NoteStyle::petaluma,
        .chordVoicing = ChordVoicingStyle::rich,
        .showNotationInModeA = false,
        .showNotationInModeB = false,
        .instrumentPatch = 128,
        .metronomeOn = true,
        .autoChordOn = false,
        .countInBars = 0.5,
        .globalModus = SongModus::modeB,
        .showShortcutHints = false,
        .languagePrompted = true,
        .tutorialAtStart = false,
        .askTitleOnNewSong = false,
        .activeNoteValue = 0.25,
        .subdivisionsPerBeat = 4.0, // an offered grid: others are not taken on load
        .zoomLevel = 0.1 + 0.2,     // not a short decimal: reals must come back bit for bit
        .zoomFitMode = true,
        .language = AppLanguage::es,
        .keyboardLayout = KeyboardLayout::us,
        .showRepeatedHeaders = true,
        .slashesActive = true,
        .printRowDensity = PrintRowDensity::compact,
        .accidentalDisplayMode = AccidentalDisplayMode::chordBased,
        .halfDiminishedStyle = HalfDiminishedStyle::minorSevenFlatFive,
        .useInternationalNoteNames = false,
        .schemeName = CvSchemeName::dunkelRuhig,
        .chordColorPreset = ChordColorPreset::sageMint,
        .chordColorWithGradient = false,
        .harmonySevenths = true,
        .invertZoomDirection = true,
        .settingsDialogPosX = -120.5,
        .settingsDialogPosY = 1e-3,
        .projectFolderPath = QStringLiteral("/Users/ana/Música, Projekte"),
        .startPresetPath = QStringLiteral("@start preset.cvt"),
        .startPresetBookmark = QStringLiteral("Ym9va21hcms=\n;=#"),
        .presetsFolderPath = QStringLiteral("  /tmp/[presets]  "),
        .presetsFolderBookmark = QStringLiteral("\"quoted\""),
        .startupMode = AppStartupMode::lastProject,
        .startViewRaw = StartView::notes,
        .noteInputScheme = NoteInputScheme::dorico,
        .syncopationSingleGlyph = false,
        .lyricsFontSize = 40.0,
        .lyricsFont = LyricsFont::handwritten,
        .showLyricsRaw = false,
        .titleFontSize = 18.25,
        .reverbOn = true,
        .reverbRoomSize = 0.9,
        .reverbDamp = 0.0,
        .reverbMix = 1.0,
        .audioBufferFrames = 2048,
        .zwischenspeicherMinuten = 0,
    };
}

// The same value with the four unstored fields at their start values.
AppSettings withUnstoredAtStart(AppSettings s) {
    const AppSettings& d = AppSettings::defaults();
    // The parameter is a copy, so the caller's value stays as it was. This list has to match the
    // fields that save leaves out: a field that becomes stored must go from here, or the round
    // trip would expect its start value.
    s.defaultTempoBpm = d.defaultTempoBpm;
    s.activeTupletRatio = d.activeTupletRatio;
    s.showTitleAndComposerInPrint = d.showTitleAndComposerInPrint;
    s.showManualNotesHint = d.showManualNotesHint;
    return s;
}

// Keys that save removes when their optional field is unset. The start view and lyrics keys also
// belong to optional fields but are left out on purpose, because their stored values outlive a
// save with the field unset.
const QStringList optionalRemovedKeys = {
    "cv.settingsDialogPosX",  "cv.settingsDialogPosY", "cv.projectFolderPath",     "cv.startPresetPath",
    "cv.startPresetBookmark", "cv.presetsFolderPath",  "cv.presetsFolderBookmark",
};

} // namespace

TEST(AppSettingsStore, EmptyStoreLoadsTheDefaults) {
    MemoryPreferenceStore store;
    const AppSettings s = AppSettingsStore::load(store);
    EXPECT_EQ(s, AppSettings::defaults());
    // The comparison above would still hold if the defaults themselves had an optional set, so
    // this pins them as unset. The test is for presence, not value: a lyrics switch holding false
    // would fail here.
    EXPECT_FALSE(s.settingsDialogPosX || s.settingsDialogPosY || s.projectFolderPath || s.startPresetPath ||
                 s.startPresetBookmark || s.presetsFolderPath || s.presetsFolderBookmark || s.startViewRaw ||
                 s.showLyricsRaw);
}

TEST(AppSettingsStore, SaveWritesFiftyOneKeysOfTheirStoreTypes) {
    MemoryPreferenceStore store;
    AppSettings s = everyFieldChanged();
    // Two unstored fields get values of their own, so that the key count below also shows that
    // save leaves them out.
    s.defaultTempoBpm = 300;
    s.activeTupletRatio = 3;
    AppSettingsStore::save(store, s);

    EXPECT_EQ(store.keys().size(), 51);
    // The store and the key list have the same size and the loop finds each listed key in the
    // store, so, with no key listed twice, the store holds exactly the listed keys.
    EXPECT_EQ(AppSettingsStore::keys().size(), 51);
    for (const QString& key : AppSettingsStore::keys())
        EXPECT_TRUE(store.contains(key)) << key.toStdString();
    EXPECT_FALSE(store.contains("cv.defaultTempoBpm"));
    // The fields ending in Raw are stored under names without that ending, cv.showLyrics and
    // cv.startView.
    EXPECT_FALSE(store.contains("cv.showLyricsRaw"));
    EXPECT_FALSE(store.contains("cv.startViewRaw"));

    // Enums are stored as text, so changing one of these texts would make load fall back to the
    // default for settings already saved.
    EXPECT_EQ(store.rawValue("cv.schemeName"), QVariant(QStringLiteral("dunkelRuhig")));
    EXPECT_EQ(store.rawValue("cv.globalModus"), QVariant(QStringLiteral("modeB")));
    EXPECT_EQ(store.rawValue("cv.startView"), QVariant(QStringLiteral("notes")));
    // The types matter because load refuses a value of another type than the key's: a metronome
    // switch stored as the integer 1 would come back as the default.
    EXPECT_EQ(store.rawValue("cv.showLyrics").typeId(), QMetaType::Bool);
    EXPECT_EQ(store.rawValue("cv.audioBufferFrames").typeId(), QMetaType::Int);
    EXPECT_EQ(store.rawValue("cv.countInBars").typeId(), QMetaType::Double);
    EXPECT_EQ(store.rawValue("cv.projectFolderPath").typeId(), QMetaType::QString);
}

TEST(AppSettingsStore, RoundTripThroughQSettingsKeepsEveryStoredValue) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("prefs.ini");
    const AppSettings original = everyFieldChanged();
    {
        // The inner scope ends this store before the file is opened again, so the values below
        // come from disk.
        QSettingsPreferenceStore store(path);
        AppSettingsStore::save(store, original);
    } // written to the file when the store goes
    ASSERT_TRUE(QFile::exists(path));

    QSettingsPreferenceStore reopened(path);
    EXPECT_EQ(AppSettingsStore::load(reopened), withUnstoredAtStart(original));

    // A plain QSettings reads the file without the store class in between, to show that the keys
    // carry no added prefix and that nothing else is written. Both lists are sorted because only
    // their content counts, not their order.
    QSettings raw(path, QSettings::IniFormat);
    QStringList fileKeys = raw.allKeys();
    QStringList expected = AppSettingsStore::keys();
    fileKeys.sort();
    expected.sort();
    EXPECT_EQ(fileKeys, expected);
}

TEST(AppSettingsStore, UnsetOptionalKeysAreRemovedButStartViewAndLyricsSurvive) {
    MemoryPreferenceStore store;
    AppSettingsStore::save(store, everyFieldChanged());
    // Saves over the same store, now with the optional fields unset, so that keys from the first
    // save are there to be removed or kept.
    AppSettingsStore::save(store, AppSettings::defaults());

    for (const QString& key : optionalRemovedKeys)
        EXPECT_FALSE(store.contains(key)) << key.toStdString();
    // 51 keys less the 7 removed leaves 44, among them cv.startView and cv.showLyrics from the
    // first save.
    EXPECT_EQ(store.keys().size(), 51 - optionalRemovedKeys.size());

    // The next start brings back the earlier start view and lyrics switch, every other field at default.
    const AppSettings loaded = AppSettingsStore::load(store);
    EXPECT_EQ(loaded,
              AppSettings::defaults().copyWith({.startViewRaw = StartView::notes, .showLyricsRaw = false}));
}

TEST(AppSettingsStore, UnreadableOrUnacceptedValuesTakeTheDefault) {
    struct Case {
        const char* key;
        QVariant stored;
        // An empty function means that the stored value is refused and the default stays.
        std::function<void(AppSettings&)> expect; // applied to the defaults
    };
    // Several refused rows hold values that QVariant itself would convert, such as 1 to true, 42
    // to text or a list of one entry to that entry. Load therefore has to check the type before
    // converting. The large patch value, 2 to the power of 40, is a whole number but does not fit
    // an int.
    const Case cases[] = {
        {"cv.language", "fr", [](AppSettings&) {}},
        {"cv.language", "en", [](AppSettings& s) { s.language = AppLanguage::en; }},
        {"cv.noteStyle", "Bravura", [](AppSettings&) {}},
        {"cv.schemeName", "", [](AppSettings&) {}},
        {"cv.startView", "sideways", [](AppSettings&) {}},
        {"cv.startView", "lastUsed", [](AppSettings& s) { s.startViewRaw = StartView::lastUsed; }},
        {"cv.audioBufferFrames", 300, [](AppSettings&) {}},
        {"cv.audioBufferFrames", 1024, [](AppSettings& s) { s.audioBufferFrames = 1024; }},
        {"cv.audioBufferFrames", 0, [](AppSettings&) {}},
        {"cv.zwischenspeicherMinuten", 0, [](AppSettings& s) { s.zwischenspeicherMinuten = 0; }},
        {"cv.zwischenspeicherMinuten", 3, [](AppSettings&) {}},
        {"cv.zwischenspeicherMinuten", -1, [](AppSettings&) {}},
        // Numbers are taken as stored; only the setters clamp ...
        {"cv.lyricsFontSize", 40.0, [](AppSettings& s) { s.lyricsFontSize = 40.0; }},
        {"cv.instrumentPatch", -7, [](AppSettings& s) { s.instrumentPatch = -7; }},
        // except the count-in, which every playback would otherwise count for as long as it says.
        {"cv.countInBars", 1.5, [](AppSettings& s) { s.countInBars = 1.5; }},
        {"cv.countInBars", 1e9, [](AppSettings& s) { s.countInBars = 2.0; }},
        {"cv.countInBars", -3.0, [](AppSettings& s) { s.countInBars = 0.0; }},
        // and the grid, whose steps every arrow key of the step cursor walks through.
        {"cv.subdivisionsPerBeat", 4.0, [](AppSettings& s) { s.subdivisionsPerBeat = 4.0; }},
        {"cv.subdivisionsPerBeat", 1e12, [](AppSettings&) {}},
        {"cv.subdivisionsPerBeat", 3.0, [](AppSettings&) {}},
        // A value of another type than the key's.
        {"cv.metronomeOn", "yes", [](AppSettings&) {}},
        {"cv.metronomeOn", 1, [](AppSettings&) {}},
        {"cv.countInBars", true, [](AppSettings&) {}},
        {"cv.countInBars", "two", [](AppSettings&) {}},
        {"cv.instrumentPatch", 3.5, [](AppSettings&) {}},
        {"cv.instrumentPatch", qlonglong(1) << 40, [](AppSettings&) {}},
        {"cv.projectFolderPath", 42, [](AppSettings&) {}},
        {"cv.showLyrics", "maybe", [](AppSettings&) {}},
        {"cv.language", QStringList{"en"}, [](AppSettings&) {}},
        // Non-finite reals never reach sizes or zoom.
        {"cv.zoomLevel", std::numeric_limits<double>::infinity(), [](AppSettings&) {}},
        {"cv.titleFontSize", "nan", [](AppSettings&) {}},
        // The unstored fields ignore a key of their name.
        {"cv.defaultTempoBpm", 200, [](AppSettings&) {}},
        {"cv.activeTupletRatio", 3, [](AppSettings&) {}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same expectation line.
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        // A fresh store per row holds just the one key, so no row can affect the next.
        MemoryPreferenceStore store;
        store.setValue(QString::fromLatin1(c.key), c.stored);
        AppSettings expected = AppSettings::defaults();
        c.expect(expected);
        EXPECT_EQ(AppSettingsStore::load(store), expected);
    }
}

TEST(AppSettingsStore, HandWrittenIniTextIsReadByTheKeyTypes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("prefs.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\n"
               "cv.metronomeOn=true\n"
               "cv.autoChordOn=0\n" // not a bool text: default
               "cv.reverbMix=0.5\n"
               "cv.countInBars=1,5\n" // read as a list: default
               "cv.audioBufferFrames=256\n"
               "cv.instrumentPatch=12abc\n" // default
               "cv.zoomLevel=inf\n"         // default
               "cv.language=it\n"
               "cv.showLyrics=false\n");
    // Closing flushes QFile's buffer; without it the store could open a file that is still empty.
    file.close();

    QSettingsPreferenceStore store(path);
    // Only the accepted lines are listed here. The refused ones must leave their fields at the
    // default without keeping the other keys from being read. Auto chord is on by default, so
    // reading its 0 as false would show up as a difference.
    AppSettings expected = AppSettings::defaults();
    expected.metronomeOn = true;
    expected.reverbMix = 0.5;
    expected.audioBufferFrames = 256;
    expected.language = AppLanguage::it;
    expected.showLyricsRaw = false;
    EXPECT_EQ(AppSettingsStore::load(store), expected);
}

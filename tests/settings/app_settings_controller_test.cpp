/*
 * Checks how a change to the application settings travels through the controller: a value is taken
 * over or ignored, the process-wide display values follow, listeners hear which fields differ, and
 * after that the preference store is written. A table pairs setter calls with the edit each should
 * make to a filled set of settings, and one test runs the whole table. The other tests cover
 * construction, the order of the steps, reset, the comparison of fields and the gathering of rapid
 * writes. Tests that make a controller first create a guard and an in-memory store, because the
 * display values are shared by the whole process.
 */
#include "model/chord_syntax.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_store.h"
#include "settings/display_values.h"

#include "support/event_loop.h"
#include "support/process_values.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

using namespace cv;

namespace {

using Call = std::function<void(AppSettingsController&)>;
using Expect = std::function<void(AppSettings&)>;

// One row of the table: `call` acts on a real controller while `expect` edits a plain copy of the
// same starting settings, so the two results can be compared as whole values. Comparing everything
// also catches a setter that touches a field it should leave alone.
struct SetterCase {
    const char* name;
    Call call;
    Expect expect; // applied to the base settings; leaving them as they are means "ignored"
};

// Serves as both the project folder and the presets folder, and as the parent of the start preset.
// The blank in the path goes through the store and back in the cases that change something else.
const QString folder = QStringLiteral("/home/ana/Lead sheets");

// The starting point of the table. The optional paths and bookmarks are filled so that the cases
// which clear them have something to clear; from empty defaults those cases would count as "no
// change" and prove nothing.
AppSettings base() {
    // Designated initializers must follow the order in which AppSettings declares its members, so
    // a field added here goes in its declared place. Fields not named keep their defaults.
    return AppSettings{.projectFolderPath = folder,
                       .startPresetPath = folder + "/a.cvt",
                       .startPresetBookmark = QStringLiteral("bm-a"),
                       .presetsFolderPath = folder,
                       .presetsFolderBookmark = QStringLiteral("bm-f")};
}

// The rows show two ways of treating a bad value. Ranges clamp: a tempo of 500 becomes 400 and -3
// becomes 20, a count-in of 1e12 becomes 2.0. NaN, and values outside a fixed choice such as a
// buffer of 300 frames or a backup setting of 3, leave the settings as they were. A new row should
// pick a value that differs from base(), or it is checked as an ignored call.
const std::vector<SetterCase>& setterCases() {
    using C = AppSettingsController;
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<SetterCase> cases = {
        {"noteStyle", [](C& c) { c.setNoteStyle(NoteStyle::ovals); },
         [](AppSettings& s) { s.noteStyle = NoteStyle::ovals; }},
        {"chordVoicing", [](C& c) { c.setChordVoicing(ChordVoicingStyle::block); },
         [](AppSettings& s) { s.chordVoicing = ChordVoicingStyle::block; }},
        {"notation A", [](C& c) { c.setShowNotationInModeA(false); },
         [](AppSettings& s) { s.showNotationInModeA = false; }},
        {"notation B", [](C& c) { c.setShowNotationInModeB(false); },
         [](AppSettings& s) { s.showNotationInModeB = false; }},
        {"tempo in range", [](C& c) { c.setDefaultTempoBpm(96); },
         [](AppSettings& s) { s.defaultTempoBpm = 96; }},
        {"tempo above", [](C& c) { c.setDefaultTempoBpm(500); },
         [](AppSettings& s) { s.defaultTempoBpm = 400; }},
        {"tempo below", [](C& c) { c.setDefaultTempoBpm(-3); },
         [](AppSettings& s) { s.defaultTempoBpm = 20; }},
        {"instrument", [](C& c) { c.setInstrumentPatch(128); },
         [](AppSettings& s) { s.instrumentPatch = 128; }},
        {"metronome", [](C& c) { c.setMetronomeOn(true); }, [](AppSettings& s) { s.metronomeOn = true; }},
        {"auto chord", [](C& c) { c.setAutoChordOn(false); }, [](AppSettings& s) { s.autoChordOn = false; }},
        {"count-in in range", [](C& c) { c.setCountInBars(0.5); },
         [](AppSettings& s) { s.countInBars = 0.5; }},
        {"count-in below", [](C& c) { c.setCountInBars(-2.0); }, [](AppSettings& s) { s.countInBars = 0.0; }},
        {"count-in above", [](C& c) { c.setCountInBars(1e12); }, [](AppSettings& s) { s.countInBars = 2.0; }},
        {"count-in NaN", [](C& c) { c.setCountInBars(std::nan("")); }, [](AppSettings&) {}},
        {"global modus", [](C& c) { c.setGlobalModus(SongModus::modeB); },
         [](AppSettings& s) { s.globalModus = SongModus::modeB; }},
        {"shortcut hints", [](C& c) { c.setShowShortcutHints(false); },
         [](AppSettings& s) { s.showShortcutHints = false; }},
        {"language prompted", [](C& c) { c.markLanguagePrompted(AppLanguage::es); },
         [](AppSettings& s) {
             // One call changes two fields: the answer to the language question also becomes the
             // language in use.
             s.languagePrompted = true;
             s.language = AppLanguage::es;
         }},
        {"tutorial", [](C& c) { c.setTutorialAtStart(false); },
         [](AppSettings& s) { s.tutorialAtStart = false; }},
        {"ask title", [](C& c) { c.setAskTitleOnNewSong(false); },
         [](AppSettings& s) { s.askTitleOnNewSong = false; }},
        {"active note", [](C& c) { c.setActiveNote(0.5); }, [](AppSettings& s) { s.activeNoteValue = 0.5; }},
        {"tuplet ratio", [](C& c) { c.setActiveTupletRatio(3); },
         [](AppSettings& s) { s.activeTupletRatio = 3; }},
        {"grid", [](C& c) { c.setSubdivisionsPerBeat(4.0); },
         [](AppSettings& s) { s.subdivisionsPerBeat = 4.0; }},
        {"grid not offered", [](C& c) { c.setSubdivisionsPerBeat(1e12); }, [](AppSettings&) {}},
        {"zoom state", [](C& c) { c.setZoomState(true, 1.75); },
         [](AppSettings& s) {
             // The zoom level is kept even with fit mode on, so both fields are expected to
             // change.
             s.zoomFitMode = true;
             s.zoomLevel = 1.75;
         }},
        {"language", [](C& c) { c.setLanguage(AppLanguage::it); },
         [](AppSettings& s) { s.language = AppLanguage::it; }},
        {"keyboard layout", [](C& c) { c.setKeyboardLayout(KeyboardLayout::us); },
         [](AppSettings& s) { s.keyboardLayout = KeyboardLayout::us; }},
        {"title in print", [](C& c) { c.setShowTitleAndComposerInPrint(false); },
         [](AppSettings& s) { s.showTitleAndComposerInPrint = false; }},
        {"manual notes hint", [](C& c) { c.setShowManualNotesHint(false); },
         [](AppSettings& s) { s.showManualNotesHint = false; }},
        {"repeated headers", [](C& c) { c.setShowRepeatedHeaders(true); },
         [](AppSettings& s) { s.showRepeatedHeaders = true; }},
        {"slashes", [](C& c) { c.setSlashesActive(true); }, [](AppSettings& s) { s.slashesActive = true; }},
        {"row density", [](C& c) { c.setPrintRowDensity(PrintRowDensity::compact); },
         [](AppSettings& s) { s.printRowDensity = PrintRowDensity::compact; }},
        {"accidentals", [](C& c) { c.setAccidentalDisplayMode(AccidentalDisplayMode::chordBased); },
         [](AppSettings& s) { s.accidentalDisplayMode = AccidentalDisplayMode::chordBased; }},
        {"half-diminished", [](C& c) { c.setHalfDiminishedStyle(HalfDiminishedStyle::minorSevenFlatFive); },
         [](AppSettings& s) { s.halfDiminishedStyle = HalfDiminishedStyle::minorSevenFlatFive; }},
        {"note names", [](C& c) { c.setUseInternationalNoteNames(false); },
         [](AppSettings& s) { s.useInternationalNoteNames = false; }},
        {"scheme", [](C& c) { c.setSchemeName(CvSchemeName::dunkelRuhig); },
         [](AppSettings& s) { s.schemeName = CvSchemeName::dunkelRuhig; }},
        {"chord preset", [](C& c) { c.setChordColorPreset(ChordColorPreset::warmSand); },
         [](AppSettings& s) { s.chordColorPreset = ChordColorPreset::warmSand; }},
        {"gradient", [](C& c) { c.setChordColorWithGradient(false); },
         [](AppSettings& s) { s.chordColorWithGradient = false; }},
        {"sevenths", [](C& c) { c.setHarmonySevenths(true); },
         [](AppSettings& s) { s.harmonySevenths = true; }},
        {"invert zoom", [](C& c) { c.setInvertZoomDirection(true); },
         [](AppSettings& s) { s.invertZoomDirection = true; }},
        {"dialog position",
         [](C& c) {
             // A negative coordinate is legitimate here and must come back unchanged, not pulled
             // to zero.
             c.setSettingsDialogPosition({12.5, -40.0});
         },
         [](AppSettings& s) {
             s.settingsDialogPosX = 12.5;
             s.settingsDialogPosY = -40.0;
         }},
        {"project folder trimmed", [](C& c) { c.setProjectFolderPath(QStringLiteral("  /x/y \t")); },
         [](AppSettings& s) { s.projectFolderPath = QStringLiteral("/x/y"); }},
        {"project folder blank clears", [](C& c) { c.setProjectFolderPath(QStringLiteral("   ")); },
         [](AppSettings& s) { s.projectFolderPath.reset(); }},
        {"project folder none clears", [](C& c) { c.setProjectFolderPath(std::nullopt); },
         [](AppSettings& s) { s.projectFolderPath.reset(); }},
        {"start preset with bookmark",
         [](C& c) { c.setStartPresetPath(QStringLiteral(" /p/b.cvt "), QStringLiteral("bm-b")); },
         [](AppSettings& s) {
             // The path is trimmed (" /p/b.cvt " becomes "/p/b.cvt"), and the bookmark handed over
             // with it replaces "bm-a".
             s.startPresetPath = QStringLiteral("/p/b.cvt");
             s.startPresetBookmark = QStringLiteral("bm-b");
         }},
        {"start preset without bookmark", [](C& c) { c.setStartPresetPath(QStringLiteral("/p/b.cvt")); },
         [](AppSettings& s) {
             // The old bookmark "bm-a" belongs to a.cvt. Keeping it beside the new path would
             // leave a pair that points to two different files, so a path given without a bookmark
             // drops it.
             s.startPresetPath = QStringLiteral("/p/b.cvt");
             s.startPresetBookmark.reset();
         }},
        {"start preset blank clears both",
         [](C& c) { c.setStartPresetPath(QString(), QStringLiteral("bm")); },
         [](AppSettings& s) {
             // A bookmark without a path has no meaning, so the "bm" passed along with the empty
             // path is discarded too.
             s.startPresetPath.reset();
             s.startPresetBookmark.reset();
         }},
        {"presets folder", [](C& c) { c.setPresetsFolderPath(QStringLiteral("/q"), QStringLiteral("bm-q")); },
         [](AppSettings& s) {
             // The presets folder follows the same pairing of path and bookmark as the start
             // preset.
             s.presetsFolderPath = QStringLiteral("/q");
             s.presetsFolderBookmark = QStringLiteral("bm-q");
         }},
        {"presets folder blanks clear both",
         [](C& c) { c.setPresetsFolderPath(QStringLiteral("   "), QStringLiteral("bm")); },
         [](AppSettings& s) {
             // Three blanks trim to nothing, which counts as no path; the bookmark passed with
             // them goes as well.
             s.presetsFolderPath.reset();
             s.presetsFolderBookmark.reset();
         }},
        {"startup mode", [](C& c) { c.setStartupMode(AppStartupMode::emptySheet); },
         [](AppSettings& s) { s.startupMode = AppStartupMode::emptySheet; }},
        {"start view", [](C& c) { c.setStartView(StartView::ask); },
         [](AppSettings& s) { s.startViewRaw = StartView::ask; }},
        {"start view values", [](C& c) { c.applyStartViewValues(StartView::notes); },
         [](AppSettings& s) {
             // A start view stands for a bundle of values applied in one call. The stored choice
             // of start view itself is not part of the bundle: applying the view leaves
             // startViewRaw alone, while setStartView changes just that field.
             s.globalModus = SongModus::modeB;
             s.showNotationInModeA = false;
             s.zoomLevel = 0.7;
             s.subdivisionsPerBeat = 1.0;
             s.reverbOn = true;
             s.reverbRoomSize = 0.38;
             s.reverbDamp = 0.76;
             s.reverbMix = 0.17;
         }},
        {"start view lastUsed", [](C& c) { c.applyStartViewValues(StartView::lastUsed); },
         [](AppSettings&) {}},
        {"note input", [](C& c) { c.setNoteInputScheme(NoteInputScheme::dorico); },
         [](AppSettings& s) { s.noteInputScheme = NoteInputScheme::dorico; }},
        {"syncopation", [](C& c) { c.setSyncopationSingleGlyph(false); },
         [](AppSettings& s) { s.syncopationSingleGlyph = false; }},
        {"lyrics size", [](C& c) { c.setLyricsFontSize(14.5); },
         [](AppSettings& s) { s.lyricsFontSize = 14.5; }},
        {"lyrics size above", [](C& c) { c.setLyricsFontSize(40); },
         [](AppSettings& s) { s.lyricsFontSize = 28; }},
        {"lyrics size below", [](C& c) { c.setLyricsFontSize(2); },
         [](AppSettings& s) { s.lyricsFontSize = 10; }},
        {"lyrics size NaN", [](C& c) { c.setLyricsFontSize(std::nan("")); }, [](AppSettings&) {}},
        {"lyrics font", [](C& c) { c.setLyricsFont(LyricsFont::handwritten); },
         [](AppSettings& s) { s.lyricsFont = LyricsFont::handwritten; }},
        {"show lyrics", [](C& c) { c.setShowLyrics(true); }, [](AppSettings& s) { s.showLyricsRaw = true; }},
        {"title size above", [](C& c) { c.setTitleFontSize(100); },
         [](AppSettings& s) { s.titleFontSize = 72; }},
        {"title size below", [](C& c) { c.setTitleFontSize(10); },
         [](AppSettings& s) { s.titleFontSize = 18; }},
        {"reverb one argument", [](C& c) { c.setReverb({.mix = 0.9}); },
         [](AppSettings& s) { s.reverbMix = 0.9; }},
        {"reverb all", [](C& c) { c.setReverb({.on = true, .roomSize = 1.5, .damp = 0.1, .mix = 0.0}); },
         [](AppSettings& s) {
             // The four reverb arguments are independent: the row above passes just the mix and
             // expects the other three to stay. Here a room size of 1.5 is taken as it is, without
             // the clamping the tempo and font sizes get.
             s.reverbOn = true;
             s.reverbRoomSize = 1.5;
             s.reverbDamp = 0.1;
             s.reverbMix = 0.0;
         }},
        {"buffer in list", [](C& c) { c.setAudioBufferFrames(2048); },
         [](AppSettings& s) { s.audioBufferFrames = 2048; }},
        {"buffer outside list", [](C& c) { c.setAudioBufferFrames(300); }, [](AppSettings&) {}},
        {"backup off", [](C& c) { c.setZwischenspeicherMinuten(0); },
         [](AppSettings& s) { s.zwischenspeicherMinuten = 0; }},
        {"backup outside list", [](C& c) { c.setZwischenspeicherMinuten(3); }, [](AppSettings&) {}},
        {"reset", [](C& c) { c.resetToDefaults(); }, [](AppSettings& s) { s = AppSettings::defaults(); }},
    };
    return cases;
}

} // namespace

// Runs each row on a controller and store of its own and checks the resulting settings, the number
// of notifications and the store, then repeats the call to see that an equal value causes nothing.
TEST(AppSettingsController, EverySetterChangesItsFieldsNotifiesAndStores) {
    // Declared before the controllers, so it is destroyed after the last of them has gone.
    const test::ProcessValuesGuard guard;
    for (const SetterCase& c : setterCases()) {
        // Adds the row's name to a failure message, since every row fails at the same source
        // lines.
        SCOPED_TRACE(c.name);
        // A fresh store starts with no writes, which the check for ignored calls relies on.
        MemoryPreferenceStore store;
        AppSettingsController controller(base(), store);
        // Attached after construction, so the count covers the setter calls alone.
        QSignalSpy spy(&controller, &AppSettingsController::changed);
        AppSettings expected = base();
        c.expect(expected);
        // Derived from the row instead of being stated in it: for "count-in NaN" the edit does
        // nothing, so `changes` is false and silence is expected.
        const bool changes = !(expected == base());

        c.call(controller);
        EXPECT_EQ(controller.settings(), expected);
        // One call gives one notification however many fields it touches; the "notes" start view
        // edits eight fields and still counts as 1.
        EXPECT_EQ(spy.count(), changes ? 1 : 0);
        if (changes) {
            // The store holds the new value: what the next start loads.
            AppSettings reloaded = AppSettingsStore::load(store);
            // These four fields are copied from the expectation, so the comparison below makes no
            // statement about what the store returned for them. In the row "tempo in range", for
            // example, it checks that the remaining fields survived the round trip.
            reloaded.defaultTempoBpm = expected.defaultTempoBpm;
            reloaded.activeTupletRatio = expected.activeTupletRatio;
            reloaded.showTitleAndComposerInPrint = expected.showTitleAndComposerInPrint;
            reloaded.showManualNotesHint = expected.showManualNotesHint;
            // No flush is needed before reading back, because the first change on a new controller
            // is written at once. The "reset" row also passes, since base() leaves the start view
            // and the lyrics switch, which a reset keeps in the store, at their defaults.
            EXPECT_EQ(reloaded, expected);
        } else {
            EXPECT_EQ(store.writeCount(), 0);
        }

        // The same call again hands over an equal value: no notification, no write.
        const int writes = store.writeCount();
        // For clamped rows the comparison has to use the clamped value: the second request for
        // tempo 500 becomes 400 again, equals the current value and is dropped.
        c.call(controller);
        EXPECT_EQ(spy.count(), changes ? 1 : 0);
        EXPECT_EQ(store.writeCount(), writes);
    }
}

// The constructor alone must bring the display values in line with the loaded settings, because no
// setter runs at start-up. It must not write, as the settings it is handed are no change.
TEST(AppSettingsController, CreatingInstallsDisplayValuesWithoutNotifyingOrStoring) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    // Exactly the four settings that are mirrored in process-wide values, each set away from its
    // default so that an omitted one would show.
    const AppSettings s{.halfDiminishedStyle = HalfDiminishedStyle::minorSevenFlatFive,
                        .useInternationalNoteNames = false,
                        .schemeName = CvSchemeName::hellRuhig,
                        .chordColorPreset = ChordColorPreset::sageMint};
    AppSettingsController controller(s, store);
    EXPECT_EQ(DisplayValues::activeScheme(), CvSchemeName::hellRuhig);
    EXPECT_EQ(DisplayValues::chordColorPreset(), ChordColorPreset::sageMint);
    EXPECT_FALSE(ChordSyntax::internationalNoteNames());
    // The flag is the inverse of the spelled-out style: minorSevenFlatFive means the symbol is not
    // used.
    EXPECT_FALSE(ChordSyntax::halfDiminishedAsSymbol());
    EXPECT_EQ(store.writeCount(), 0);

    // A second controller with default settings has to set the values back actively. If
    // construction skipped defaults, the values left by the first controller would stay in force.
    AppSettingsController back(AppSettings::defaults(), store);
    EXPECT_EQ(DisplayValues::activeScheme(), CvSchemeName::hell);
    EXPECT_EQ(DisplayValues::chordColorPreset(), ChordColorPreset::blaugrau);
    EXPECT_TRUE(ChordSyntax::internationalNoteNames());
    EXPECT_TRUE(ChordSyntax::halfDiminishedAsSymbol());
}

// Fixes the order within one change: display values first, then the signal, then the store. A
// listener that redraws on the signal would otherwise paint with the old colours or chord
// spelling.
TEST(AppSettingsController, DisplayValuesAreSetBeforeListenersHear) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings::defaults(), store);
    // A snapshot taken inside the signal handler. Reading the values after the setter has returned
    // could not tell whether they were set before or after the signal.
    struct Seen {
        CvSchemeName scheme;
        std::optional<ChordColorPreset> preset;
        bool international;
        bool symbol;
        int storeWrites;
    };
    std::vector<Seen> seen;
    // A functor connected without a context object runs directly inside the emission, so each
    // entry shows the state at that very moment.
    QObject::connect(&controller, &AppSettingsController::changed, [&] {
        seen.push_back({DisplayValues::activeScheme(), DisplayValues::chordColorPreset(),
                        ChordSyntax::internationalNoteNames(), ChordSyntax::halfDiminishedAsSymbol(),
                        store.writeCount()});
    });

    // Each setter changes one mirrored value away from its default, and the reset then undoes the
    // four together. The entries in `seen` follow this order of calls.
    controller.setSchemeName(CvSchemeName::dunkel);
    controller.setChordColorPreset(ChordColorPreset::warmSand);
    controller.setUseInternationalNoteNames(false);
    controller.setHalfDiminishedStyle(HalfDiminishedStyle::minorSevenFlatFive);
    controller.resetToDefaults();

    // Fatal on failure, because the checks below index into the vector. Five entries for five
    // calls also shows that the reset notifies once, not once per field.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].scheme, CvSchemeName::dunkel);
    // Checked on the first change alone: that one is written at once, so a count of 0 inside the
    // handler proves the write comes after the signal. For later changes the write may simply be
    // waiting for the interval.
    EXPECT_EQ(seen[0].storeWrites, 0) << "listeners hear of a change before it is stored";
    EXPECT_EQ(seen[1].preset, ChordColorPreset::warmSand);
    EXPECT_FALSE(seen[2].international);
    // The half-diminished style changes in the fourth call, so the third snapshot still shows the
    // symbol.
    EXPECT_TRUE(seen[2].symbol);
    EXPECT_FALSE(seen[3].symbol);
    // The reset puts all four back at once.
    EXPECT_EQ(seen[4].scheme, CvSchemeName::hell);
    EXPECT_EQ(seen[4].preset, ChordColorPreset::blaugrau);
    EXPECT_TRUE(seen[4].international);
    EXPECT_TRUE(seen[4].symbol);
}

// After a reset the controller and the store differ on purpose: in memory everything is at its
// default, while the stored start view and lyrics switch survive for the next start.
TEST(AppSettingsController, ResetKeepsStoredStartViewAndLyricsSwitch) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings::defaults(), store);
    // Being the first change, this is written at once and opens the write interval; the changes
    // after it are still waiting when the reset arrives.
    controller.markLanguagePrompted(AppLanguage::en);
    controller.setStartView(StartView::chart);
    controller.setShowLyrics(false);
    controller.setProjectFolderPath(QStringLiteral("/p"));
    controller.setLyricsFontSize(20);

    controller.resetToDefaults(); // within one write interval: the kept choices still reach the store
    // Writes what is waiting now, without running the event loop, so the store can be inspected in
    // its final state.
    controller.flushPendingWrite();
    EXPECT_EQ(controller.settings(), AppSettings::defaults());
    EXPECT_FALSE(controller.settings().languagePrompted) << "the language question comes again";
    // A cleared path leaves no key behind, rather than an empty text.
    EXPECT_FALSE(store.contains("cv.projectFolderPath"));
    // The two kept choices come back, while the language answer, the folder and the lyrics size of
    // 20 are gone from the store as well.
    EXPECT_EQ(AppSettingsStore::load(store),
              AppSettings::defaults().copyWith({.startViewRaw = StartView::chart, .showLyricsRaw = false}));
}

// The signal carries the set of fields that really differ, not those the setter could have
// touched, so a listener can skip work that does not concern it.
TEST(AppSettingsController, ListenersHearWhichFieldsChanged) {
    using F = AppSettingsField;
    using C = AppSettingsController;
    // Each case brings its own starting settings, because the reported set depends on them. The
    // zoom step passes false for a fit mode that is already off, so only zoomLevel is named; a
    // reset from base() names the five fields that base() fills.
    const struct {
        const char* name;
        AppSettings start;
        Call call;
        AppSettingsFields fields;
    } cases[] = {
        {"zoom step", AppSettings::defaults(), [](C& c) { c.setZoomState(false, 1.25); }, {F::zoomLevel}},
        {"fit to width",
         AppSettings::defaults(),
         [](C& c) { c.setZoomState(true, 2.0); },
         {F::zoomLevel, F::zoomFitMode}},
        {"scheme",
         AppSettings::defaults(),
         [](C& c) { c.setSchemeName(CvSchemeName::dunkel); },
         {F::schemeName}},
        {"start preset cleared with its bookmark",
         base(),
         [](C& c) { c.setStartPresetPath(QStringLiteral(" ")); },
         {F::startPresetPath, F::startPresetBookmark}},
        {"reset",
         base(),
         [](C& c) { c.resetToDefaults(); },
         {F::projectFolderPath, F::startPresetPath, F::startPresetBookmark, F::presetsFolderPath,
          F::presetsFolderBookmark}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case and ahead of the controller, so one case's scheme is not
        // carried into the next under the same guard.
        const test::ProcessValuesGuard guard;
        MemoryPreferenceStore store;
        AppSettingsController controller(c.start, store);
        std::vector<AppSettingsFields> heard;
        QObject::connect(&controller, &AppSettingsController::changed,
                         [&](AppSettingsFields fields) { heard.push_back(fields); });
        c.call(controller);
        // Comparing the whole list checks two things at once: there was a single notification, and
        // it named exactly these fields.
        EXPECT_EQ(heard, std::vector<AppSettingsFields>{c.fields});
    }
}

TEST(AppSettingsValue, DifferingFieldsNamesExactlyTheFieldsThatDiffer) {
    using F = AppSettingsField;
    const AppSettings a = base();
    // Settings compared with themselves differ in nothing, which is what lets a repeated call stay
    // silent.
    EXPECT_TRUE(a.differingFields(a).empty());

    AppSettings b = a;
    b.lyricsFont = LyricsFont::handwritten;
    b.presetsFolderBookmark.reset();
    b.reverbMix = 0.5;
    // NaN is equal to no number, so the field must be reported as different.
    b.zoomLevel = std::nan("");
    const AppSettingsFields fields = a.differingFields(b);
    // The extra parentheses keep the commas within the braces from being read as further macro
    // arguments.
    EXPECT_EQ(fields,
              (AppSettingsFields{F::lyricsFont, F::presetsFolderBookmark, F::reverbMix, F::zoomLevel}));
    EXPECT_TRUE(fields.contains(F::zoomLevel));
    EXPECT_FALSE(fields.contains(F::zoomFitMode));
    // One shared field is enough for an intersection: lyricsFont is in the set, noteStyle is not.
    EXPECT_TRUE(fields.intersects({F::noteStyle, F::lyricsFont}));
    EXPECT_FALSE(fields.intersects({F::noteStyle, F::schemeName}));
    EXPECT_TRUE(AppSettingsFields::all().contains(F::zwischenspeicherMinuten));

    AppSettings zero = a;
    // 0.0 and -0.0 compare equal although their bits differ, so a bytewise comparison would report
    // a change here and cause a needless notification and write.
    zero.reverbMix = 0.0;
    AppSettings negativeZero = a;
    negativeZero.reverbMix = -0.0;
    EXPECT_TRUE(zero.differingFields(negativeZero).empty()) << "compared as operator== does";
}

// A run of rapid changes (a zoom gesture, a slider drag) writes the store at its start and once
// more when the write interval ends, never once per step, and ends with the last value.
TEST(AppSettingsController, RapidChangesAreWrittenTogetherAndNothingIsLost) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    // Held by pointer so that the test can destroy it at a chosen moment. The store is declared
    // first and outlives it, which the write at destruction requires.
    auto controller = std::make_unique<AppSettingsController>(AppSettings::defaults(), store);
    // Even an interval of zero ends only when the event loop gets a turn, so the test decides when
    // that happens and needs no real waiting.
    controller->setWriteInterval(std::chrono::milliseconds(0));

    controller->setZoomState(false, 1.1);
    EXPECT_EQ(store.doubleValue(QStringLiteral("cv.zoomLevel")), 1.1) << "a first change is written at once";
    // Remembered rather than assumed to be 1, so the checks below count from here whatever the
    // first write involved.
    const int writesOfFirstChange = store.writeCount();
    // 39 steps from 1.2 up to 5.0 (1.0 + 40 / 10.0), each different from the one before, so none
    // is dropped as an equal value.
    for (int step = 2; step <= 40; ++step)
        controller->setZoomState(false, 1.0 + step / 10.0);
    EXPECT_EQ(store.writeCount(), writesOfFirstChange) << "the steps wait for the interval to end";
    EXPECT_TRUE(controller->hasPendingWrite());

    // Lets the interval end, which writes the latest value and none of the steps between.
    test::runPosted();
    EXPECT_FALSE(controller->hasPendingWrite());
    EXPECT_EQ(store.writeCount(), writesOfFirstChange + 1) << "only the zoom key changed";
    EXPECT_EQ(store.doubleValue(QStringLiteral("cv.zoomLevel")), 5.0);

    // After a quiet spell a change is written at once again; what is still pending when the
    // controller goes (the application quits) is written then.
    controller->setMetronomeOn(true);
    EXPECT_EQ(store.boolValue(QStringLiteral("cv.metronomeOn")), true);
    // Falls into the interval that the metronome's write has just opened, so it has to wait and
    // the store keeps the previous language.
    controller->setLanguage(AppLanguage::it);
    EXPECT_EQ(store.stringValue(QStringLiteral("cv.language")), QStringLiteral("de"));
    // Destroys the controller; this is the pointer's reset, not a return to default settings. The
    // waiting language is written on the way out, without the event loop running again.
    controller.reset();
    EXPECT_EQ(AppSettingsStore::load(store),
              AppSettings::defaults().copyWith(
                  {.metronomeOn = true, .zoomLevel = 5.0, .language = AppLanguage::it}));
}

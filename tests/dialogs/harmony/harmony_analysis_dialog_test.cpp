// The harmony analysis dialog on screen: its width rules, the rows and their columns, the switches,
// listening, Apply and Cancel, the texts in two languages and its pictures.
#include "dialogs/harmony/harmony_analysis_dialog.h"

#include "audio/audio_engine_fakes.h"
#include "dialogs/dialog_test_window.h"
#include "dialogs/harmony/harmony_buttons.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "support/disk_audio.h"
#include "support/image_compare.h"
#include "theme/cv_colors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtEndian>

using namespace cv;
using namespace cv::test;

namespace {

// Notes follow one another without gaps, one beat each from beat 0, so four pitches fill four
// beats and a single pitch leaves the rest of the bar open.
BarPtr melodyBar(std::initializer_list<int> pitches, QList<ChordBar> chords = {}) {
    Bar b;
    double t = 0;
    for (int p : pitches) {
        b.notes << Note{.startBeat = t, .lengthBeats = 1, .pitchMidi = p};
        t += 1;
    }
    b.chordBars = std::move(chords);
    return Bar::make(std::move(b));
}

// A chord lasting four beats, as long as the four notes of the full melody bars below.
ChordBar block(const QString& text) {
    ChordBar c;
    c.lengthBeats = 4;
    c.chord = text;
    return c;
}

// Eight bars in C major with a few chords, one bar without notes, one whose only note fits no chord.
SongPtr richSong() {
    // Just the bars with index 0 and 2 have chords; index 1 is the bar that the listening, setting
    // and filling tests work on. Index 5 is empty and index 6 holds the single pitch 61. The tests
    // name bars by these indices, so inserting a bar shifts their expectations.
    return Song::make(
        {.title = QStringLiteral("Rich"),
         .bars = {melodyBar({60, 64, 67, 72}, {block(QStringLiteral("Cmaj7"))}), melodyBar({65, 69, 72, 69}),
                  melodyBar({67, 71, 74, 71}, {block(QStringLiteral("G7"))}), melodyBar({69, 72, 76, 72}),
                  melodyBar({62, 65, 69, 65}), Bar::make(), melodyBar({61}), melodyBar({72, 67, 64, 60})}});
}

SongPtr emptySong() {
    return Song::make({.bars = {Bar::make(), Bar::make(), Bar::make()}});
}

// Opens the analysis on a song, with or without an audio engine, and keeps its answer. The rig
// stands before the window so that the window, destroyed first, never outlives the engine whose
// plain pointer the dialog was given.
struct HarmonyFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings;
    AppSettingsScope scope{settings};
    std::unique_ptr<EngineRig> rig;
    DialogWindow w;
    // Two levels tell three states apart. The outer optional is empty until the dialog answers; an
    // answer with an empty inner one means closed without applying; a filled inner one holds the
    // song handed back.
    std::optional<std::optional<SongPtr>> answer;

    explicit HarmonyFixture(SongPtr song, bool withEngine = false, AppLanguage language = AppLanguage::en)
        : settings(
              AppSettings{.language = language, .useInternationalNoteNames = language != AppLanguage::de},
              preferences) {
        // The pictures are taken in the program's own fonts.
        static const bool fonts =
            registerMusicFonts(QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts"))).isEmpty();
        EXPECT_TRUE(fonts);
        // Without a rig the dialog is given a null engine, which is the case where the listening
        // controls are absent.
        if (withEngine) rig = std::make_unique<EngineRig>();
        showHarmonyAnalysisDialog(&w.window, scope, rig ? rig->engine.get() : nullptr, std::move(song))
            .then(&w.guard, [this](const std::optional<SongPtr>& r) { answer = r; });
        settle();
    }
    HarmonyAnalysisDialog* dialog() const {
        return w.find<HarmonyAnalysisDialog>(QStringLiteral("HarmonyAnalysisDialog"));
    }
    // Null when the dialog has closed and also when the song gives it no rows to show, so the
    // other helpers need a dialog with rows.
    HarmonyBarRows* rows() const { return dialog() ? dialog()->barRows() : nullptr; }
    // Bars without notes have no row, so row and bar index drift apart: in the rich song bar index
    // 6 is row 5. The result is -1 for a bar not listed.
    int rowOf(int bar) const {
        const auto& looks = rows()->rows();
        for (int i = 0; i < looks.size(); ++i)
            if (looks[i].bar == bar) return i;
        return -1;
    }
    void clickIn(QWidget* widget, QRect box) {
        // The layout reports a control that is not there as an empty rectangle, and clicking its
        // centre would hit something else. This ASSERT leaves just the helper; the calling test
        // goes on.
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(widget, Qt::LeftButton, {}, box.center());
        settle();
    }
};

} // namespace

TEST(HarmonyLayout, TheWidthFollowsTheMeasuredTextsBetweenItsLimits) {
    const struct Case {
        int columns;
        // The measured text widths go in here. The expected columns fit simple sums: 24 is added
        // to the chord, so 40 gives 64, and 32 to candidate plus percent, so 40 + 30 gives 102.
        // The chord column is held between 52 and 120.
        double chord, candidate, percent, hint;
        // The sum in the fourth case is 132 + 64 + 324 + 90 = 610, which stands as it is. The same
        // sum gives 838 for the third case, cut to 832, and 520 for the first, raised to 600.
        double chordColumn, button, width;
    } cases[] = {
        // Few short candidates: the dialog keeps its least width.
        {3, 10, 14, 30, 90, 52, 76, 600},
        // A long current chord widens its column up to 120, no further.
        {3, 200, 14, 30, 90, 120, 76, 600},
        {4, 80, 60, 30, 90, 104, 122, 832},
        // In between the sum of the columns stands as it is.
        {3, 40, 40, 30, 90, 64, 102, 132 + 64 + 3 * 108 + 90},
        // No candidate measured at all still gives one column.
        {0, 0, 0, 30, 90, 52, 62, 600},
    };
    for (const Case& c : cases) {
        const HarmonyMasse m = harmonyMasseFromWidths(c.columns, c.chord, c.candidate, c.percent, c.hint);
        EXPECT_EQ(m.chordColumn, c.chordColumn);
        EXPECT_EQ(m.buttonWidth, c.button);
        EXPECT_EQ(m.dialogWidth, c.width);
        // The last case asks for 0 columns, and the result must still have one.
        EXPECT_GE(m.columns, 1);
    }
}

TEST(HarmonyDialog, RowsLineUpAndABarWithoutCandidatesSaysSo) {
    HarmonyFixture f(richSong());
    ASSERT_NE(f.dialog(), nullptr);
    // The measured width is fractional, so it is cut to whole pixels as the widget's width is.
    EXPECT_EQ(f.dialog()->width(), static_cast<int>(f.dialog()->masse().dialogWidth));
    HarmonyBarRows* rows = f.rows();
    ASSERT_NE(rows, nullptr);
    QList<int> bars;
    for (const HarmonyRowLook& r : rows->rows())
        bars << r.bar;
    EXPECT_EQ(bars, (QList<int>{0, 1, 2, 3, 4, 6, 7})) << "bar 5 has no notes of its own";
    EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("HarmonySkipped")),
              QStringList{QStringLiteral("One bar without notes of your own is not listed.")});

    // Looked up by bar because the empty bar before it has no row.
    const int noFit = f.rowOf(6);
    EXPECT_TRUE(rows->rows()[noFit].candidates.isEmpty());
    const QRect box = rows->noFitRect(noFit);
    const HarmonyMasse& m = rows->masse();
    // The message takes the place of the whole candidate area: all button columns plus the gaps of
    // 6 between them. Three columns of 76 would give 228 + 12 = 240.
    EXPECT_EQ(box.width(), static_cast<int>(m.columns * m.buttonWidth + (m.columns - 1) * 6));
    // Every row's n-th cell stands at the same x.
    for (int r = 0; r < rows->rows().size(); ++r) {
        // The first row serves as the yardstick for the others, whatever number of candidates they
        // have.
        for (int c = 0; c < rows->rows()[r].candidates.size(); ++c)
            EXPECT_EQ(rows->candidateRect(r, c).left(), rows->candidateRect(0, c).left());
    }
    EXPECT_EQ(rows->rows()[f.rowOf(0)].chord, QStringLiteral("Cmaj7"));
    EXPECT_FALSE(rows->removeRect(f.rowOf(0)).isEmpty());
    EXPECT_TRUE(rows->removeRect(f.rowOf(1)).isEmpty()) << "no chord, nothing to remove";
}

TEST(HarmonyDialog, WithoutAnEngineThereIsNothingToListenWith) {
    for (const bool engine : {false, true}) {
        SCOPED_TRACE(engine);
        HarmonyFixture f(richSong(), engine);
        // The switch for the notes must exist exactly when there is an engine. The other two
        // switches do not depend on sound and are expected in both turns.
        EXPECT_EQ(f.w.find(QStringLiteral("HarmonySwitch_noten")) != nullptr, engine);
        EXPECT_NE(f.w.find(QStringLiteral("HarmonySwitch_kette")), nullptr);
        EXPECT_NE(f.w.find(QStringLiteral("HarmonySwitch_septimen")), nullptr);
        EXPECT_EQ(f.rows()->listenRect(0).isEmpty(), !engine);
    }
}

TEST(HarmonyDialog, AListenTapSoundsTheBarThroughTheEngine) {
    HarmonyFixture f(richSong(), true);
    AudioEngine& engine = *f.rig->engine;
    EXPECT_TRUE(engine.auditionHeld().isEmpty());
    // Bar 1 has no chord yet: the suggestion plays.
    const int row = f.rowOf(1);
    // Taken from the dialog's state before the tap, so the test does not fix which chord the
    // analysis has to suggest.
    const QString suggestion = f.dialog()->state().empfehlung(1).value();
    f.clickIn(f.rows(), f.rows()->listenRect(row));
    // The engine itself is asked which keys belong to the chord, so a change in how chords are
    // voiced does not break this test.
    const QList<int> keys = engine.chordPreviewKeys(suggestion);
    for (int k : keys)
        EXPECT_TRUE(engine.auditionHeld().contains(k)) << k;
    EXPECT_EQ(f.dialog()->state().song()->bars[1]->chordBars.size(), 0) << "listening sets nothing";
    // Closing stops it.
    QTest::keyClick(f.dialog(), Qt::Key_Escape);
    settle();
    // Held notes must end with the dialog, or they would go on sounding with nothing left on
    // screen to stop them.
    EXPECT_TRUE(engine.auditionHeld().isEmpty());
    ASSERT_TRUE(f.answer);
    // The answer has arrived, but its inner part is empty: Escape hands back no song.
    EXPECT_FALSE(*f.answer);
}

TEST(HarmonyDialog, AListenTapIsHeardOnTheRealOutput) {
    // Declared first and therefore destroyed last, so the output is there for the engine's whole
    // life.
    test::DiskAudio device;
    MemoryPreferenceStore preferences;
    AppSettingsController settings(AppSettings{.language = AppLanguage::en}, preferences);
    AppSettingsScope scope(settings);
    AudioEngine engine(AudioEngineParts{
        .soundFont = SoundFontSource::fromFile(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"))});
    // The window comes after the engine for the same reason as in the fixture: the dialog holds a
    // plain pointer to the engine.
    DialogWindow w;
    showHarmonyAnalysisDialog(&w.window, scope, &engine, richSong());
    settle();
    auto* dialog = w.find<HarmonyAnalysisDialog>(QStringLiteral("HarmonyAnalysisDialog"));
    ASSERT_NE(dialog, nullptr);
    HarmonyBarRows* rows = dialog->barRows();
    // Row 1 is bar index 1 here, since the bars before it are listed. The click is followed by a
    // wait for sound, not by a fixed pause.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->listenRect(1).center());
    // A preview sounds softer than playback; silence stays within a few steps of 0.
    EXPECT_TRUE(device.waitForPeakAbove(200)) << "the bar is heard";
    w.window.close();
    settle();
}

TEST(HarmonyDialog, ACandidateClickSetsAndMarksItAndApplyHandsTheSongBack) {
    HarmonyFixture f(richSong());
    // Kept to compare the result with later. The dialog is gone after Apply, so its state cannot
    // be asked then.
    const SongPtr given = f.dialog()->state().givenSong();
    const int row = f.rowOf(1);
    // A copy, because the click below changes the rows while the candidates read here are still
    // needed.
    const HarmonyRowLook look = f.rows()->rows()[row];
    ASSERT_GE(look.candidates.size(), 2);
    // The second candidate is used so that a dialog that simply set its first suggestion would
    // fail.
    const QString second = look.candidates[1].chord;
    f.clickIn(f.rows(), f.rows()->candidateRect(row, 1));
    EXPECT_EQ(f.rows()->rows()[row].chord, second) << "the row shows the chord set";
    EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("HarmonyEffect")),
              QStringList{QStringLiteral("Apply will write: 1 chord. The notes are not touched.")});

    // Removing it counts nothing: the bar had no chord.
    f.clickIn(f.rows(), f.rows()->removeRect(row));
    // A removed chord leaves two traces: the row is marked as cleared, and it has no chord any
    // more.
    EXPECT_TRUE(f.rows()->rows()[row].cleared);
    EXPECT_FALSE(f.rows()->rows()[row].chord);
    // Sets the chord again, so that Apply has something to write after the removal.
    f.clickIn(f.rows(), f.rows()->candidateRect(row, 1));

    click(f.w.find(QStringLiteral("HarmonyApply")));
    ASSERT_TRUE(f.answer);
    ASSERT_TRUE(*f.answer);
    const SongPtr result = **f.answer;
    ASSERT_EQ(result->bars[1]->chordBars.size(), 1);
    EXPECT_EQ(result->bars[1]->chordBars[0].chord, second);
    // A bar that was not touched comes back equal to the one given.
    EXPECT_EQ(result->bars[0], given->bars[0]);
    // Applying also writes the key, and in its German spelling although the dialog runs in
    // English. The stored name does not follow the language on screen.
    EXPECT_EQ(result->keyName, QStringLiteral("C-Dur"));
    EXPECT_EQ(f.dialog(), nullptr);
}

TEST(HarmonyDialog, CancelEscapeAndABesideClickHandBackNothingButKeepTheSeventhsSwitch) {
    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way);
        HarmonyFixture f(richSong());
        // This switch is written to the settings at once, without waiting for Apply, and so it
        // survives a cancel.
        click(f.w.find(QStringLiteral("HarmonySwitch_septimen")));
        EXPECT_TRUE(f.settings.settings().harmonySevenths);
        // Makes a choice first, so that cancelling has something to throw away.
        f.clickIn(f.rows(), f.rows()->candidateRect(0, 0));
        if (way == 0) click(f.w.find(QStringLiteral("HarmonyCancel")));
        if (way == 1) {
            QTest::keyClick(f.dialog(), Qt::Key_Escape);
            settle();
        }
        if (way == 2) f.w.clickBeside(QStringLiteral("HarmonyAnalysisLayer"));
        ASSERT_TRUE(f.answer);
        EXPECT_FALSE(*f.answer);
        EXPECT_TRUE(f.settings.settings().harmonySevenths) << "the stored switch stays";
    }
}

TEST(HarmonyDialog, SwitchesToggleAndUnfoldTheirExplanations) {
    HarmonyFixture f(richSong(), true);
    // This switch is static and shared by all dialogs in the process. The value is saved here and
    // put back at the end; otherwise later tests would start from the changed one.
    const bool notesBefore = HarmonyDialogState::mitNoten();
    click(f.w.find(QStringLiteral("HarmonySwitch_kette")));
    // The chain starts switched on, so one click turns it off. After that no row may be marked as
    // differing.
    EXPECT_FALSE(f.dialog()->state().kette());
    for (const HarmonyRowLook& r : f.rows()->rows())
        EXPECT_FALSE(r.differs);
    click(f.w.find(QStringLiteral("HarmonySwitch_noten")));
    EXPECT_NE(HarmonyDialogState::mitNoten(), notesBefore);
    EXPECT_EQ(f.w.find(QStringLiteral("HarmonyExplanation_septimen")), nullptr);
    click(f.w.find(QStringLiteral("HarmonyExplain_septimen")));
    // The explain button sits with the switch but must leave the stored setting alone, which
    // starts as off.
    EXPECT_FALSE(f.settings.settings().harmonySevenths) << "the explain button does not switch";
    QLabel* text = f.w.find<QLabel>(QStringLiteral("HarmonyExplanation_septimen"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Suggests the seventh chords of the key")));
    click(f.w.find(QStringLiteral("HarmonyExplain_septimen")));
    EXPECT_EQ(f.w.find(QStringLiteral("HarmonyExplanation_septimen")), nullptr);
    HarmonyDialogState::setMitNoten(notesBefore);
}

TEST(HarmonyDialog, TheHelpButtonsOpenTheHelpBrowserOverTheDialog) {
    // The part after "HarmonyHelp_" differs between the two buttons, one for the dialog as a whole
    // and one for the bars.
    for (const char* id : {"HarmonyHelp_dialog.harmony", "HarmonyHelp_dialog.harmony.bars"}) {
        SCOPED_TRACE(id);
        HarmonyFixture f(richSong());
        click(f.w.find(QLatin1String(id)));
        QWidget* browser = f.w.find(QStringLiteral("HelpBrowser"));
        ASSERT_NE(browser, nullptr);
        click(f.w.find(QStringLiteral("HelpBrowserClose")));
        EXPECT_EQ(f.w.find(QStringLiteral("HelpBrowser")), nullptr);
        EXPECT_NE(f.dialog(), nullptr) << "the analysis stays open under it";
        // The outer optional is still empty, so neither opening nor closing the help has ended the
        // analysis.
        EXPECT_FALSE(f.answer);
    }
}

TEST(HarmonyDialog, FillEmptyBarsPutsTheSuggestionsIn) {
    HarmonyFixture f(richSong());
    HarmonyDialogState& st = f.dialog()->state();
    // Read before the click, because filling changes the very state the suggestion comes from.
    const QString forBar1 = st.empfehlung(1).value();
    click(f.w.find(QStringLiteral("HarmonyFill")));
    EXPECT_EQ(f.rows()->rows()[f.rowOf(1)].chord, forBar1);
    EXPECT_EQ(f.rows()->rows()[f.rowOf(0)].chord, QStringLiteral("Cmaj7")) << "existing chords stay";
    EXPECT_FALSE(f.rows()->rows()[f.rowOf(6)].chord) << "no candidate, nothing filled";
}

TEST(HarmonyDialog, TheTextsInEnglishAndGerman) {
    const struct Case {
        AppLanguage language;
        QString title, section, apply, cancel, nothing;
    } cases[] = {
        {AppLanguage::en, QStringLiteral("Harmony analysis"), QStringLiteral("What the song sounds like"),
         QStringLiteral("Apply to song"), QStringLiteral("Cancel"),
         QStringLiteral("Nothing would be written yet. Until you apply, the song stays as it is.")},
        {AppLanguage::de, QStringLiteral("Harmonieanalyse"), QStringLiteral("Wonach der Song klingt"),
         QStringLiteral("In den Song übernehmen"), QStringLiteral("Abbrechen"),
         QStringLiteral("Noch würde nichts geschrieben. Bis du übernimmst, bleibt der Song, wie er ist.")},
    };
    for (const Case& c : cases) {
        HarmonyFixture f(richSong(), false, c.language);
        const CvStrings strings(c.language);
        // Two checks work together: this one shows that the dialog uses the text of its language,
        // and the next that this text has the expected wording. Either alone would miss a mistake
        // in the other half.
        EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("HarmonyTitle")),
                  QStringList{strings.harmonyTitle()});
        EXPECT_EQ(strings.harmonyTitle(), c.title);
        EXPECT_TRUE(labelTexts(f.dialog(), QStringLiteral("HarmonySection")).contains(c.section));
        EXPECT_EQ(f.w.find<HarmonyKnopf>(QStringLiteral("HarmonyApply"))->label(), c.apply);
        EXPECT_EQ(f.w.find<HarmonyKnopf>(QStringLiteral("HarmonyCancel"))->label(), c.cancel);
        EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("HarmonyEffect")), QStringList{c.nothing});
    }
}

TEST(HarmonyDialog, ASongWithoutMaterialShowsOnlyTheNoNotesText) {
    const SongPtr song = emptySong();
    HarmonyFixture f(song);
    ASSERT_NE(f.dialog(), nullptr);
    // With no rows to measure, the dialog has its least width.
    EXPECT_EQ(f.dialog()->width(), 600);
    EXPECT_EQ(
        labelTexts(f.dialog(), QStringLiteral("HarmonyNoNotes")),
        QStringList{QStringLiteral("Nothing to work with yet. Write a few notes or set some chords, and I "
                                   "will tell you what it sounds like.")});
    EXPECT_EQ(f.w.find(QStringLiteral("HarmonyKeyRow")), nullptr);
    // There is no row widget at all in this case, so rowOf and clickIn(f.rows(), ...) must not be
    // used here.
    EXPECT_EQ(f.rows(), nullptr);
    EXPECT_EQ(f.w.find(QStringLiteral("HarmonyFill")), nullptr);
    click(f.w.find(QStringLiteral("HarmonyApply")));
    // Both levels are checked: the dialog has answered, and the answer holds a song. Apply
    // therefore works even when nothing could be analysed.
    ASSERT_TRUE(f.answer && *f.answer);
    EXPECT_EQ(**f.answer, song) << "no key chosen: the song as it was given";
}

TEST(HarmonyDialog, ReferencePicturesOfARichAndAnEmptySong) {
    const bool update = qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN");
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/dialog-images");
    QDir().mkpath(outDir);
    const struct Case {
        const char* name;
        SongPtr song;
    } cases[] = {{"harmony_rich", richSong()}, {"harmony_empty", emptySong()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine is switched on so that the listening controls are in the picture too.
        HarmonyFixture f(c.song, true);
        QWidget* layer = f.w.find(QStringLiteral("HarmonyAnalysisLayer"));
        ASSERT_NE(layer, nullptr);
        // The dialog with the panel the host draws behind it.
        const QRect box = f.dialog()->geometry().adjusted(-1, -1, 1, 1);
        const QImage image = layer->grab(box).toImage().convertToFormat(QImage::Format_ARGB32);
        // Written on every run, before anything is compared, so the build folder holds the current
        // look even when the test fails.
        image.save(outDir + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".png"));
        const QString stored =
            QStringLiteral(CV_TEST_DATA_DIR "/dialogs/") + QLatin1String(c.name) + QStringLiteral(".png");
        // In update mode the picture just taken becomes the new reference and the comparison is
        // skipped, so a run in this mode says nothing about whether the look has changed.
        if (update) {
            QDir().mkpath(QStringLiteral(CV_TEST_DATA_DIR "/dialogs"));
            ASSERT_TRUE(image.save(stored));
            continue;
        }
        const QImage expected(stored);
        ASSERT_EQ(expected.size(), image.size()) << stored.toStdString();
        // Judged by the tile that differs most, so a change in one small spot is not evened out by
        // the unchanged rest.
        EXPECT_LE(worstTileDifference(image, expected), kPictureTolerance);
    }
}

// The shell's start: which document the first tab opens (a file handed over by the desktop wins; a
// chosen start preset, the factory preset copied into the presets folder, the newest recent file or
// nothing), the start view applied, the restore question over real backup files, the title question
// only for an untouched song without a file, and the tour one second after it unless switched off.
#include "shell/start_up_sequence.h"

#include "embed/method_channel.h"
#include "i18n/cv_strings.h"
#include "shell_fixture.h"
#include "support/qstring_print.h"
#include "widgets/modal_host.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace cv;
using namespace cv::test;
using namespace std::chrono_literals;

namespace {

// Builds the shell on top of the fixture from the given settings and lets the start run as far as
// it gets without the clock moving. What a start must find, such as files, preferences or parked
// paths, goes into `before`, which is handed to the base constructor; by the time the constructor
// here returns, the first tab is already open and a test can check it at once.
struct Start : ShellFixture {
    int tours = 0;

    explicit Start(const AppSettings& start, const std::function<void(ShellFixture&)>& before = {})
        : ShellFixture(start, before) {
        // The tour opener is replaced by a counter before the shell is shown, so a tour that comes
        // due raises `tours` and opens nothing that would cover the widgets under test.
        shell->dialogOpeners().tutorial = [this] { ++tours; };
        shell->resize(1200, 800);
        shell->show();
        settle();
    }
    // Looks a widget up by object name and type among the shell's descendants and returns the
    // first visible one. Null means either absent or hidden, so the same call serves to check that
    // a panel is up and that it is gone.
    template <class W = QWidget> W* shown(const QString& name) const {
        for (W* w : shell->findChildren<W*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Sends a real left click to the middle of the named visible widget and then settles, so the
    // effects can be checked on the next line. The ASSERT leaves only this helper when the widget
    // is missing: the failure is recorded, but the calling test goes on.
    void clickOn(const QString& name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // Moves the clock in steps, so each 250 ms poll sees what the one before left.
    void wait(std::chrono::milliseconds total) {
        // The steps are whole 50 ms, so a total that is no multiple is rounded up: 100 ms gives
        // two steps, 120 ms would give three and move the clock by 150 ms.
        for (auto done = 0ms; done < total; done += 50ms) {
            timers.advance(50ms);
            settle();
        }
    }
    QString presetsFolder() const { return dir.filePath(QStringLiteral("presets")); }
};

// Starts from the quiet settings and changes only what a test names, so the start steps that are
// not under test stay as quietStart() leaves them.
AppSettings quietWith(const std::function<void(AppSettings&)>& change) {
    AppSettings s = quietStart();
    change(s);
    return s;
}

// The runner's end of "cv/fileopen" with one parked path.
struct ParkedFile {
    // Holds the path until the first call on the channel takes it; nullopt afterwards, or from the
    // beginning if nothing was handed over.
    std::optional<QString> path;
    std::unique_ptr<MethodChannel> runner;
    // The handler captures `this`, so the object must neither move nor die while calls can still
    // arrive. The tests therefore keep it in a local declared ahead of the shell.
    void install(ShellFixture& f) {
        runner = std::make_unique<MethodChannel>(QStringLiteral("cv/fileopen"), f.channels.first());
        runner->setMethodCallHandler([this](const MethodCall&, MethodChannel::Answer answer) {
            // The exchange empties `path` while reading it, so the file is handed out once: the
            // first call gets the path and a later one gets an invalid QVariant. The method name
            // is not looked at, so any call on the channel takes the file.
            const auto parked = std::exchange(path, std::nullopt);
            answer(MethodResult::success(parked ? QVariant(*parked) : QVariant()));
        });
    }
};

} // namespace

// Each row sets up preferences and files before the shell exists, then compares the first tab with
// one expected source. The "deleted preset" row sets the path to chosen.cvt but never writes the
// file: the expected result is the empty song, with no default.cvt copied in its place.
TEST(StartDocument, TheStartModeDecidesWhatTheFirstTabOpensAndAFileFromTheDesktopWins) {
    enum class Expect { nothing, factoryPreset, chosenPreset, newestRecent, parkedFile };
    struct Case {
        const char* name;
        AppStartupMode mode;
        bool chosenPreset; // a start preset is set in the settings
        bool presetExists; // and its file is there
        bool recent;       // the recent list holds two files
        bool parked;       // the desktop handed over a file at launch
        Expect expect;
    };
    const Case cases[] = {
        {"empty sheet", AppStartupMode::emptySheet, false, false, true, false, Expect::nothing},
        {"factory preset", AppStartupMode::startPreset, false, false, false, false, Expect::factoryPreset},
        {"chosen preset", AppStartupMode::startPreset, true, true, false, false, Expect::chosenPreset},
        {"deleted preset", AppStartupMode::startPreset, true, false, false, false, Expect::nothing},
        {"last project", AppStartupMode::lastProject, false, false, true, false, Expect::newestRecent},
        {"no last project", AppStartupMode::lastProject, false, false, false, false, Expect::nothing},
        {"desktop over preset", AppStartupMode::startPreset, false, false, false, true, Expect::parkedFile},
        {"desktop over recent", AppStartupMode::lastProject, false, false, true, true, Expect::parkedFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before `f`, so it is still alive when the shell is torn down, and filled inside
        // the callback so that the path is waiting when the start asks for it.
        ParkedFile parked;
        QString chosen, newest, handedOver;
        Start f(quietStart(), [&](ShellFixture& fx) {
            // The path is built from `fx` because `f` is still under construction while this
            // callback runs. It must match Start::presetsFolder(), which the checks below use.
            const QString presets = fx.dir.filePath(QStringLiteral("presets"));
            QDir().mkpath(presets);
            chosen = fx.dir.filePath(QStringLiteral("chosen.cvt"));
            if (c.presetExists) fx.songFile(QStringLiteral("chosen.cvt"), QStringLiteral("Chosen"));
            AppSettingsController& s = fx.settings;
            s.setStartupMode(c.mode);
            s.setPresetsFolderPath(presets);
            // The setting gets the path whether or not the file was written above; that gap is
            // what makes the "deleted preset" row.
            if (c.chosenPreset) s.setStartPresetPath(chosen);
            // A separate controller fills the list through the fixture's preferences, where the
            // shell's start finds it. The order of the calls matters: the file added last counts
            // as the newest, so older.cvt has to go in first.
            if (c.recent) {
                RecentFilesController recent(fx.preferences);
                const QString older = fx.songFile(QStringLiteral("older.cvt"), QStringLiteral("Older"));
                recent.add(older, fx.bookmarks.create(older));
                newest = fx.songFile(QStringLiteral("newest.cvt"), QStringLiteral("Newest"));
                recent.add(newest, fx.bookmarks.create(newest));
            }
            if (c.parked) {
                handedOver = fx.songFile(QStringLiteral("handed.cvt"), QStringLiteral("Handed over"));
                parked.path = handedOver;
                parked.install(fx);
            }
        });
        const QString factoryCopy = f.presetsFolder() + QStringLiteral("/default.cvt");
        ASSERT_EQ(f.shell->tabCount(), 1);
        // A second tab holds the new song the first one would keep.
        f.shell->neuerTab();
        f.settle();
        // The bar count of a new song is measured here instead of written as a number, so the
        // check for an empty sheet still holds if the default length changes.
        const qsizetype newSongBars = f.page(1).song()->bars.size();
        const HostedPage& page = f.page(0);
        switch (c.expect) {
        case Expect::nothing:
            EXPECT_EQ(page.song()->title, QString());
            EXPECT_EQ(page.filePath(), std::nullopt);
            EXPECT_EQ(page.song()->bars.size(), newSongBars) << "the empty new song";
            EXPECT_FALSE(QFileInfo::exists(factoryCopy)) << "the factory preset is no stand-in";
            break;
        case Expect::factoryPreset:
            ASSERT_TRUE(QFileInfo::exists(factoryCopy)) << "copied into the presets folder";
            // The copy on disk is loaded again and its bar count compared with the tab's, so the
            // test does not depend on what the factory preset contains.
            EXPECT_EQ(page.song()->bars.size(), PresetStore::load(factoryCopy).song->bars.size());
            EXPECT_EQ(page.filePath(), std::nullopt) << "a preset has no file of its own";
            break;
        case Expect::chosenPreset:
            EXPECT_EQ(page.song()->title, QStringLiteral("Chosen"));
            EXPECT_EQ(page.filePath(), std::nullopt);
            EXPECT_FALSE(QFileInfo::exists(factoryCopy));
            break;
        case Expect::newestRecent:
            EXPECT_EQ(page.song()->title, QStringLiteral("Newest"));
            EXPECT_EQ(page.filePath(), std::optional<QString>(newest));
            break;
        case Expect::parkedFile:
            EXPECT_EQ(page.song()->title, QStringLiteral("Handed over"));
            EXPECT_EQ(page.filePath(), std::optional<QString>(handedOver));
            EXPECT_FALSE(QFileInfo::exists(factoryCopy)) << "nothing else opens";
            break;
        }
    }
}

// A default.cvt with a title of its own is put in the folder before the start. Finding that title
// in the first tab shows that the existing file was read and not overwritten by a fresh factory
// copy.
TEST(StartDocument, AFactoryPresetAlreadyInTheFolderIsLoadedAsItIs) {
    Start f(quietStart(), [](ShellFixture& fx) {
        const QString presets = fx.dir.filePath(QStringLiteral("presets"));
        QDir().mkpath(presets);
        writeTextFile(
            presets + QStringLiteral("/default.cvt"),
            CvtFile::encode(*Song::make({.title = QStringLiteral("My default"), .bars = {Bar::make()}})));
        fx.settings.setStartupMode(AppStartupMode::startPreset);
        fx.settings.setPresetsFolderPath(presets);
    });
    EXPECT_EQ(f.page(0).song()->title, QStringLiteral("My default")) << "never replaced";
}

// Folder a holds one file and folder b two, so the count going from 1 to 2 shows a real reload. A
// preset's name is its file name without the extension.
TEST(StartPresets, TheListIsLoadedAtStartAndAgainWhenTheFolderSettingChanges) {
    Start f(quietStart(), [](ShellFixture& fx) {
        const QString a = fx.dir.filePath(QStringLiteral("a"));
        QDir().mkpath(a);
        writeTextFile(a + QStringLiteral("/Ballad.cvt"), CvtFile::encode(*Song::make({})));
        fx.settings.setPresetsFolderPath(a);
    });
    ASSERT_EQ(f.shell->presetBus().presets().size(), 1);
    EXPECT_EQ(f.shell->presetBus().presets()[0].name, QStringLiteral("Ballad"));
    const QString b = f.dir.filePath(QStringLiteral("b"));
    QDir().mkpath(b);
    // Both files must exist before the setting changes, because it is the change of folder that
    // triggers the reading. Nothing is settled in between, so the list has to be up to date when
    // the setter returns.
    writeTextFile(b + QStringLiteral("/Swing.cvt"), CvtFile::encode(*Song::make({})));
    writeTextFile(b + QStringLiteral("/Waltz.cvt"), CvtFile::encode(*Song::make({})));
    f.settings.setPresetsFolderPath(b);
    ASSERT_EQ(f.shell->presetBus().presets().size(), 2);
    EXPECT_EQ(f.shell->presetBus().folderPath(), std::optional<QString>(b));
}

TEST(StartView, AChosenViewSetsItsValuesTheEngineAndMidiAndCountsAsTheEmptyStart) {
    struct Case {
        StartView view;
        AppStartupMode mode;
        // Empty for the preset row, which skips the checks of chord notes and bars per line: there
        // the song comes from the preset and not from an empty sheet.
        std::optional<AutoChordNotesMode> chordNotes; // requested of the empty sheet
    };
    const Case cases[] = {
        {StartView::chart, AppStartupMode::emptySheet, AutoChordNotesMode::none},
        {StartView::notes, AppStartupMode::emptySheet, AutoChordNotesMode::triad},
        {StartView::notes, AppStartupMode::startPreset, std::nullopt},
    };
    for (const Case& c : cases) {
        // The view goes into the tens and the mode into the ones, so a failing row can be told
        // from the trace number.
        SCOPED_TRACE(static_cast<int>(c.view) * 10 + static_cast<int>(c.mode));
        Start f(quietWith([&](AppSettings& s) {
            s.startViewRaw = c.view;
            s.startupMode = c.mode;
            // The patch and the notation switch start with values other than those expected at the
            // end (40 against 0, true against false), so the checks fail if the view leaves them
            // alone.
            s.instrumentPatch = 40;
            s.showNotationInModeA = true;
        }));
        const AppSettings& now = f.settings.settings();
        EXPECT_EQ(now.globalModus, c.view == StartView::chart ? SongModus::modeA : SongModus::modeB);
        EXPECT_FALSE(now.showNotationInModeA);
        EXPECT_EQ(now.instrumentPatch, 0);
        EXPECT_EQ(f.shell->audioEngine().instrument(), 0);
        EXPECT_FALSE(f.shell->audioEngine().loopEnabled());
        EXPECT_FALSE(f.shell->audioEngine().repeatPlaybackOn());
        ASSERT_NE(f.shell->midiInput(), nullptr);
        EXPECT_EQ(f.shell->midiInput()->mode(), MidiInputMode::audition);
        const HostedPage& page = f.page(0);
        if (c.chordNotes) {
            EXPECT_EQ(page.song()->autoChordNotesMode, *c.chordNotes);
            EXPECT_EQ(page.song()->barsPerLine, 4);
        }
        EXPECT_FALSE(f.shell->tab(0).songInfo().dirty()) << "the changes belong to the empty start";
        // The view writes into the song, as the chord notes and bars per line above show, yet it
        // must leave no undo step; otherwise the first undo in a fresh song would take back part
        // of the start view.
        EXPECT_FALSE(f.shell->tab(0).undoRedo().canUndo());
    }
}

TEST(StartView, TheQuestionAfterTheSplashStoresTheViewOnlyWhenNotToBeAskedAgain) {
    for (bool dontAsk : {false, true}) {
        SCOPED_TRACE(dontAsk);
        // The order of the three locals matters: the scope uses the completer's result and the
        // shell gets a pointer to the scope, so each must outlive the one declared after it.
        AsyncCompleter<Done> splash;
        SplashDoneScope scope(splash.result());
        // With no stored view the start has to ask. The splash scope is set in the callback so
        // that it is in place before the start could show its question.
        Start f(quietWith([](AppSettings& s) { s.startViewRaw.reset(); }),
                [&](ShellFixture& fx) { fx.splashDone = &scope; });
        EXPECT_EQ(f.shown(QStringLiteral("StartViewPanel")), nullptr) << "not under the splash";
        splash.complete(Done{});
        f.settle();
        ASSERT_NE(f.shown(QStringLiteral("StartViewPanel")), nullptr);
        if (dontAsk) f.clickOn(QStringLiteral("StartViewDontAskBox"));
        f.clickOn(QStringLiteral("StartViewNotes"));
        EXPECT_EQ(f.shown(QStringLiteral("StartViewPanel")), nullptr);
        // Only the stored choice depends on the box: ticked it is `notes`, unticked it stays empty
        // and the next start asks again. The mode and the MIDI setting checked below are applied
        // in both cases.
        EXPECT_EQ(f.settings.settings().startViewRaw,
                  dontAsk ? std::optional(StartView::notes) : std::nullopt);
        EXPECT_EQ(f.settings.settings().globalModus, SongModus::modeB);
        EXPECT_EQ(f.shell->midiInput()->mode(), MidiInputMode::audition);
    }
}

// Backups in the fixture's support folder, as an earlier run that ended unclean left them.
struct Backups {
    QString cleanSource; // a song file that is open and clean in the first tab
    QStringList ids;     // oldest first
    // Writes one backup without a source file, one belonging to `cleanSource` and, if wanted, one
    // whose text cannot be decoded as a song. It must run before the shell starts, since the
    // question is built from what the start finds in the store.
    void write(ShellFixture& f, bool withBroken) {
        cleanSource = f.songFile(QStringLiteral("source.cvt"), QStringLiteral("Saved state"));
        const auto text = [](const QString& title) {
            return CvtFile::encode(
                *Song::make({.title = title, .bars = {Bar::make(), Bar::make(), Bar::make()}}));
        };
        const QString a = QStringLiteral("100-a"), b = QStringLiteral("200-b"), c = QStringLiteral("300-c");
        ASSERT_TRUE(f.backups.schreiben(a, text(QStringLiteral("Unsaved new")), std::nullopt,
                                        QStringLiteral("Unsaved new")));
        ASSERT_TRUE(f.backups.schreiben(b, text(QStringLiteral("Edited source")), cleanSource,
                                        QStringLiteral("Edited source")));
        // The order is relied on by index: ids[2] is the broken backup and exists only when
        // `withBroken` is true.
        ids = {a, b};
        if (withBroken) {
            ASSERT_TRUE(f.backups.schreiben(c, QStringLiteral("{ not a song"), std::nullopt,
                                            QStringLiteral("Broken")));
            ids << c;
        }
    }
};

TEST(BackupCheck, RestoreBringsEachReadableBackupIntoItsTabAndSkipsABrokenOne) {
    Backups backups;
    Start f(quietWith([](AppSettings& s) { s.askTitleOnNewSong = true; }),
            [&](ShellFixture& fx) { backups.write(fx, /*withBroken=*/true); });
    // The restore question came before the title question.
    ASSERT_NE(f.shown(QStringLiteral("RestoreQuestionPanel")), nullptr);
    EXPECT_EQ(f.shown(QStringLiteral("NewSongTitleField")), nullptr) << "one question at a time";
    // Three lines for three backups: the broken one is listed too, and its content only matters
    // when it is to be restored.
    EXPECT_EQ(f.shell->window()->findChildren<QLabel*>(QStringLiteral("RestoreQuestionLine")).size(), 3);

    // The source file is opened in a second tab while the question is up, and stays clean.
    f.shell->dateiInTabOeffnen(backups.cleanSource);
    f.settle();
    ASSERT_EQ(f.shell->tabCount(), 1) << "the first tab was untouched and took the file";
    f.clickOn(QStringLiteral("RestoreQuestionRestore"));
    f.wait(100ms);
    // The unsaved new song went into a new tab (the first shows a file); the edited one into the tab
    // of its file.
    ASSERT_EQ(f.shell->tabCount(), 2);
    // The backup without a source was written first but lands in tab 1, because tab 0 now shows
    // source.cvt. The other one names that file as its source and so replaces the content of tab 0
    // while keeping its path.
    EXPECT_EQ(f.page(0).song()->title, QStringLiteral("Edited source"));
    EXPECT_EQ(f.page(0).filePath(), std::optional<QString>(backups.cleanSource));
    EXPECT_TRUE(f.shell->tab(0).songInfo().dirty()) << "shown as unsaved changes of that file";
    EXPECT_EQ(f.page(1).song()->title, QStringLiteral("Unsaved new"));
    EXPECT_TRUE(f.shell->tab(1).songInfo().dirty());
    QStringList left;
    for (const Sicherung& s : f.backups.liste())
        left << s.id;
    EXPECT_TRUE(left.contains(backups.ids[2])) << "the broken one stays in the store";
    // The check is over: the title question is not asked, the active tab holds unsaved work.
    f.wait(600ms);
    // The 600 ms cover at least two of the 250 ms polls, so a title question that was merely
    // waiting for its turn would have shown up by now.
    EXPECT_EQ(f.shown(QStringLiteral("NewSongTitleField")), nullptr);
}

TEST(BackupCheck, DiscardDeletesEveryListedBackupAndNoAnswerKeepsThem) {
    for (const char* how : {"discard", "no answer"}) {
        SCOPED_TRACE(how);
        Backups backups;
        Start f(quietStart(), [&](ShellFixture& fx) { backups.write(fx, /*withBroken=*/false); });
        ASSERT_NE(f.shown(QStringLiteral("RestoreQuestionPanel")), nullptr);
        const QString folder = *f.backups.ordner();
        // The two backups take up four files in the folder. Checking the folder itself after a
        // discard therefore catches leftovers that an empty list would not reveal.
        ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
        if (std::string(how) == "discard") {
            f.clickOn(QStringLiteral("RestoreQuestionDiscard"));
            EXPECT_TRUE(f.backups.liste().isEmpty());
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
        } else {
            // Closes the question without pressing either button. That must count as no decision,
            // so both backups stay and nothing is restored.
            ModalHost::of(f.shell.get())->dismissAll();
            f.settle();
            EXPECT_EQ(f.backups.liste().size(), 2) << "kept for the next start";
        }
        EXPECT_EQ(f.shell->tabCount(), 1);
        EXPECT_EQ(f.page(0).song()->title, QString()) << "nothing restored";
    }
}

// The rows differ in where the first song comes from. What decides is whether the tab has a file:
// a preset's song has none and is asked about, while the last project has its path and goes
// straight on to the tour.
TEST(TitleQuestion, AskedOnlyForAnUntouchedSongWithoutAFileThenTheTourASecondLater) {
    enum class First { newSong, preset, lastProject };
    struct Case {
        const char* name;
        First first;
        bool asked;
    };
    const Case cases[] = {
        {"new song", First::newSong, true},
        {"a preset has no file", First::preset, true},
        {"the last project has one", First::lastProject, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start f(quietWith([](AppSettings& s) {
                    s.askTitleOnNewSong = true;
                    s.tutorialAtStart = true;
                }),
                [&](ShellFixture& fx) {
                    if (c.first == First::preset) {
                        fx.settings.setStartupMode(AppStartupMode::startPreset);
                        fx.settings.setPresetsFolderPath(fx.dir.filePath(QStringLiteral("presets")));
                    } else if (c.first == First::lastProject) {
                        fx.settings.setStartupMode(AppStartupMode::lastProject);
                        const QString last = fx.songFile(QStringLiteral("last.cvt"), QStringLiteral("Last"));
                        // The controller is a temporary that is gone before the shell reads the
                        // list, so the entry reaches the start through the preferences alone.
                        RecentFilesController(fx.preferences).add(last, fx.bookmarks.create(last));
                    }
                });
        QLineEdit* field = f.shown<QLineEdit>(QStringLiteral("NewSongTitleField"));
        EXPECT_EQ(field != nullptr, c.asked);
        if (field) {
            // Twice the tour's delay passes while the question is open, which shows that the
            // second is counted from the answer and not from the start.
            f.wait(2000ms);
            EXPECT_EQ(f.tours, 0) << "the tour waits for the answer";
            // The reply for a file dialog is put in place before Return is pressed, so a dialog
            // opened by the answer finds its path waiting.
            f.fileDialogs.script(f.dir.filePath(QStringLiteral("named.cvt")));
            QTest::keyClicks(field, QStringLiteral("Night Train"));
            QTest::keyClick(field, Qt::Key_Return);
            f.settle();
            EXPECT_EQ(f.page(0).song()->title, QStringLiteral("Night Train"));
        }
        // The clock stops at 950 ms, one step short of the second, and the 100 ms that follow take
        // it to 1050 ms. Together the two checks pin the delay to that window, counted from the
        // answer or, where nothing was asked, from the start.
        f.wait(950ms);
        EXPECT_EQ(f.tours, 0) << "one second after the title question";
        f.wait(100ms);
        EXPECT_EQ(f.tours, 1);
        f.wait(3000ms);
        EXPECT_EQ(f.tours, 1) << "once";
    }
}

TEST(TitleQuestion, TheTourSwitchedOffDuringItsSecondDoesNotCome) {
    Start f(quietWith([](AppSettings& s) { s.tutorialAtStart = true; }));
    f.wait(500ms);
    // Half of the second has gone, so the tour is already pending when the setting changes. The
    // clock then runs on to 2500 ms, well past the due time; looking at the setting only when the
    // delay begins would not be enough to pass.
    f.settings.setTutorialAtStart(false);
    f.wait(2000ms);
    EXPECT_EQ(f.tours, 0);
}

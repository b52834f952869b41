/*
 * Runs a document's open, save, backup and quit paths against real files in a temporary folder,
 * with dialogs answered from scripts and time moved by hand. The fixture joins the document,
 * buses, settings and stores to one DocumentIo, and ScriptedDialogs records what was asked while
 * handing out queued answers. A typical test edits the song so that it turns dirty, queues
 * answers, starts an operation and lets settle run the posted events before it reads the result.
 * The checks then compare file contents, dirty state, path and shown messages. Some tests go down
 * to the operating system, for instance by killing a writing process or filling a small disk.
 */
#include "buses/edit_request_buses.h"
#include "buses/recent_files_controller.h"
#include "buses/song_info_bus.h"
#include "buses/song_io_bus.h"
#include "buses/status_overlay_controller.h"
#include "i18n/cv_strings.h"
#include "io/zwischenspeicher.h"
#include "model/bar.h"
#include "model/cvt_file.h"
#include "model/song_bounds.h"
#include "page/document_io.h"
#include "platform/bookmark_service.h"
#include "platform/memory_preference_store.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"
#include "platform/text_file.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/edit_document.h"
#include "support/full_disk.h"
#include "support/gui_app.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <deque>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cv;
using namespace cv::test;

namespace {

// Builds a song of equal bars, one four-beat chord in each, so that the bar count alone sets the
// size of the encoded text: 2 bars for a small file, 4000 for one that takes long to write.
SongPtr songOf(const QString& title, int bars) {
    QList<BarPtr> list;
    for (int i = 0; i < bars; ++i)
        list << Bar::make(
            {.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("Dm7")}}});
    return Song::make({.title = title, .tempoBpm = 96, .bars = list});
}

// Answers each question from a script; a question without a scripted answer stays open.
struct ScriptedDialogs final : DocumentDialogs {
    // Queued answers are used up front to back, one for each call. A queued nullopt is a dialog
    // closed without a choice, which is not the same as an empty queue, where no answer comes.
    std::deque<bool> firstSave;
    std::deque<std::optional<DiscardChoice>> discard;
    std::deque<std::optional<QuitChoice>> quit;
    std::deque<std::optional<QString>> locations;
    int firstSaveAsked = 0, discardAsked = 0, locationAsked = 0;
    QStringList snacks;
    QString quitTitle, quitText;
    std::optional<QString> lastInitialDir;
    QString lastSuggestedName;
    // Keeps the completers of unscripted location dialogs alive, so such a dialog stays open until
    // the test clears the list.
    std::vector<AsyncCompleter<std::optional<QString>>> openLocations;

    // With a queued value the result is complete before the caller sees it; with an empty queue
    // the caller gets a result that was given no value.
    template <typename T> static AsyncResult<T> take(std::deque<T>& script) {
        if (script.empty()) return AsyncCompleter<T>().result();
        T value = script.front();
        script.pop_front();
        return AsyncResult<T>::completed(value);
    }
    AsyncResult<bool> firstSaveNotice() override {
        // Counted before the script is consulted, so a question nobody scripted an answer for
        // still shows up in the count.
        ++firstSaveAsked;
        return take(firstSave);
    }
    AsyncResult<std::optional<DiscardChoice>> discardChanges() override {
        ++discardAsked;
        return take(discard);
    }
    AsyncResult<std::optional<QuitChoice>> quitQuestion(const QString& title, const QString& text) override {
        quitTitle = title;
        quitText = text;
        return take(quit);
    }
    AsyncResult<std::optional<QString>> saveLocation(const std::optional<QString>& initialDir,
                                                     const QString& suggestedName) override {
        ++locationAsked;
        lastInitialDir = initialDir;
        lastSuggestedName = suggestedName;
        if (locations.empty()) {
            openLocations.emplace_back();
            return openLocations.back().result();
        }
        return take(locations);
    }
    using DocumentDialogs::snackBar;
    // Evaluates the text at once, so the list keeps it in the language that was set when the
    // message was shown.
    void snackBar(std::function<QString()> text, std::optional<std::chrono::milliseconds>) override {
        snacks << text();
    }
};

// The order of the members matters. The folder comes first so that it is removed last, the
// bookmarks, backups and scopes follow the objects they are built from, and io comes last so that
// it is destroyed before the services it was given.
struct DocumentFixture {
    QTemporaryDir dir;
    MemoryPreferenceStore preferences;
    PathBookmarkService bookmarkService;
    CvSecureBookmarks bookmarks{bookmarkService};
    FixedStandardFolders folders;
    Zwischenspeicher backups{folders};
    ManualTimerSource timers;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope scope{settings};
    StatusOverlayController status{timers};
    StatusOverlayScope statusScope{status};
    RecentFilesController recent{preferences};
    SongInfoBus songInfo;
    SongIoBus songIo;
    TransposeBus transpose;
    EditDocument document{songOf(QStringLiteral("Evening Song"), 3)};
    ScriptedDialogs dialogs;
    bool mounted = true;
    std::unique_ptr<DocumentIo> io;

    // `support`: the application-support folder (where backups go); one in the fixture's folder when empty.
    explicit DocumentFixture(const QString& support = {})
        : folders(dir.filePath(QStringLiteral("docs")),
                  support.isEmpty() ? dir.filePath(QStringLiteral("support")) : support) {
        // Created in the body once the members it takes exist, and held by pointer so that a test
        // can destroy it early while the rest of the fixture lives on. The hook captures this and
        // reads mounted at the time of the call.
        io = std::make_unique<DocumentIo>(DocumentIoServices{.document = document,
                                                             .songInfo = songInfo,
                                                             .songIo = songIo,
                                                             .transpose = transpose,
                                                             .settings = scope,
                                                             .bookmarks = bookmarks,
                                                             .timers = timers,
                                                             .dialogs = dialogs,
                                                             .recentFiles = &recent,
                                                             .status = &statusScope,
                                                             .backups = &backups},
                                          DocumentPageHooks{.mounted = [this] { return mounted; }});
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // An edit: the document turns dirty as every undoable change does.
    void edit(const QString& title) {
        // The document and the info bus hold separate copies of the title, so an edit has to set
        // both; the quit question, for example, takes its name from the bus when the document's
        // title is empty.
        document.pushUndo();
        document.setSong(document.song()->copyWith({.title = title}));
        songInfo.setInfo(title, QString(), 96); // the page's header mirror
    }
    // Follows the support folder given to the constructor, which is how the full disk test moves
    // the backups onto its small disk.
    QString backupFolder() const { return folders.appSupportDir() + QStringLiteral("/Sicherungskopien"); }
    // QDir lists by name, so a backup's .cvt comes before its .json, the order the backup test
    // compares with. A folder that does not exist gives an empty list.
    QStringList backupFiles() const { return QDir(backupFolder()).entryList(QDir::Files); }
    CvStrings strings() const { return CvStrings::of(scope); }
};

// Reads the raw bytes without any text conversion, so a change in encoding or line ends would
// show. A file that cannot be opened reads as an empty array.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the posted events and then reads the value. An operation that is still waiting gives
// nullopt, which equals neither true nor false, so a save that hangs fails both kinds of
// expectation.
template <typename T> std::optional<T> settle(const AsyncResult<T>& result) {
    runPosted();
    return result.value();
}

} // namespace

TEST(DocumentIo, SaveAsWritesTheSongAndReopeningGivesTheSameText) {
    DocumentFixture f;
    f.edit(QStringLiteral("Evening Song"));
    // The chosen name has no extension on purpose: the save adds .cvt, and the path, the recent
    // files and the status message below all have to carry the completed name.
    const QString target = f.path(QStringLiteral("evening"));
    f.dialogs.locations.push_back(target);
    EXPECT_EQ(settle(f.io->saveSong(true)), true);

    const QString written = f.path(QStringLiteral("evening.cvt"));
    EXPECT_EQ(f.dialogs.firstSaveAsked, 0) << "save as never shows the first-save notice";
    EXPECT_EQ(f.dialogs.lastSuggestedName, QStringLiteral("Evening_Song.cvt"));
    EXPECT_EQ(f.io->filePath(), written);
    EXPECT_FALSE(f.songInfo.dirty());
    EXPECT_FALSE(f.document.isDirty());
    EXPECT_EQ(f.songInfo.fileBaseName(), QStringLiteral("evening"));
    EXPECT_EQ(f.recent.paths().value(0), written);
    EXPECT_TRUE(f.recent.bookmarkFor(written).has_value());
    EXPECT_EQ(f.status.message(), f.strings().savedPrefix(QStringLiteral("evening.cvt")));
    const QByteArray first = bytesOf(written);
    // Encoding the song again after the save must give the text in the file, so the encoding may
    // not contain anything that differs from one call to the next, such as the time.
    EXPECT_EQ(QString::fromUtf8(first), CvtFile::encode(*f.document.song(), f.io->captureEditorState()));

    // Reopened in another tab and saved in place: the very same bytes.
    DocumentFixture other;
    ASSERT_TRUE(other.io->openSongAt(written));
    EXPECT_EQ(other.document.song()->title, QStringLiteral("Evening Song"));
    EXPECT_EQ(other.document.song()->bars.size(), 3);
    // Sets the title the song already has: the tab turns dirty and has something to save, while
    // the content stays equal and the bytes can be compared.
    other.edit(QStringLiteral("Evening Song"));
    EXPECT_EQ(settle(other.io->saveSong(false)), true);
    EXPECT_EQ(other.dialogs.locationAsked, 0) << "a song with a file is saved in place without a dialog";
    EXPECT_EQ(bytesOf(written), first);
}

TEST(DocumentIo, TheFirstSaveShowsTheNoticeAndItsCancelWritesNothing) {
    DocumentFixture f;
    f.edit(QStringLiteral("New"));
    // Declining the notice ends the save before the location dialog, so locationAsked stays at 0
    // and the song stays dirty.
    f.dialogs.firstSave = {false};
    EXPECT_EQ(settle(f.io->saveSong(false)), false);
    EXPECT_EQ(f.dialogs.firstSaveAsked, 1);
    EXPECT_EQ(f.dialogs.locationAsked, 0);
    EXPECT_TRUE(f.songInfo.dirty());

    f.dialogs.firstSave = {true};
    // Accepting the notice leads on to the location dialog; cancelling there must leave the
    // document without a path, as a path set too early would let the next save skip the dialog.
    f.dialogs.locations = {std::nullopt};
    EXPECT_EQ(settle(f.io->saveSong(false)), false) << "a cancelled location dialog";
    EXPECT_TRUE(f.songInfo.dirty());
    EXPECT_FALSE(f.io->filePath().has_value());

    // No answer is queued for the notice here. The count stays at 2 from the two saves above,
    // which shows that saveSongConfirm goes straight to the location.
    f.dialogs.locations = {f.path(QStringLiteral("new.CVT"))};
    EXPECT_EQ(settle(f.io->saveSongConfirm()), true);
    EXPECT_EQ(f.dialogs.firstSaveAsked, 2) << "the close road's save asks no notice";
    EXPECT_EQ(f.io->filePath(), f.path(QStringLiteral("new.CVT"))) << "an extension in any case is kept";
}

TEST(DocumentIo, AFailedWriteReportsThePathAndLosesNothing) {
    DocumentFixture f;
    const QString saved = f.path(QStringLiteral("kept.cvt"));
    f.dialogs.locations = {saved};
    f.edit(QStringLiteral("Kept"));
    // A good save comes first, so that the failures below have a path and a file on disk that they
    // could damage.
    ASSERT_EQ(settle(f.io->saveSong(true)), true);
    const QByteArray before = bytesOf(saved);

    struct Case {
        const char* what;
        QString target;
    };
    // The folder is made and removed again, which gives a well-formed path whose parent is known
    // to be missing.
    const QString gone = f.path(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    const QString vanished = gone + QStringLiteral("/song.cvt");
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("folder.cvt"))));
    // Three different reasons for a write to fail. They do not depend on permission bits, which
    // would not stop a test run as root.
    const std::vector<Case> cases = {
        {"a folder that vanished", vanished},
        {"a read-only file system", QStringLiteral("/proc/song.cvt")},
        {"a folder in place of the file", f.path(QStringLiteral("folder.cvt"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.edit(QStringLiteral("Changed"));
        const SongPtr song = f.document.song();
        f.dialogs.snacks.clear();
        f.dialogs.locations = {c.target};
        EXPECT_EQ(settle(f.io->saveSong(true)), false);
        ASSERT_EQ(f.dialogs.snacks.size(), 1);
        EXPECT_TRUE(f.dialogs.snacks[0].contains(c.target)) << f.dialogs.snacks[0].toStdString();
        // Formatting the message with an empty detail leaves its fixed beginning in the current
        // language; it is trimmed so that blanks before the detail do not decide the comparison.
        EXPECT_TRUE(f.dialogs.snacks[0].startsWith(f.strings().saveError(QString()).trimmed()));
        EXPECT_TRUE(f.songInfo.dirty());
        EXPECT_EQ(f.io->filePath(), saved) << "the path stays";
        EXPECT_EQ(f.document.song(), song);
        EXPECT_EQ(bytesOf(saved), before) << "the old file is intact";
    }

    // The file of the song goes away: saving in place fails the same way and loses nothing.
    ASSERT_TRUE(QFile::remove(saved));
    ASSERT_TRUE(QDir().mkdir(saved)) << "a folder takes its place";
    f.dialogs.snacks.clear();
    // No location is queued at this point. If the save asked for one, the result would stay open
    // and not equal false, so this also shows that the stored path was used.
    EXPECT_EQ(settle(f.io->saveSong(false)), false);
    EXPECT_EQ(f.dialogs.snacks.size(), 1);
    EXPECT_TRUE(f.songInfo.dirty());
}

TEST(DocumentIo, AKilledSaveNeverLeavesATruncatedSong) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.cvt"));
    // The two texts differ greatly in length, so a mixture of them, or a cut-off big one, equals
    // neither.
    const QString small = CvtFile::encode(*songOf(QStringLiteral("Small"), 2));
    writeTextFile(path, small);
    const QString big = CvtFile::encode(*songOf(QStringLiteral("Big"), 4000));
    // The writer reports each whole write on a pipe and is killed once it has reported a round-dependent
    // number of them, so the kill lands somewhere inside a later write; the file is always one whole song.
    for (int round = 0; round < 12; ++round) {
        int written[2];
        ASSERT_EQ(pipe(written), 0);
        // The writer has to be a process of its own, since SIGKILL ends a whole process and leaves
        // it no chance to clean up or finish the file.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(written[0]);
            for (;;) {
                // Even rounds write the small song and odd rounds the big one, so from round 1 on
                // a round starts on the file of the other size, and both a growing and a shrinking
                // replacement get interrupted.
                writeTextFile(path, round % 2 ? big : small);
                // _exit leaves without running the exit handlers or flushing the buffers that the
                // child copied from the test process.
                if (write(written[1], "w", 1) != 1) _exit(1);
            }
        }
        // The parent must give up its own write end, otherwise read() would wait forever instead
        // of returning 0 if the child ended early.
        close(written[1]);
        char report = 0;
        int reported = 0;
        // Waits for 1 + round / 2 reports: one in rounds 0 and 1, two in rounds 2 and 3, up to six
        // in rounds 10 and 11.
        while (reported < 1 + round / 2 && read(written[0], &report, 1) == 1)
            ++reported;
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing writes to the file while it is
        // read below, and no zombie process is left behind.
        waitpid(child, &status, 0);
        close(written[0]);
        ASSERT_EQ(reported, 1 + round / 2) << "the writer stopped early";
        const QString text = readTextFile(path);
        EXPECT_TRUE(text == small || text == big)
            << "round " << round << ": " << text.size() << " characters";
        EXPECT_NO_THROW(CvtFile::decode(text));
    }
}

TEST(DocumentIo, OpeningReplacesTheSongOrReportsWhyNot) {
    DocumentFixture f;
    const QString good = f.path(QStringLiteral("Evening.cvt"));
    // The title is the placeholder %f followed by blanks, which must still count as the
    // placeholder. The editor state differs from the defaults in ways the end of the test can look
    // for.
    writeTextFile(
        good, CvtFile::encode(*songOf(QStringLiteral("%f  "), 2),
                              CvtEditorState{.metronomeOn = true, .globalModus = QStringLiteral("modeB")}));
    const QString broken = f.path(QStringLiteral("broken.cvt"));
    // JSON that breaks off after a key, as a cut-off file would.
    writeTextFile(broken, QStringLiteral("{\"formatVersion\": 1, \"song\": "));
    // A recent file with its bookmark, deleted since.
    const QString missing = f.path(QStringLiteral("missing.cvt"));
    // The content does not matter; the file has to exist for a moment so that a bookmark can be
    // made for it.
    writeTextFile(missing, QString());
    f.recent.add(missing, f.bookmarks.create(missing));
    ASSERT_TRUE(QFile::remove(missing));

    f.edit(QStringLiteral("Mine"));
    const SongPtr mine = f.document.song();
    // The tab is dirty here and yet no discard question is scripted: openSongAt opens directly,
    // while the question belongs to requests that come over the bus.
    EXPECT_FALSE(f.io->openSongAt(broken));
    EXPECT_EQ(f.document.song(), mine) << "a broken file keeps the current song";
    EXPECT_TRUE(f.songInfo.dirty());
    ASSERT_EQ(f.dialogs.snacks.size(), 1);
    // Compares the first five characters, as the rest of the message depends on the details of the
    // error.
    EXPECT_TRUE(f.dialogs.snacks[0].startsWith(f.strings().invalidFile(QString()).left(5)));

    EXPECT_FALSE(f.io->openSongAt(missing));
    EXPECT_EQ(f.dialogs.snacks.value(1), f.strings().fileNotFound(QStringLiteral("missing.cvt")));
    EXPECT_FALSE(f.recent.paths().contains(missing)) << "a missing file leaves the recent files";

    ASSERT_TRUE(f.io->openSongAt(good));
    EXPECT_EQ(f.document.song()->title, QStringLiteral("Evening")) << "the placeholder takes the file's name";
    // The undo steps belonged to the replaced song, so opening has to drop them; otherwise an undo
    // would bring the old song back under the new file's path.
    EXPECT_FALSE(f.document.canUndo());
    EXPECT_FALSE(f.songInfo.dirty());
    EXPECT_EQ(f.io->filePath(), good);
    EXPECT_EQ(f.recent.paths().value(0), good);
    EXPECT_TRUE(f.settings.settings().metronomeOn) << "the file's editor settings are applied";
    EXPECT_EQ(f.settings.settings().globalModus, SongModus::modeB);
    EXPECT_EQ(f.dialogs.snacks.value(2), f.strings().openedPrefix(QStringLiteral("Evening.cvt")));
}

TEST(DocumentIo, OpeningRefusesWhatIsNoOrdinaryFileInTheUsersLanguage) {
    DocumentFixture f;
    const QString pipe = f.path(QStringLiteral("pipe.cvt"));
    // A blocking open of a pipe without a writer would not return, so a regression here shows up
    // as a hanging test and not as a failed expectation.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = f.path(QStringLiteral("zero.cvt"));
    // The link has an ordinary song name but leads to a device whose data has no end; the kind of
    // file must be judged at the link's target.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = f.path(QStringLiteral("huge.cvt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused. Resizing sets the
        // length without the test having to write that much data.
        ASSERT_TRUE(file.resize(kMaxUserFileBytes + 1));
    }
    // Set before the cases are built, because strings() reads the language at each call and the
    // expected reasons are stored as finished text.
    f.settings.setLanguage(AppLanguage::it);
    f.edit(QStringLiteral("Mine"));
    const SongPtr mine = f.document.song();
    const struct {
        QString path;
        QString why;
    } cases[] = {
        {pipe, f.strings().fileNotRegular()},
        {zero, f.strings().fileNotRegular()},
        {huge, f.strings().fileTooLarge(64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        f.dialogs.snacks.clear();
        EXPECT_FALSE(f.io->openSongAt(c.path));
        EXPECT_EQ(f.document.song(), mine) << "the open song stays";
        EXPECT_TRUE(f.songInfo.dirty());
        ASSERT_EQ(f.dialogs.snacks.size(), 1);
        EXPECT_EQ(f.dialogs.snacks[0], f.strings().readError(c.why + u'\n' + c.path));
        // A literal text beside the comparison with the string table, which would also hold if the
        // table gave the wrong language.
        EXPECT_TRUE(f.dialogs.snacks[0].startsWith(QStringLiteral("Errore durante la lettura: ")));
        EXPECT_FALSE(f.recent.paths().contains(c.path));
    }
}

TEST(DocumentIo, OpeningAppliesOnlyEditorValuesTheProgramOffers) {
    DocumentFixture f;
    const QString path = f.path(QStringLiteral("values.cvt"));
    // The values are valid JSON but far out of range: the largest 32-bit integer, a number close
    // to the limit of a double, and a count that no integer type could hold. The last flag is
    // ordinary and shows that one bad value does not discard the others.
    writeTextFile(path, QStringLiteral(R"({"formatVersion": 1, "song": {"title": "Values", "bars": [{}]},
        "editorState": {"instrumentPatch": 2147483647, "subdivisionsPerBeat": 1e308, "countInBars": 1e300,
                        "metronomeOn": true}})"));
    // A copy, unlike the reference taken after opening, so it keeps the values from before.
    const AppSettings before = f.settings.settings();
    ASSERT_TRUE(f.io->openSongAt(path));
    const AppSettings& after = f.settings.settings();
    EXPECT_EQ(after.instrumentPatch, before.instrumentPatch);
    EXPECT_EQ(after.subdivisionsPerBeat, before.subdivisionsPerBeat);
    // A count-in that is too large is brought down to the maximum, whereas the instrument and the
    // subdivision keep the values they had.
    EXPECT_EQ(after.countInBars, kMaxCountInBars);
    EXPECT_TRUE(after.metronomeOn) << "the values in range still apply";
    // Settings are written to the store with a delay. Flushing makes the pending write happen now,
    // so the store can be checked for rejected values too.
    f.settings.flushPendingWrite();
    EXPECT_EQ(f.preferences.intValue(QStringLiteral("cv.instrumentPatch")), before.instrumentPatch);
    EXPECT_EQ(f.preferences.doubleValue(QStringLiteral("cv.subdivisionsPerBeat")),
              before.subdivisionsPerBeat);
}

TEST(DocumentIo, OpeningIntoADirtyTabAsksFirst) {
    DocumentFixture f;
    const QString other = f.path(QStringLiteral("other.cvt"));
    writeTextFile(other, CvtFile::encode(*songOf(QStringLiteral("Other"), 1)));
    f.edit(QStringLiteral("Mine"));

    // The answers are queued before the request goes over the bus; idle() then gives the test
    // something to wait on, as the request itself returns no result.
    f.dialogs.discard = {DiscardChoice::cancel};
    f.songIo.requestOpenPath(other);
    settle(f.io->idle());
    EXPECT_EQ(f.document.song()->title, QStringLiteral("Mine"));

    // Save with a cancelled location dialog opens nothing.
    f.dialogs.discard = {DiscardChoice::save};
    // The tab has no file yet, so saving needs a location. Cancelling it means the song was not
    // saved, and opening the other one would lose it.
    f.dialogs.locations = {std::nullopt};
    f.songIo.requestOpenPath(other);
    settle(f.io->idle());
    EXPECT_EQ(f.document.song()->title, QStringLiteral("Mine"));
    EXPECT_TRUE(f.songInfo.dirty());

    f.dialogs.discard = {DiscardChoice::discard};
    f.songIo.requestOpenPath(other);
    settle(f.io->idle());
    EXPECT_EQ(f.document.song()->title, QStringLiteral("Other"));
    EXPECT_FALSE(f.songInfo.dirty());
    // One question for each of the three requests so far; the next request finds the tab clean and
    // must leave the count as it is.
    EXPECT_EQ(f.dialogs.discardAsked, 3);

    f.songIo.requestOpenPath(other);
    settle(f.io->idle());
    EXPECT_EQ(f.dialogs.discardAsked, 3) << "a clean tab is not asked";
}

TEST(DocumentIo, TheBackupIsWrittenWhileDirtyAndGoesWhenTheTabTurnsClean) {
    DocumentFixture f;
    f.io->backup().setInterval(2);
    // Exactly one interval passes, so the timer is due and the empty folder comes from the clean
    // tab and not from a tick that was not reached.
    f.timers.advance(std::chrono::minutes(2));
    runPosted();
    EXPECT_TRUE(f.backupFiles().isEmpty()) << "a clean tab writes no backup";

    f.edit(QStringLiteral("Changed"));
    f.timers.advance(std::chrono::minutes(2));
    runPosted();
    const QString id = f.io->backup().id();
    // A backup is a pair of files under one id, the song and its record, and both have to be there
    // or both be gone.
    EXPECT_EQ(f.backupFiles(), QStringList({id + QStringLiteral(".cvt"), id + QStringLiteral(".json")}));
    const QList<Sicherung> listed = f.backups.liste();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].anzeigeName, QStringLiteral("Changed"));

    f.dialogs.locations = {f.path(QStringLiteral("changed.cvt"))};
    ASSERT_EQ(settle(f.io->saveSong(true)), true);
    EXPECT_TRUE(f.backupFiles().isEmpty()) << "saving deletes the backup";

    // A restored backup is the tab's own: dirty, with the backed-up file's path, nothing new written.
    f.backups.schreiben(QStringLiteral("restored"), CvtFile::encode(*songOf(QStringLiteral("Lost"), 1)),
                        f.path(QStringLiteral("lost.cvt")), QStringLiteral("Lost"));
    f.songIo.requestWiederherstellen(std::nullopt, QStringLiteral("restored"),
                                     f.path(QStringLiteral("lost.cvt")), songOf(QStringLiteral("Lost"), 1));
    settle(f.io->idle());
    EXPECT_TRUE(f.songInfo.dirty());
    EXPECT_EQ(f.io->filePath(), f.path(QStringLiteral("lost.cvt")));
    EXPECT_EQ(f.io->backup().id(), QStringLiteral("restored"));
    // The tab took over the id of the restored backup, so switching backups off has to delete that
    // pair too, and the folder ends up empty.
    f.io->backup().setInterval(0);
    runPosted();
    EXPECT_TRUE(f.backupFiles().isEmpty()) << "interval 0 deletes the backup";
    EXPECT_FALSE(f.io->backup().timerRunning());
}

// The backup folder on a disk that fills up: the failed backup keeps the pair written before, says
// so once in the window (a full disk in the user's language), is tried again at the next tick, and
// is reported again only after a backup went through in between.
TEST(DocumentIo, ABackupThatMeetsAFullDiskKeepsTheLastGoodOneAndSaysSoOnce) {
    // Declared before the fixture so that it outlives it: the backup folder lies on this disk.
    // Where no such disk can be set up, the test is skipped.
    FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << "no small file system to fill here: " << disk.whyNot().toStdString();
    DocumentFixture f(disk.filePath(QStringLiteral("support")));
    f.io->backup().setInterval(2);
    const auto tick = [&] {
        f.timers.advance(std::chrono::minutes(2));
        runPosted();
    };
    // Decodes the title from the backup's song file itself, not from its record. With any number
    // of backups other than one it returns a text such as "0 backups", so that a failed comparison
    // says what was found.
    const auto backedUpTitle = [&]() -> QString {
        const QList<Sicherung> listed = f.backups.liste();
        if (listed.size() != 1) return QStringLiteral("%1 backups").arg(listed.size());
        return CvtFile::decode(readTextFile(listed[0].dateiPfad))->title;
    };
    f.edit(QStringLiteral("First"));
    tick();
    ASSERT_EQ(backedUpTitle(), QStringLiteral("First"));
    const QString id = f.io->backup().id();
    // Both files are remembered byte for byte, because a backup that failed halfway could
    // otherwise leave a new song beside an old record.
    const QByteArray song = bytesOf(f.backupFolder() + u'/' + id + QStringLiteral(".cvt"));
    const QByteArray record = bytesOf(f.backupFolder() + u'/' + id + QStringLiteral(".json"));
    ASSERT_TRUE(disk.fill());

    f.edit(QStringLiteral("Second"));
    tick();
    ASSERT_EQ(f.dialogs.snacks.size(), 1) << "the failure is shown in the window";
    const QString shown = f.dialogs.snacks[0];
    EXPECT_TRUE(shown.startsWith(f.strings().backupFailed(QString()))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(f.strings().diskFull())) << shown.toStdString();
    EXPECT_TRUE(shown.contains(f.backupFolder())) << shown.toStdString();
    EXPECT_EQ(bytesOf(f.backupFolder() + u'/' + id + QStringLiteral(".cvt")), song);
    EXPECT_EQ(bytesOf(f.backupFolder() + u'/' + id + QStringLiteral(".json")), record);
    EXPECT_EQ(backedUpTitle(), QStringLiteral("First")) << "the last good backup is still offered";

    // Two more failing ticks, one with the same song and one after another edit: neither a
    // repeated attempt nor a new change may show the message again.
    tick();
    f.edit(QStringLiteral("Third"));
    tick();
    EXPECT_EQ(f.dialogs.snacks.size(), 1) << "shown once while the disk stays full";

    // Room again: the next tick writes the song that could not be written.
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral(".filler"))));
    tick();
    EXPECT_EQ(backedUpTitle(), QStringLiteral("Third"));
    EXPECT_EQ(f.dialogs.snacks.size(), 1);

    // The good backup in between has reset the report, so the second full disk brings the count
    // from 1 to 2 while the backup of the third title stays.
    ASSERT_TRUE(disk.fill());
    f.edit(QStringLiteral("Fourth"));
    tick();
    EXPECT_EQ(f.dialogs.snacks.size(), 2) << "a new failure after a good backup is shown again";
    EXPECT_EQ(backedUpTitle(), QStringLiteral("Third"));
    // The backup goes while its store and disk are still there, not in a later test's event loop.
    f.io->backup().setInterval(0);
    runPosted();
    EXPECT_TRUE(f.backupFiles().isEmpty());
}

TEST(DocumentIo, TheQuitQuestionNamesTheSongOrTheUntitledWord) {
    DocumentFixture f;
    f.settings.setLanguage(AppLanguage::es);
    // Sets the song without telling the info bus, so neither place has a title and the question
    // must fall back to the word for an untitled song.
    f.document.setSong(songOf(QString(), 1));
    f.dialogs.quit = {std::nullopt};
    EXPECT_EQ(settle(f.io->showQuitConfirm(true)), QuitChoice::cancel) << "no answer counts as cancel";
    EXPECT_EQ(f.dialogs.quitText, f.strings().tabCloseConfirmMessage(QStringLiteral("Sin título")));
    EXPECT_EQ(f.dialogs.quitTitle, f.strings().saveStatusDirty());

    // The document still has no title, so the name in the question can come from nowhere but the
    // info bus. The argument false selects the text for quitting, true above the one for closing a
    // tab.
    f.songInfo.setInfo(QStringLiteral("Blue"), QString(), 90);
    f.dialogs.quit = {QuitChoice::discard};
    EXPECT_EQ(settle(f.io->showQuitConfirm(false)), QuitChoice::discard);
    EXPECT_EQ(f.dialogs.quitText, f.strings().quitConfirmMessage(QStringLiteral("Blue")));
}

TEST(DocumentIo, NewSongWithTitleSavesAndAlwaysCompletes) {
    DocumentFixture f;
    f.dialogs.locations = {std::nullopt};
    // Done says that the request has ended and not that the song was saved: here the location is
    // cancelled, the new song is in place and it stays dirty.
    const AsyncResult<Done> done = f.songIo.requestNeuMitTitel(QStringLiteral("Morning"));
    runPosted();
    EXPECT_TRUE(done.isComplete()) << "a cancelled location dialog still completes";
    EXPECT_EQ(f.document.song()->title, QStringLiteral("Morning"));
    EXPECT_TRUE(f.songInfo.dirty());
    EXPECT_EQ(f.dialogs.firstSaveAsked, 0);
    EXPECT_EQ(f.dialogs.lastSuggestedName, QStringLiteral("Morning.cvt"));

    // The page goes while the dialog is open: the request completes all the same.
    const AsyncResult<Done> pending = f.songIo.requestNeuMitTitel(QStringLiteral("Night"));
    runPosted();
    EXPECT_FALSE(pending.isComplete());
    // The page goes first and the dialog's completer after it, so the end of the dialog finds no
    // DocumentIo left to handle it, and the waiting caller must still be released.
    f.io.reset();
    f.dialogs.openLocations.clear();
    runPosted();
    EXPECT_TRUE(pending.isComplete());
}

TEST(DocumentIo, FileNames) {
    struct Case {
        QString title, suffix, suggested, transposed;
    };
    // A run of blanks becomes one underscore, so "Autumn  Leaves   x" gives Autumn_Leaves_x. A key
    // or step in brackets at the end is replaced and not added to: "Blues (Bb)" with Eb gives
    // Blues_(Eb), and the same holds when an underscore stands before the bracket.
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("Bb"), QStringLiteral("Ohne Titel"), QStringLiteral("Ohne Titel_(Bb)")},
        {QStringLiteral("Autumn  Leaves   x"), QStringLiteral("+2"), QStringLiteral("Autumn_Leaves_x"),
         QStringLiteral("Autumn_Leaves_x_(+2)")},
        {QStringLiteral("Blues (Bb)"), QStringLiteral("Eb"), QStringLiteral("Blues_(Bb)"),
         QStringLiteral("Blues_(Eb)")},
        {QStringLiteral("Waltz_(-3)"), QStringLiteral("F#"), QStringLiteral("Waltz_(-3)"),
         QStringLiteral("Waltz_(F#)")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentIo::suggestedFileName(c.title), c.suggested);
        EXPECT_EQ(DocumentIo::transposedFileName(c.title, c.suffix), c.transposed);
    }
    const SongPtr placeholder = songOf(QStringLiteral("%f"), 1);
    // The path uses backslashes and another extension, and both must be cut off on a system whose
    // own separator is the slash. Without a path the placeholder becomes an empty title.
    EXPECT_EQ(
        DocumentIo::titleWithoutPlaceholder(placeholder, QStringLiteral("C:\\songs\\Evening.qxt"))->title,
        QStringLiteral("Evening"));
    EXPECT_EQ(DocumentIo::titleWithoutPlaceholder(placeholder, std::nullopt)->title, QString());
}

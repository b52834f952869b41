/*
 * Runs the backup store against real folders and checks the files, the listing and the warnings it
 * leaves behind. A backup is a pair under one id: a .cvt song copy and a .json record. schreiben
 * puts the song in place before the record, liste offers an id when both can be read, and loeschen
 * removes the pair together with leftovers of a broken write. Warnings are captured from after the
 * setup on, so the expected log holds just the lines of the calls under test.
 */
#include "io/zwischenspeicher.h"
#include "support/full_disk.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace cv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using cv::test::WarningCapture;

namespace {

// A backup store in a temporary application-support folder, on a clock the test sets.
struct Fixture {
    // Member order matters: the folders are built from `dir`, and the store from the folders and
    // from lambdas that read `now` and `random` through `this`. A test can therefore change either
    // value between two calls on the same store.
    QTemporaryDir dir;
    FixedStandardFolders folders{dir.filePath(u"docs"_s), dir.filePath(u"support/app"_s)};
    std::chrono::system_clock::time_point now =
        std::chrono::system_clock::time_point(1'900'000'000'123'456us);
    int random = 35;
    Zwischenspeicher store{folders, [this] { return now; }, [this] { return random; }};

    QString folder() const { return dir.filePath(u"support/app/Sicherungskopien"_s); }
    // Hidden files are included so that a temporary file with a leading dot would show up too;
    // sorting by name makes the list comparable as a whole.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QByteArray read(const QString& name) const {
        QFile f(QDir(folder()).filePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The ASSERT leaves just this helper when the file cannot be opened; the calling test runs on
    // and fails at its own checks.
    void put(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(folder());
        QFile f(QDir(folder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST(Zwischenspeicher, IdsAreMicrosecondsAndARandomNumberInBase36) {
    Fixture f;
    // 35 is the last single digit of base 36, hence "z". The second value, 2147483646, checks a
    // number near the top of a 32-bit int, which takes six digits.
    EXPECT_EQ(f.store.neueId(), u"1900000000123456-z"_s);
    f.random = 2147483646;
    EXPECT_EQ(f.store.neueId(), u"1900000000123456-zik0zi"_s);
}

TEST(Zwischenspeicher, BackupsAreWrittenListedOldestFirstReadBackAndDeleted) {
    Fixture f;
    ASSERT_TRUE(f.store.schreiben(u"b"_s, u"{\"song\": \"zwei ü\"}"_s, std::nullopt, u"Neu"_s));
    f.now -= 1min; // written second, but a minute earlier
    ASSERT_TRUE(f.store.schreiben(u"a"_s, u"{\"song\": 1}"_s, u"/songs/Erstes Lied.cvt"_s, std::nullopt));

    EXPECT_EQ(f.files(), (QStringList{u"a.cvt"_s, u"a.json"_s, u"b.cvt"_s, u"b.json"_s}))
        << "nothing temporary";
    EXPECT_EQ(f.read(u"b.cvt"_s), u"{\"song\": \"zwei ü\"}"_s.toUtf8());
    // The record is compared byte for byte, so key order and the explicit null count. QDateTime
    // stops at milliseconds, so the last three digits of the clock, 456, are appended as text. The
    // time is formatted here rather than spelled out because it is local time and depends on the
    // machine's zone.
    EXPECT_EQ(f.read(u"b.json"_s), QByteArray(R"({"originalPfad":null,"anzeigeName":"Neu","zeit":")") +
                                       QDateTime::fromMSecsSinceEpoch(1'900'000'000'123)
                                           .toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)
                                           .toUtf8() +
                                       "456\"}");

    const QList<Sicherung> listed = f.store.liste();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, u"a"_s);
    EXPECT_EQ(listed[0].dateiPfad, QDir(f.folder()).filePath(u"a.cvt"_s));
    EXPECT_EQ(listed[0].originalPfad, u"/songs/Erstes Lied.cvt"_s);
    EXPECT_EQ(listed[0].anzeigeName, std::nullopt);
    EXPECT_EQ(listed[1].id, u"b"_s);
    EXPECT_EQ(listed[1].originalPfad, std::nullopt);
    EXPECT_EQ(listed[1].anzeigeName, u"Neu"_s);
    // Reading back drops the microseconds: the record ends in .123456, the listed time in .123.
    EXPECT_EQ(listed[1].zeit, QDateTime::fromMSecsSinceEpoch(1'900'000'000'123));
    EXPECT_EQ(listed[1].zeit.msecsTo(listed[0].zeit), -60'000);

    // Writing the same id again replaces both files and leaves nothing temporary.
    ASSERT_TRUE(f.store.schreiben(u"a"_s, u"neu"_s, std::nullopt, u"A"_s));
    EXPECT_EQ(f.read(u"a.cvt"_s), "neu");
    EXPECT_EQ(f.files().size(), 4);

    WarningCapture log;
    f.store.loeschen(u"a"_s);
    f.store.loeschen(u"nie"_s); // nothing there: nothing logged
    EXPECT_EQ(f.files(), (QStringList{u"b.cvt"_s, u"b.json"_s}));
    EXPECT_EQ(log.warnings(), QStringList{u"[Zwischenspeicher] gelöscht: a"_s});
    ASSERT_EQ(f.store.liste().size(), 1);
}

// Separates three outcomes. A complete pair is listed, a record of the wrong shape is skipped with
// a warning, and half a pair is passed over silently. A time of the wrong type (5) makes the
// record unreadable, while a string that is no date ("gestern") still leaves the backup listed.
TEST(Zwischenspeicher, RecordsThatCannotBeReadAreSkippedWithTheirLogLine) {
    Fixture f;
    struct Case {
        const char* id;
        QByteArray record; // empty: no record file
        bool withSong;
        bool listed;
    };
    const Case cases[] = {
        {"ok", R"({"originalPfad":"/x.cvt","anzeigeName":"X","zeit":"2002-01-02T03:04:05.006"})", true, true},
        {"onlyRecord", R"({"zeit":"2030-01-02T03:04:05.006"})", false, false},
        {"onlySong", "", true, false},
        {"array", R"(["zeit"])", true, false},
        {"broken", R"({"zeit": )", true, false},
        {"numberTime", R"({"zeit": 5})", true, false},
        {"numberPath", R"({"originalPfad": 7})", true, false},
        {"nullPath", R"({"originalPfad": null, "anzeigeName": null, "zeit": "2001-01-01T00:00:00.000"})",
         true, true},
        {"badTime", R"({"zeit": "gestern"})", true, true},
    };
    for (const Case& c : cases) {
        if (c.withSong) f.put(QString::fromLatin1(c.id) + u".cvt"_s, "{}");
        if (!c.record.isEmpty()) f.put(QString::fromLatin1(c.id) + u".json"_s, c.record);
    }
    f.put(u"notes.txt"_s, "x");
    QDir(f.folder()).mkdir(u"folder.json"_s); // a folder, even with a song copy beside it
    f.put(u"folder.cvt"_s, "{}");

    WarningCapture log;
    // Oldest first gives 2001 for nullPath, 2002 for ok, and then badTime, whose song copy was
    // written moments ago.
    const QList<Sicherung> listed = f.store.liste();
    QStringList ids;
    for (const Sicherung& s : listed)
        ids << s.id;
    // The unparsable time falls back to the song copy's modification time, which is now.
    EXPECT_EQ(ids, (QStringList{u"nullPath"_s, u"ok"_s, u"badTime"_s}));
    EXPECT_EQ(listed[0].originalPfad, std::nullopt);
    EXPECT_EQ(listed[0].anzeigeName, std::nullopt);
    EXPECT_EQ(listed[1].originalPfad, u"/x.cvt"_s);
    EXPECT_EQ(listed[1].zeit, QDateTime(QDate(2002, 1, 2), QTime(3, 4, 5, 6)));
    EXPECT_EQ(listed[2].zeit, QFileInfo(listed[2].dateiPfad).lastModified());

    QStringList skipped;
    for (const QString& line : log.warnings()) {
        ASSERT_TRUE(line.startsWith(u"[Zwischenspeicher] unlesbar, übergangen: "_s + f.folder()))
            << line.toStdString();
        // Field 1 between the ": " separators is the path, for example ".../array.json"; its file
        // name is enough to compare. The names are sorted below, so the order in which the store
        // visits the records is not part of the test.
        skipped << QFileInfo(line.section(u": "_s, 1, 1)).fileName();
    }
    skipped.sort();
    EXPECT_EQ(skipped,
              (QStringList{u"array.json"_s, u"broken.json"_s, u"numberPath.json"_s, u"numberTime.json"_s}));
}

TEST(Zwischenspeicher, AnEndBetweenTheTwoWritesLosesNothing) {
    Fixture f;
    ASSERT_TRUE(f.store.schreiben(u"tab"_s, u"Fassung 1"_s, u"/songs/a.cvt"_s, u"a"_s));
    // The song copy of the next backup was renamed into place, then the program ended.
    f.put(u"tab.cvt"_s, "Fassung 2");
    const QList<Sicherung> listed = f.store.liste();
    ASSERT_EQ(listed.size(), 1);
    QFile copy(listed[0].dateiPfad);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "Fassung 2") << "the newer song is offered, with the older record";
    EXPECT_EQ(listed[0].originalPfad, u"/songs/a.cvt"_s);

    // A first backup whose record never came is not offered, and its song copy stays on disk.
    f.put(u"neu.cvt"_s, "Fassung 1");
    EXPECT_EQ(f.store.liste().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(QDir(f.folder()).filePath(u"neu.cvt"_s)));
}

TEST(Zwischenspeicher, AWriteThatFailsHalfWayKeepsTheOldFilesAndReportsTheError) {
    Fixture f;
    ASSERT_TRUE(f.store.schreiben(u"tab"_s, u"alt"_s, std::nullopt, u"alt"_s));
    // A record written by the failing call would carry the name "neu" instead of "alt", so
    // comparing these bytes shows whether it was touched.
    const QByteArray oldRecord = f.read(u"tab.json"_s);

    // A disk that fills up: files may not grow past 4 KiB while the larger backup is written.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // into an ordinary write error that the store can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering the soft limit alone keeps the hard limit where it was, so the process may raise it
    // again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    WarningCapture log;
    const SchreibErgebnis written =
        f.store.schreiben(u"tab"_s, QString(100'000, u'x'), std::nullopt, u"neu"_s);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    // The path names the song copy, not the record: the 100,000 characters already fail in the
    // first of the two writes.
    EXPECT_EQ(written.pfad, QDir(f.folder()).filePath(u"tab.cvt"_s)) << "the file that could not be written";
    EXPECT_EQ(f.read(u"tab.cvt"_s), "alt");
    EXPECT_EQ(f.read(u"tab.json"_s), oldRecord);
    EXPECT_EQ(f.files(), (QStringList{u"tab.cvt"_s, u"tab.json"_s})) << "nothing temporary left behind";
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings()[0].startsWith(u"[Zwischenspeicher] Schreiben fehlgeschlagen: "_s));
}

// A backup folder on a disk that has no room left: the tick's backup fails as a full disk, the pair
// written before keeps its bytes (a start after a crash still offers it), and the log never says
// "geschrieben".
TEST(Zwischenspeicher, OnAFullDiskTheBackupWrittenBeforeStaysWhole) {
    test::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << "no small file system to fill here: " << disk.whyNot().toStdString();
    const FixedStandardFolders folders{disk.filePath(u"docs"_s), disk.filePath(u"app"_s)};
    const Zwischenspeicher store{folders};
    const QString folder = disk.filePath(u"app/Sicherungskopien"_s);
    ASSERT_TRUE(store.schreiben(u"tab"_s, u"{\"song\": \"alt\"}"_s, u"/songs/a.cvt"_s, u"a"_s));
    // A file that is missing or cannot be opened reads as empty, so a lost backup shows up as a
    // difference from the bytes saved before.
    const auto bytes = [&](const QString& name) {
        QFile f(QDir(folder).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray oldSong = bytes(u"tab.cvt"_s), oldRecord = bytes(u"tab.json"_s);
    // The disk is filled after the first backup, since that one needs room to succeed.
    ASSERT_TRUE(disk.fill());

    WarningCapture log;
    // The new text is as long as the old one. It still needs free space, because the old file has
    // to stay until its replacement is complete.
    const SchreibErgebnis written =
        store.schreiben(u"tab"_s, u"{\"song\": \"neu\"}"_s, u"/songs/a.cvt"_s, u"a"_s);
    EXPECT_FALSE(written);
    // Asserted before the error is dereferenced in the next check.
    ASSERT_TRUE(written.fehler);
    EXPECT_TRUE(isDiskFull(*written.fehler)) << fileErrorDetail(*written.fehler, written.pfad).toStdString();
    EXPECT_EQ(written.pfad, QDir(folder).filePath(u"tab.cvt"_s));
    EXPECT_EQ(bytes(u"tab.cvt"_s), oldSong);
    EXPECT_EQ(bytes(u"tab.json"_s), oldRecord);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"tab.cvt"_s, u"tab.json"_s}));
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings()[0].startsWith(u"[Zwischenspeicher] Schreiben fehlgeschlagen: "_s))
        << log.warnings()[0].toStdString();
    const QList<Sicherung> offered = store.liste();
    ASSERT_EQ(offered.size(), 1) << "the earlier backup is still offered";
    EXPECT_EQ(offered[0].originalPfad, u"/songs/a.cvt"_s);
}

// No finished file exists for "x", just the temporary one. Removing it still counts as a deletion
// and is logged, and the record of another id stays.
TEST(Zwischenspeicher, DeletingRemovesLeftoversOfInterruptedWrites) {
    Fixture f;
    f.put(u"x.cvt.tmp"_s, "halb");
    f.put(u"y.json"_s, "{}");
    WarningCapture log;
    f.store.loeschen(u"x"_s);
    EXPECT_EQ(f.files(), QStringList{u"y.json"_s});
    EXPECT_EQ(log.warnings(), QStringList{u"[Zwischenspeicher] gelöscht: x"_s});
}

TEST(Zwischenspeicher, AFolderThatCannotBeMadeListsNothing) {
    QTemporaryDir dir;
    // No folder can be made beneath a regular file, whatever rights the test runs with, so this
    // fails more dependably than a write-protected folder would.
    QFile blocker(dir.filePath(u"app"_s)); // a file where the support folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FixedStandardFolders folders(dir.path(), dir.filePath(u"app"_s));
    Zwischenspeicher store(folders);
    WarningCapture log;
    // liste has to run before schreiben here, because the first captured warning is expected to be
    // the one about the unreadable folder.
    EXPECT_TRUE(store.liste().isEmpty());
    EXPECT_FALSE(store.schreiben(store.neueId(), u"x"_s, std::nullopt, std::nullopt));
    ASSERT_FALSE(log.warnings().isEmpty());
    EXPECT_TRUE(log.warnings()[0].startsWith(u"[Zwischenspeicher] Ordner nicht lesbar: "_s));
}

/*
 * Checks how presets are found, read and seeded on disk, using real files in a temporary
 * directory. Listing resolves a folder from a bookmark, a chosen path or the default location, and
 * then returns its song files sorted by name. Seeding copies the built-in preset into a folder
 * once and leaves an existing file alone. Listing and seeding failures end in an empty answer and
 * a log line, while load throws.
 */
#include "settings/preset_store.h"
#include "support/full_disk.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cv;
using namespace Qt::StringLiterals;
using cv::test::WarningCapture;

namespace {

// The order of the members matters: they are built from top to bottom, folders needs dir,
// bookmarks needs service, and store needs bookmarks and folders. Destruction runs the other way,
// so the directory is removed last. The Documents folder is not created here, which lets the
// default folder tests start from nothing.
struct Fixture {
    QTemporaryDir dir;
    FixedStandardFolders folders{dir.filePath(u"Documents"_s), dir.filePath(u"support"_s)};
    PathBookmarkService service;
    CvSecureBookmarks bookmarks{service};
    PresetStore store{bookmarks, folders};

    QString documents(const QString& rel) const { return dir.filePath(u"Documents/"_s + rel); }
};

// Creates missing parent folders and replaces the content of an existing file. The helper returns
// void because ASSERT_TRUE needs that, and a failure leaves just this helper, not the calling
// test.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opened without the Text flag, so the bytes are compared as stored, with no conversion of line
// endings.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Keeps the order of the list, so comparing the names checks the sorting as well.
QStringList names(const QList<PresetInfo>& presets) {
    QStringList out;
    for (const PresetInfo& p : presets)
        out << p.name;
    return out;
}

} // namespace

TEST(PresetStore, ListsExactlyTheSongFilesOfTheFolderByLowerCaseName) {
    Fixture f;
    const QString folder = f.dir.filePath(u"chosen"_s);
    write(folder + u"/Song.CVT"_s, "{}");
    write(folder + u"/old.qxt"_s, "not even a song: listing does not read files");
    write(folder + u"/beta.Cvt"_s, "{}");
    write(folder + u"/notes.txt"_s, "x");
    write(folder + u"/cvt"_s, "x");
    write(folder + u"/more.cvt/inner.cvt"_s, "{}"); // a sub-folder named like a song
    const QList<PresetInfo> presets = f.store.list(folder, std::nullopt);
    // Sorted as beta, old, song. A plain comparison by character code would put Song first, since
    // capitals come before small letters.
    EXPECT_EQ(names(presets), (QStringList{u"beta"_s, u"old"_s, u"Song"_s}));
    // The name loses its ending, but the path keeps it exactly as on disk, capitals included.
    EXPECT_EQ(presets[2].path, folder + u"/Song.CVT"_s);
}

TEST(PresetStore, TheDefaultFolderIsCreatedOrTheLegacyOneTaken) {
    {
        Fixture f;
        WarningCapture log;
        EXPECT_TRUE(f.store.list(u"   "_s, std::nullopt).isEmpty()) << "a blank path is no chosen folder";
        EXPECT_TRUE(QFileInfo(f.documents(u"Corvantis Projects/Presets"_s)).isDir());
        EXPECT_TRUE(log.warnings().isEmpty());
    }
    {
        Fixture f;
        // With just the legacy folder present, listing has to read from it and must not create the
        // new one beside it, which would win the next time.
        write(f.documents(u"Quexaline Projects/Presets/Alt.cvt"_s), "{}");
        const QList<PresetInfo> presets = f.store.list(std::nullopt, std::nullopt);
        EXPECT_EQ(names(presets), QStringList{u"Alt"_s});
        EXPECT_FALSE(QFileInfo::exists(f.documents(u"Corvantis Projects"_s))) << "nothing created";
        // Once the new folder exists it wins.
        write(f.documents(u"Corvantis Projects/Presets/Neu.cvt"_s), "{}");
        EXPECT_EQ(names(f.store.list(std::nullopt, std::nullopt)), QStringList{u"Neu"_s});
    }
}

TEST(PresetStore, AChosenFolderIsReachedThroughItsBookmarkAndAccessIsStopped) {
    Fixture f;
    const QString folder = f.dir.filePath(u"chosen"_s);
    write(folder + u"/Blues.cvt"_s, "{}");
    const auto bookmark = f.bookmarks.create(folder);
    ASSERT_TRUE(bookmark);
    // The bookmark wins over a stale stored path.
    EXPECT_EQ(names(f.store.list(u"/somewhere/else"_s, bookmark)), QStringList{u"Blues"_s});
    // Reading through a bookmark opens access to the folder; a count of zero shows that it was
    // closed again by the time list returned.
    EXPECT_EQ(f.service.openAccessCount(), 0);
}

TEST(PresetStore, AnUnreadableFolderGivesAnEmptyListAndOneLogLine) {
    Fixture f;
    // Nothing can exist below a regular file, so this path fails whatever rights the user running
    // the test has.
    write(f.dir.filePath(u"file"_s), "x"); // a file where the folder should be
    WarningCapture log;
    EXPECT_TRUE(f.store.list(f.dir.filePath(u"file/sub"_s), std::nullopt).isEmpty());
    // Asserted and not just expected, because the next line reads element 0.
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings()[0].startsWith(u"[PresetStore] Presets-Ordner nicht lesbar: "_s));
}

TEST(PresetStore, TheFactoryPresetIsWrittenOnceAndNeverOverAUsersFile) {
    Fixture f;
    // The folder must exist after this call, since werksvorgabeSichern does not create one, as the
    // last check of this test shows.
    const QString folder = f.store.presetsDir(std::nullopt);
    const auto written = PresetStore::werksvorgabeSichern(folder);
    ASSERT_EQ(written, folder + u"/default.cvt"_s);
    QFile asset(PresetStore::kFactoryPresetResource);
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    EXPECT_EQ(readAll(*written), asset.readAll());
    // Hidden files are listed too, so a temporary file left over from the writing would show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"default.cvt"_s});

    write(*written, "the user's own default");
    // The path is answered again although nothing is written: the result says where the preset is,
    // not that it was just made.
    EXPECT_EQ(PresetStore::werksvorgabeSichern(folder), written);
    EXPECT_EQ(readAll(*written), "the user's own default");

    EXPECT_EQ(PresetStore::werksvorgabeSichern(f.dir.filePath(u"missing/folder"_s)), std::nullopt);
}

// On a full disk no empty preset takes the factory preset's place: nothing is answered, the reason
// is logged, and the next start with room writes it whole.
TEST(PresetStore, TheFactoryPresetIsNotLeftEmptyOnAFullDisk) {
    test::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << "no small file system to fill here: " << disk.whyNot().toStdString();
    ASSERT_TRUE(disk.fill());
    WarningCapture log;
    EXPECT_EQ(PresetStore::werksvorgabeSichern(disk.path()), std::nullopt);
    // On a full disk a file can often still be created while its bytes find no room, so the
    // absence of the file is checked besides the empty answer.
    EXPECT_FALSE(QFileInfo::exists(PresetStore::werksvorgabePfad(disk.path())));
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings()[0].startsWith(u"[PresetStore] Werksvorgabe nicht geschrieben: "_s))
        << log.warnings()[0].toStdString();

    // Removing the filler makes room again; the second call must then succeed with no trace of the
    // failed one in its way.
    ASSERT_TRUE(QFile::remove(disk.filePath(u".filler"_s)));
    const auto written = PresetStore::werksvorgabeSichern(disk.path());
    ASSERT_TRUE(written);
    QFile asset(PresetStore::kFactoryPresetResource);
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    EXPECT_EQ(readAll(*written), asset.readAll());
}

TEST(PresetStore, TheFactoryPresetIsAPlainSongWithoutEditorSettings) {
    // The built-in preset goes through the same load function as a user's file, so a resource that
    // cannot be parsed fails here.
    const LoadedPreset preset = PresetStore::load(PresetStore::kFactoryPresetResource);
    ASSERT_TRUE(preset.song);
    EXPECT_FALSE(preset.editorState);
    EXPECT_EQ(preset.song->bars.size(), 8);
    EXPECT_EQ(preset.song->keyName, u"C-Dur"_s);
    EXPECT_EQ(preset.song->bars[6]->chordBars.size(), 2);
    EXPECT_EQ(preset.song->bars.back()->chordBars[0].chord, u"C"_s);
}

TEST(PresetStore, LoadReportsUnreadableFilesAndSongs) {
    Fixture f;
    EXPECT_THROW(PresetStore::load(f.dir.filePath(u"missing.cvt"_s)), FileAccessError);
    // The byte e4 is an a umlaut in Latin-1, but followed by a quote it is not valid UTF-8. The
    // file can be opened, yet it still counts as unreadable.
    write(f.dir.filePath(u"latin1.cvt"_s), "{\"title\": \"\xe4\"}");
    EXPECT_THROW(PresetStore::load(f.dir.filePath(u"latin1.cvt"_s)), FileAccessError);
    // Well-formed JSON, but an array at the top where a song needs an object. Just some standard
    // exception is required here, not FileAccessError.
    write(f.dir.filePath(u"array.cvt"_s), "[]");
    EXPECT_THROW(PresetStore::load(f.dir.filePath(u"array.cvt"_s)), std::exception);
}

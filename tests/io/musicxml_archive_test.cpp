// Reading the score text of plain and compressed MusicXML files.
#include "io/musicxml_archive.h"

#include "zip_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cv;
using cv::test::containerXml;
using cv::test::makeZip;

namespace {

// The expected result of most unpacking tests, compared as a whole text, so a lost or added
// character fails as well.
const QByteArray kScore = "<score-partwise version=\"4.0\"><part-list/></score-partwise>";

// Turns the outcome into one string to compare. Success gives "<no error>", which matches no
// expected message, and an exception of another type passes through and fails the test.
QString formatErrorOf(const QByteArray& bytes) {
    try {
        mxlEntpacken(bytes);
    } catch (const SongFormatError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// The ending is compared without regard to case and needs its dot. Neither ".mxl" in the middle of
// the name nor one in a folder name counts.
TEST(MxlPath, OnlyTheEndingDecides) {
    EXPECT_TRUE(istMxl(QStringLiteral("/a/song.mxl")));
    EXPECT_TRUE(istMxl(QStringLiteral("/a/SONG.MxL")));
    EXPECT_FALSE(istMxl(QStringLiteral("/a/song.mxl.xml")));
    EXPECT_FALSE(istMxl(QStringLiteral("/a.mxl/song.musicxml")));
    EXPECT_FALSE(istMxl(QStringLiteral("/a/songmxl")));
}

// The container lists an empty path first, which is skipped. "aaa.xml" comes before the score in
// the archive, so a scan would have returned "<other/>" and the test can tell the two ways apart.
TEST(MxlUnpack, ContainerNamesTheScore) {
    const QByteArray zip = makeZip({{"META-INF/container.xml", containerXml({"", "scores/Lead.musicxml"})},
                                    {"aaa.xml", "<other/>"},
                                    {"scores/Lead.musicxml", kScore}});
    EXPECT_EQ(mxlEntpacken(zip), QString::fromUtf8(kScore))
        << "the first non-empty full-path wins over the scan";
}

// The order of the entries matters. The three before the score must each be passed over: one
// inside META-INF, one with another ending and one that is a directory despite its ".xml".
// "later.xml" shows that the scan stops at the first match.
TEST(MxlUnpack, ScanTakesFirstScoreOutsideMetaInfWithItsOwnCase) {
    const QByteArray zip = makeZip({{"META-INF/extra.xml", "<not-it/>"},
                                    {"readme.txt", "plain"},
                                    {"dir.xml/", {}},
                                    {"Song.MusicXML", kScore},
                                    {"later.xml", "<later/>"}});
    EXPECT_EQ(mxlEntpacken(zip), QString::fromUtf8(kScore));
}

// The container is cut off after naming "x.xml", which the archive does not hold. Using that
// half-read path would give a missing-entry error instead of the score.
TEST(MxlUnpack, MalformedContainerFallsBackToTheScan) {
    const QByteArray zip = makeZip(
        {{"META-INF/container.xml", "<container><rootfile full-path=\"x.xml\">"}, {"score.xml", kScore}});
    EXPECT_EQ(mxlEntpacken(zip), QString::fromUtf8(kScore));
}

// A container whose only path is empty counts as naming no score, and is not an error.
TEST(MxlUnpack, ContainerWithoutPathFallsBackToTheScan) {
    const QByteArray zip =
        makeZip({{"META-INF/container.xml", containerXml({""})}, {"score.musicxml", kScore}});
    EXPECT_EQ(mxlEntpacken(zip), QString::fromUtf8(kScore));
}

TEST(MxlUnpack, ByteOrderMarkOfTheEntryIsDropped) {
    const QByteArray zip = makeZip({{"score.xml", "\xEF\xBB\xBF" + kScore}});
    EXPECT_EQ(mxlEntpacken(zip), QString::fromUtf8(kScore));
}

// Once the container names an entry, there is no falling back to the scan: "score.xml" is reported
// missing although "Score.xml" is there and would be found by ending. Two bytes of a byte-order
// mark are not dropped as one and so fail as UTF-8. A container with bad bytes is an error too,
// unlike one with broken XML.
TEST(MxlUnpack, FormatErrors) {
    const QString notUtf8 = QStringLiteral("Partitur in der .mxl ist nicht UTF-8");
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"no score anywhere", makeZip({{"META-INF/x.xml", "<a/>"}, {"notes.txt", "x"}, {"dir.xml/", {}}}),
         QStringLiteral("keine MusicXML-Partitur in der .mxl gefunden")},
        {"named entry missing (lookup is exact)",
         makeZip({{"META-INF/container.xml", containerXml({"score.xml"})}, {"Score.xml", kScore}}),
         QStringLiteral("\u201Escore.xml\" fehlt in der .mxl")},
        {"named entry is a directory",
         makeZip({{"META-INF/container.xml", containerXml({"score.xml/"})}, {"score.xml/", {}}}),
         QStringLiteral("\u201Escore.xml/\" fehlt in der .mxl")},
        {"score not UTF-8", makeZip({{"score.xml", "<a>caf\xE9</a>"}}), notUtf8},
        {"only two bytes of a byte-order mark", makeZip({{"score.xml", "\xEF\xBB"}}), notUtf8},
        {"container not UTF-8", makeZip({{"META-INF/container.xml", "<c>\xFF</c>"}, {"score.xml", kScore}}),
         notUtf8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatErrorOf(c.bytes), c.message) << c.what;
}

TEST(MxlUnpack, UnreadableZipCarriesTheReaderText) {
    const QString prefix = QStringLiteral("keine gültige .mxl-Datei (ZIP nicht lesbar: ");
    const QByteArray good = makeZip({{"score.xml", kScore}});
    // Text instead of an archive, no bytes at all, and an archive cut short. A ZIP keeps its
    // directory record at the end, so losing the last 10 bytes makes it unreadable.
    for (const QByteArray& bytes :
         {QByteArray("<score-partwise/>"), QByteArray(), good.left(good.size() - 10)}) {
        const QString message = formatErrorOf(bytes);
        // The reader's own wording is left open. The size check asks for at least one character
        // between the prefix and the closing bracket, so an empty reason would fail.
        EXPECT_TRUE(message.startsWith(prefix) && message.endsWith(QLatin1Char(')')) &&
                    message.size() > prefix.size() + 1)
            << message.toStdString();
    }
}

TEST(MxlUnpack, CorruptedDataIsAFormatError) {
    // The name "score.xml" has 9 bytes, so without an extra field the data begins at 30 + 9 = 39,
    // and offsets 40 to 49 fall inside it. The archive's directory stays intact, so the damage
    // appears when the entry is unpacked.
    QByteArray zip = makeZip({{"score.xml", QByteArray(4000, 'a')}});
    // Flip bytes inside the compressed data (after the 30-byte local header and the name).
    for (int i = 40; i < 50; ++i)
        zip[i] = static_cast<char>(zip[i] ^ 0x5A);
    EXPECT_TRUE(formatErrorOf(zip).startsWith(QStringLiteral("keine gültige .mxl-Datei")))
        << formatErrorOf(zip).toStdString();
}

TEST(MxlUnpack, ZipBombIsRefusedWithTheCap) {
    // 65 MiB of zeros compress to a few dozen kilobytes.
    const QByteArray zip = makeZip({{"score.xml", QByteArray(kMxlMaxEntryBytes + 1024 * 1024, '\0')}});
    // Shows that the archive itself is small, so the refusal must come from the unpacked size.
    ASSERT_LT(zip.size(), 1024 * 1024);
    EXPECT_EQ(formatErrorOf(zip),
              QStringLiteral("keine gültige .mxl-Datei (Eintrag entpackt größer als 64 MB)"));
}

TEST(MxlUnpack, EntryNamesThatClimbOutAreOnlyNames) {
    // Nothing is ever written to disk: a path that climbs out of the archive is an entry name like any other.
    const QByteArray zip = makeZip({{"META-INF/container.xml", containerXml({"../../etc/passwd"})}});
    EXPECT_EQ(formatErrorOf(zip), QStringLiteral("\u201E../../etc/passwd\" fehlt in der .mxl"));
}

// Each test gets its own temporary folder, which is removed along with the fixture.
class MusicXmlTextRead : public ::testing::Test {
  protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // Has to be EXPECT, since ASSERT returns without a value and this method returns the path.
        // The file is closed when f goes out of scope, so the bytes are on disk before the caller
        // reads them.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// The mark stays as the character U+FEFF in front of the text, whereas an entry inside an archive
// loses it. Whoever takes the text from a plain file has to expect it.
TEST_F(MusicXmlTextRead, PlainTextKeepsItsByteOrderMark) {
    const QString text = musicXmlTextLesen(write("a.musicxml", "\xEF\xBB\xBF" + kScore));
    EXPECT_EQ(text, QChar(0xFEFF) + QString::fromUtf8(kScore));
}

TEST_F(MusicXmlTextRead, UpperCaseMxlIsUnpacked) {
    EXPECT_EQ(musicXmlTextLesen(write("a.MXL", makeZip({{"s.xml", kScore}}))), QString::fromUtf8(kScore));
}

// The exception type tells which way was taken: FileReadError for a file read as text,
// SongFormatError for one treated as an archive. In "a.mxl.xml" the last ending counts.
TEST_F(MusicXmlTextRead, TheNameDecidesTheRoad) {
    // A ZIP named like text is read as text (and is no UTF-8); text named ".mxl" is no ZIP.
    EXPECT_THROW(
        musicXmlTextLesen(write("zip.musicxml", makeZip({{"s.xml", "<" + QByteArray(200, 'x') + "\xFF/>"}}))),
        FileReadError);
    EXPECT_EQ(musicXmlTextLesen(write("a.mxl.xml", kScore)), QString::fromUtf8(kScore));
    try {
        musicXmlTextLesen(write("text.mxl", kScore));
        FAIL() << "text named .mxl was accepted";
    } catch (const SongFormatError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("keine gültige .mxl-Datei (ZIP nicht lesbar: ")));
    }
}

// Bytes that are not UTF-8, a missing file and a folder in place of a file all end in the same
// exception type, so a caller needs one handler for them.
TEST_F(MusicXmlTextRead, FileSystemErrors) {
    EXPECT_THROW(musicXmlTextLesen(write("latin1.xml", "<a>caf\xE9</a>")), FileReadError);
    EXPECT_THROW(musicXmlTextLesen(dir.filePath("missing.xml")), FileReadError);
    EXPECT_THROW(musicXmlTextLesen(dir.path()), FileReadError);
}

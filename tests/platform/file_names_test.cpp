/*
 * Pins down how titles become file names, how extensions are added, recognised and removed, how
 * path parts are joined, how file errors are worded and where an export starts. Text rules are
 * checked as pairs of input and expected output. Long names and export folders are also tried in a
 * temporary directory, to show that the file system takes the name and that the folder is really
 * created.
 */
#include "platform/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cv;
using namespace Qt::StringLiterals;

TEST(SafeFileBaseName, MakesNamesEveryFileSystemHereAccepts) {
    struct Case {
        QString title;
        QString expected;
    };
    // Each forbidden or control character becomes its own dash, so a carriage return followed by
    // U+0001 gives two. Blanks at both ends and dots at the end go, dots at the start stay, and a
    // title with nothing left gets the fallback name. Device names are matched without regard to
    // case on the part before the first dot: "Lpt3.v2.cvt" becomes "Lpt3-.v2.cvt", while com10 and
    // lpt0 are not reserved.
    const Case cases[] = {
        {u"a/b:c"_s, u"a-b-c"_s},
        {u"Autumn Leaves..."_s, u"Autumn Leaves"_s},
        {u"  "_s, u"Ohne Titel"_s},
        {u""_s, u"Ohne Titel"_s},
        {u". . ."_s, u"Ohne Titel"_s},
        {u"con"_s, u"con-"_s},
        {u"CON.txt"_s, u"CON-.txt"_s},
        {u"Lpt3.v2.cvt"_s, u"Lpt3-.v2.cvt"_s},
        {u"com10"_s, u"com10"_s},
        {u"lpt0"_s, u"lpt0"_s},
        {u"a\\b*c?d\"e<f>g|h"_s, u"a-b-c-d-e-f-g-h"_s},
        {u"Tab\there"_s, u"Tab-here"_s},
        {u"Zeile\nzwei\r\u0001"_s, u"Zeile-zwei--"_s},
        {u"Blue 🎷 Bossa"_s, u"Blue 🎷 Bossa"_s},
        {u"  Über den Wolken  "_s, u"Über den Wolken"_s},
        {u"..hidden"_s, u"..hidden"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileBaseName(c.title), c.expected) << c.title.toStdString();
}

TEST(SafeFileBaseName, LongTitlesAreCutBetweenCharactersToFitTheFileSystem) {
    const QString emoji = u"🎷"_s;                // two UTF-16 code units, four UTF-8 bytes
    const QString family = u"👩\u200D👩\u200D👧"_s; // one character of several code points
    struct Case {
        const char* name;
        QString title;
        qsizetype keptUnits; // UTF-16 code units of the longest start that fits in 200 UTF-8 bytes
    };
    // After 199 letters a four-byte emoji would end at byte 203, so it is dropped whole; after 196
    // it ends at exactly 200 and adds two code units, giving 198. A family takes 3 * 4 + 2 * 3 =
    // 18 bytes, so 11 of them fit in 198. In the last case the cut leaves a blank at byte 200,
    // which is then trimmed.
    const Case cases[] = {
        {"300 letters", QString(300, u'x'), 200},
        {"300 umlauts", QString(300, u'ü'), 100},
        {"emoji after 199 letters", QString(199, u'a') + emoji.repeated(50), 199},
        {"emoji after 196 letters", QString(196, u'a') + emoji.repeated(50), 198},
        {"families", family.repeated(40), 11 * family.size()}, // 18 bytes each
        {"blank at the cut", QString(199, u'a') + u" ."_s + QString(100, u'b'), 199},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        const QString name = safeFileBaseName(c.title);
        EXPECT_EQ(name, c.title.first(c.keptUnits)) << c.name;
        EXPECT_LE(name.toUtf8().size(), kMaxBaseNameBytes) << c.name;
        // The file system takes it with the longest extension and the temporary suffix of a save.
        QFile file(QDir(dir.path()).filePath(name + u".musicxml.AbCdEf"_s));
        // The added 16 characters bring a 200-byte name to 216 bytes, below the 255 that common
        // file systems allow.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << c.name << ": " << file.errorString().toStdString();
    }
}

TEST(FileNames, ExtensionsAndSongFileNames) {
    // The extension may be given with or without its dot and is compared without regard to case;
    // one already there keeps its spelling. Only the last one counts, so "Lied.cvt.pdf" still gets
    // ".cvt".
    EXPECT_EQ(suggestedNameWithExtension(u"Song"_s, u"mid"_s), u"Song.mid"_s);
    EXPECT_EQ(suggestedNameWithExtension(u"Song.MID"_s, u".mid"_s), u"Song.MID"_s);
    EXPECT_EQ(saveTargetPath(u"/x/Lied"_s, u"cvt"_s), u"/x/Lied.cvt"_s);
    EXPECT_EQ(saveTargetPath(u"/x/Lied.CvT"_s, u".cvt"_s), u"/x/Lied.CvT"_s);
    EXPECT_EQ(saveTargetPath(u"/x/Lied.cvt.pdf"_s, u"cvt"_s), u"/x/Lied.cvt.pdf.cvt"_s);

    EXPECT_EQ(stripSongExt(u"Lied.CVT"_s), u"Lied"_s);
    EXPECT_EQ(stripSongExt(u"Lied.cvt.qxt"_s), u"Lied.cvt"_s);
    EXPECT_EQ(stripSongExt(u"Lied.txt"_s), u"Lied.txt"_s);
    EXPECT_TRUE(isSongFile(u"/x/a.QXT"_s));
    EXPECT_TRUE(isSongFile(u"/x/a.cvt"_s));
    EXPECT_FALSE(isSongFile(u"/x/a.cvtx"_s));
    EXPECT_FALSE(isSongFile(u"/x/cvt"_s));
}

TEST(PathJoin, JoinsPartsWithOneSeparator) {
    struct Case {
        QStringList parts;
        QString expected;
    };
    // Empty parts vanish and separators of either kind merge where parts meet, but a leading one
    // on the first part that is not empty and a trailing one on the last part stay.
    const Case cases[] = {
        {{u"/Users/x/"_s, u"/Export"_s, u"Song"_s}, u"/Users/x/Export/Song"_s},
        {{u"a"_s, u""_s, u"b"_s}, u"a/b"_s},
        {{u"a"_s, u"/"_s}, u"a/"_s},
        {{u"a"_s, u"b/"_s}, u"a/b/"_s},
        {{u""_s, u"/abs"_s, u"\\\\x"_s}, u"/abs/x"_s},
        {{u"C:\\p\\"_s, u"q"_s}, u"C:\\p\\q"_s},
        {{}, u""_s},
        {{u""_s, u""_s}, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathJoin(c.parts), c.expected) << c.parts.join(u'|').toStdString();
}

TEST(FileErrorDetail, MessageThenTheSystemsErrorThenThePath) {
    EXPECT_EQ(fileErrorDetail({u"Cannot open"_s, std::nullopt, std::nullopt}, u"/x/a.cvt"_s),
              u"Cannot open\n/x/a.cvt"_s);
    EXPECT_EQ(fileErrorDetail({u"Cannot open"_s, u"Permission denied"_s, 13}, u"/x/a.cvt"_s),
              u"Cannot open: Permission denied [13]\n/x/a.cvt"_s);
}

TEST(ExportInitialDir, ExportFolderOfTheSongCreatedInTheProjectFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(exportInitialDir(std::nullopt, u"Song"_s), std::nullopt);
    EXPECT_EQ(exportInitialDir(u"   "_s, u"Song"_s), std::nullopt);

    const auto untitled = exportInitialDir(dir.path(), u""_s);
    EXPECT_EQ(untitled, dir.path() + u"/Export/Ohne Titel"_s);
    EXPECT_TRUE(QFileInfo(*untitled).isDir());
    // The title is cleaned like a file name, so its slash cannot create a nested folder.
    EXPECT_EQ(exportInitialDir(dir.path(), u"a/b"_s), dir.path() + u"/Export/a-b"_s);

    // A file where the folder should be: the project folder itself.
    QFile blocker(dir.path() + u"/Export/Blocked"_s);
    // Relies on the calls above having created the Export folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(exportInitialDir(dir.path(), u"Blocked"_s), dir.path());
}

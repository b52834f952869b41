// The toolbar's PDF button with the real page behind it: the page's export asks where to save, writes
// the sheet as a PDF there and pdfinfo reads it back.
#include "shell/top_toolbar.h"
#include "shell_fixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace cv;
using namespace cv::test;

TEST(ToolbarPdf, ThePdfButtonWritesTheSheetWhereTheUserChose) {
    ShellFixture f;
    f.settings.setLanguage(AppLanguage::en);
    const QString song = f.songFile(QStringLiteral("evening.cvt"), QStringLiteral("Evening"));
    f.shell->resize(1200, 800);
    f.shell->show();
    f.shell->dateiInTabOeffnen(song);
    f.settle();
    // The chosen name has no suffix on purpose: the export has to add ".pdf" itself, and the file
    // is looked for under that name.
    const QString target = f.dir.filePath(QStringLiteral("sheet"));
    // The answer is scripted before the click, so it is ready when the export asks for a place to
    // save.
    f.fileDialogs.script(target);
    ToolbarButton* pdf = f.shell->topToolbar()->pdfButton();
    QTest::mouseClick(pdf, Qt::LeftButton, {}, pdf->rect().center());
    const QString written = target + QStringLiteral(".pdf");
    // The wait runs the event loop, which the export needs to make progress, and ends as soon as
    // the file appears; the full minute is spent only on failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(written); }, 60000));
    f.settle();
    ASSERT_EQ(f.fileDialogs.requests().size(), 1u);
    EXPECT_EQ(f.fileDialogs.requests().front().kind, ScriptedFileDialogs::Kind::save);
    const QString suggested = f.fileDialogs.requests().front().suggestedName;
    // The suggestion is built from the song's title and, unlike the scripted answer, already
    // carries the suffix.
    EXPECT_TRUE(suggested.startsWith(QStringLiteral("Evening")) && suggested.endsWith(QStringLiteral(".pdf")))
        << suggested.toStdString();

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    ASSERT_FALSE(pdfinfo.isEmpty()) << "poppler-utils is installed by scripts/setup.sh";
    QProcess info;
    info.start(pdfinfo, {written});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Pages:"))) << out.toStdString();
    // pdfinfo gives sizes in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.276 and 297 mm /
    // 25.4 * 72 = 841.89.
    EXPECT_TRUE(out.contains(QStringLiteral("595.276 x 841.89"))) << "A4: " << out.toStdString();
}

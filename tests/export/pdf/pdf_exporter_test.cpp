// The sheet PDF as a reader sees it: real files written through the exporter and read back with
// poppler (page size and count, one JPEG per page, embedded fonts, header and footer texts, the
// slices where they belong), and the roads that write nothing: cancel, an unwritable folder, a
// slice that cannot be drawn, a missing font.
#include "export/pdf/pdf_exporter.h"

#include "export/pdf/pdf_document.h"
#include "export/pdf/pdf_glyph_parts.h"
#include "export/pdf/pdf_text_shaper.h"
#include "pdf_tools.h"
#include "platform/system_viewer.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app_ = new QGuiApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

  private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    QGuiApplication* app_ = nullptr;
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

void runPosted() {
    for (int round = 0; round < 16; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

QString fontFolder() {
    const QString env = qEnvironmentVariable("CV_FONT_DIR");
    return env.isEmpty() ? QDir(QStringLiteral(CV_BUILD_DIR)).filePath(QStringLiteral("../fonts")) : env;
}

// A sheet of bands 1000 rows high, each in a colour of its own, so that a rendered page shows which
// rows it holds.
class BandRaster final : public SheetRaster {
  public:
    BandRaster(int width, int height) : size_(width, height) {}
    static QColor bandColour(int row) {
        static const QList<QColor> colours{QColor(200, 30, 30),  QColor(30, 160, 40),  QColor(30, 60, 200),
                                           QColor(220, 170, 20), QColor(150, 30, 170), QColor(20, 170, 170)};
        return colours[(row / 1000) % colours.size()];
    }
    QSize pixelSize() const override { return size_; }
    bool drawRows(int top, int height, QImage& into) override {
        calls << top;
        if (failAt == int(calls.size())) return false;
        QPainter p(&into);
        for (int y = 0; y < height;) {
            const int row = top + y;
            const int run = std::min(height - y, 1000 - row % 1000);
            p.fillRect(0, y, size_.width(), run, bandColour(row));
            y += run;
        }
        return true;
    }
    QList<int> calls;
    int failAt = 0; // the call (from 1) that fails; 0: none

  private:
    QSize size_;
};

struct RecordingViewer final : SystemViewer {
    QStringList opened;
    void openWithSystem(const QString& path) override { opened << path; }
};

struct ExportRun {
    QTemporaryDir dir;
    RecordingViewer viewer;
    std::optional<QString> answer; // what the location dialog answers
    QList<std::pair<std::optional<QString>, QString>> asked;
    QObject context;

    PdfExportServices services() {
        return {.saveLocation =
                    [this](const std::optional<QString>& folder, const QString& name) {
                        asked.append({folder, name});
                        return AsyncResult<std::optional<QString>>::completed(answer);
                    },
                .viewer = &viewer};
    }
    std::optional<PdfExportResult> run(const PdfExportInputs& in, SheetRaster* raster) {
        std::optional<PdfExportResult> result;
        PdfExporter::exportSheet(in, raster, services(), &context)
            .then(&context, [&](const PdfExportResult& r) { result = r; });
        runPosted();
        return result;
    }
    QStringList files() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

PdfExportInputs inputs(const QString& title, const QString& composer) {
    SongFields f;
    f.title = title;
    f.composer = composer;
    PdfExportInputs in;
    in.title = title;
    in.baseName = QStringLiteral("Blue");
    in.productText = QStringLiteral("Corvantis Pro 2.0.3");
    in.initialFolder = QStringLiteral("/music/Export/Blue");
    in.pageLabel = [](int page, int pages) { return QStringLiteral("Page %1 of %2").arg(page).arg(pages); };
    in.showTitleAndComposer = true;
    in.song = Song::make(std::move(f));
    in.date = QDate(2031, 3, 5);
    in.fontFolder = fontFolder();
    return in;
}

// Three lines of 2000 rows at ratio 2: one line per page, the last one shorter.
PdfExportInputs threeLines(const QString& title, const QString& composer) {
    PdfExportInputs in = inputs(title, composer);
    in.breakPositions = {0, 1000, 2000, 2900};
    in.contentHeight = 2900;
    return in;
}

} // namespace

TEST(PdfExporter, WritesA4PagesWithOneJpegSliceEachAndEmbeddedFonts) {
    ExportRun run;
    run.answer = QDir(run.dir.path()).filePath(QStringLiteral("Über Nacht"));
    BandRaster raster(2600, 5800);
    const auto result = run.run(threeLines(QStringLiteral("Über Nacht"), QStringLiteral("A. Lind")), &raster);
    ASSERT_TRUE(result);
    const QString path = QDir(run.dir.path()).filePath(QStringLiteral("Über Nacht.pdf"));
    EXPECT_EQ(*result, PdfExportResult::success(path));
    EXPECT_EQ(run.viewer.opened, QStringList{path});
    ASSERT_EQ(run.asked.size(), 1);
    EXPECT_EQ(run.asked[0].first, QStringLiteral("/music/Export/Blue"));
    EXPECT_EQ(run.asked[0].second, QStringLiteral("Über Nacht.pdf"));
    // One slice per line, each drawn once.
    EXPECT_EQ(raster.calls, (QList<int>{0, 2000, 4000}));

    const QString info = pdfInfo(path);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           3"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Page size:       595.276 x 841.89 pts (A4)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Über Nacht"))) << info.toStdString();

    const QList<QStringList> images = pdfImages(path);
    ASSERT_EQ(images.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(images[i][0], QString::number(i + 1)); // page
        EXPECT_EQ(images[i][3], QStringLiteral("2600")); // width
        EXPECT_EQ(images[i][4], QStringLiteral("3485")); // height: a whole slice, white below the rows
        EXPECT_EQ(images[i][8], QStringLiteral("jpeg"));
    }

    const QStringList fonts = pdfFonts(path);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) {
        EXPECT_TRUE(font.contains(QStringLiteral("IBMPlexSans"))) << font.toStdString();
        EXPECT_TRUE(font.contains(QStringLiteral("CID TrueType"))) << font.toStdString();
        EXPECT_TRUE(font.contains(QStringLiteral(" yes "))) << "embedded: " << font.toStdString();
    }
    EXPECT_TRUE(fonts.join(u'\n').contains(QStringLiteral("SemiBold")));
    EXPECT_TRUE(fonts.join(u'\n').contains(QStringLiteral("Italic")));
}

TEST(PdfExporter, HeaderFromThePageAfterTheFirstAndFooterOnEveryPage) {
    struct Case {
        const char* name;
        bool show;
        QString title, composer;
        std::optional<QString> baseName;
        QStringList headerOnLaterPages; // texts above the image on pages 2 and 3
    };
    const QList<Case> cases{
        {"title and composer", true, "Harbour Lights", "M. Okafor", "Blue", {"Harbour Lights", "M. Okafor"}},
        {"title only", true, "Harbour Lights", "  ", "Blue", {"Harbour Lights"}},
        {"setting off", false, "Harbour Lights", "M. Okafor", "Blue", {}},
        {"never saved", true, " ", "", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        ExportRun run;
        run.answer = QDir(run.dir.path()).filePath(QStringLiteral("out.pdf"));
        BandRaster raster(2600, 5800);
        PdfExportInputs in = threeLines(c.title, c.composer);
        in.showTitleAndComposer = c.show;
        in.baseName = c.baseName;
        ASSERT_TRUE(run.run(in, &raster)) << c.name;
        const QString path = *run.answer;
        for (int page = 1; page <= 3; ++page) {
            const QString text = pdfText(path, page, page);
            const QString left =
                c.baseName ? QStringLiteral("05.03.2031 · Blue") : QStringLiteral("05.03.2031");
            const QString footer = text.simplified();
            EXPECT_TRUE(footer.contains(left)) << c.name << " page " << page << ": " << footer.toStdString();
            EXPECT_EQ(footer.contains(QStringLiteral("Blue")), c.baseName.has_value()) << c.name;
            EXPECT_TRUE(footer.contains(QStringLiteral("Corvantis Pro 2.0.3"))) << c.name << " page " << page;
            EXPECT_TRUE(footer.contains(QStringLiteral("Page %1 of 3").arg(page)))
                << c.name << " page " << page;
            // Footer items in their order along the row.
            EXPECT_LT(footer.indexOf(QStringLiteral("05.03.2031")),
                      footer.indexOf(QStringLiteral("Corvantis")));
            EXPECT_LT(footer.indexOf(QStringLiteral("Corvantis")), footer.indexOf(QStringLiteral("Page ")));
            for (const QString& h : c.headerOnLaterPages)
                EXPECT_EQ(text.contains(h), page > 1) << c.name << " page " << page << " " << h.toStdString();
            if (c.headerOnLaterPages.isEmpty()) {
                EXPECT_FALSE(text.contains(QStringLiteral("Harbour"))) << c.name << " page " << page;
                EXPECT_FALSE(text.contains(QStringLiteral("Okafor"))) << c.name << " page " << page;
            }
        }
    }
}

namespace {

// A title half in Arabic script and a credit typed over three lines, on a song of three pages.
const QString kTwoScriptTitle = QString::fromUtf8("Lamma Bada Yatathanna لما بدا يتثنى");
const QString kThreeLineCredit = QStringLiteral("by David Rehorick\nwww.davidrehorick.com\nJune 2021");
const QString kCreditOnOneLine = QStringLiteral("by David Rehorick · www.davidrehorick.com · June 2021");

QString exportedThreePages(ExportRun& run, const QString& title, const QString& composer) {
    run.answer = QDir(run.dir.path()).filePath(QStringLiteral("song.pdf"));
    BandRaster raster(2600, 5800);
    if (!run.run(threeLines(title, composer), &raster)) ADD_FAILURE() << "no result";
    return *run.answer;
}

} // namespace

// A reader opens the file without a warning, and the checker finds nothing wrong; the header
// copies as exactly the text it shows.
TEST(PdfExporter, ReadersFindNothingToWarnAboutAndTheHeaderCopiesAsItsText) {
    struct Case {
        QString title, composer;
        QStringList headerLines; // as pdftotext reads them, in reading order
    };
    const QList<Case> cases{
        {QStringLiteral("Über Nacht"), QStringLiteral("A. Lind"), {"Über Nacht", "A. Lind"}},
        {kTwoScriptTitle, kThreeLineCredit, {kTwoScriptTitle, kCreditOnOneLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ExportRun run;
        const QString pdf = exportedThreePages(run, c.title, c.composer);
        QTemporaryDir pictures;
        const QList<std::pair<QString, QStringList>> readers{
            {"pdftotext", {pdf, "-"}},
            {"pdftoppm", {"-r", "50", "-png", pdf, QDir(pictures.path()).filePath("page")}},
            {"pdffonts", {pdf}},
            {"pdfinfo", {pdf}},
        };
        for (const auto& [tool, args] : readers) {
            const ToolRun r = runTool(tool, args);
            EXPECT_EQ(r.exitCode, 0) << tool.toStdString();
            EXPECT_EQ(r.err.toStdString(), "") << tool.toStdString();
        }
        const ToolRun check = runTool("qpdf", {"--check", pdf});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors")) << check.out.toStdString();
        EXPECT_EQ(check.err.toStdString(), "");

        for (int page = 2; page <= 3; ++page) {
            const ToolRun text =
                runTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
            // pdftotext wraps a right-to-left stretch in embedding controls (U+202A..U+202E) of its
            // own; they are not in the file.
            QString plain = text.out;
            plain.remove(QRegularExpression(QStringLiteral("[\u202A-\u202E]")));
            const QStringList lines = plain.split(u'\n', Qt::SkipEmptyParts);
            ASSERT_GE(lines.size(), 2) << page;
            EXPECT_EQ(lines.mid(0, 2).join(u'\n').toStdString(), c.headerLines.join(u'\n').toStdString())
                << "page " << page;
        }
    }
}

// The later pages set the header in the sheet's face and, for the letters it lacks, in the font
// the sheet's own texts fall back to: no missing-glyph boxes, the credit's lines apart, and no two
// header texts over each other.
TEST(PdfExporter, LaterPagesSetTheHeaderWithTheSheetsFallbacksAndNothingOverlaps) {
    ExportRun run;
    const QString pdf = exportedThreePages(run, kTwoScriptTitle, kThreeLineCredit);

    // Beside the three faces, a fallback font holds the Arabic letters, embedded too.
    QStringList fallbacks;
    for (const QString& font : pdfFonts(pdf)) {
        EXPECT_TRUE(font.contains(QStringLiteral(" yes "))) << "embedded: " << font.toStdString();
        if (!font.contains(QStringLiteral("IBMPlexSans"))) fallbacks << font;
    }
    EXPECT_EQ(fallbacks.size(), 1) << fallbacks.join(u'\n').toStdString();

    for (int page = 2; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QList<PdfWord> words = pdfWords(pdf, page);
        QList<PdfWord> header;
        for (const PdfWord& w : words)
            if (w.box.bottom() <= kPdfHeaderHeight) header << w;
        // The word boxes list a right-to-left word's letters in the order they stand on the page,
        // from the left: such a word is compared in its reading order.
        QStringList texts;
        for (const PdfWord& w : header) {
            const bool rightToLeft = !w.text.isEmpty() && w.text.isRightToLeft();
            QString word = w.text;
            if (rightToLeft) std::reverse(word.begin(), word.end());
            texts << word;
        }
        // Both lines, every word of them, in the band.
        for (const QString& expected : (kTwoScriptTitle + u' ' + kCreditOnOneLine).split(u' '))
            EXPECT_TRUE(texts.contains(expected))
                << expected.toStdString() << " in " << texts.join(u'|').toStdString();
        for (int i = 0; i < header.size(); ++i) {
            EXPECT_GE(header[i].box.left(), kPdfBandInsetX - 0.5) << header[i].text.toStdString();
            EXPECT_LE(header[i].box.right(), kPdfPageWidth - kPdfBandInsetX + 0.5)
                << header[i].text.toStdString();
            EXPECT_GE(header[i].box.top(), 0) << header[i].text.toStdString();
            for (int j = i + 1; j < header.size(); ++j)
                EXPECT_FALSE(header[i].box.intersects(header[j].box))
                    << header[i].text.toStdString() << " and " << header[j].text.toStdString();
        }
    }
}

// Joined Arabic letters are glyphs built from parts, and their parts from parts again: the
// embedded fallback font holds every one of them, so no letter prints with pieces missing.
TEST(PdfExporter, EmbeddedFallbackGlyphsKeepEveryPart) {
    ExportRun run;
    const QString pdf = exportedThreePages(run, kTwoScriptTitle, kThreeLineCredit);
    const PdfFontFiles faces = PdfFontFiles::plexSansIn(fontFolder());
    PdfTextShaper shaper(faces.fallbackFolders);
    const PdfTextLine line = shaper.shape(kTwoScriptTitle, faces.semiBold, 11);
    QList<PdfTextRun> fallbackRuns;
    for (const PdfTextRun& run : line.runs)
        if (run.fontFile != faces.semiBold) fallbackRuns << run;
    ASSERT_FALSE(fallbackRuns.isEmpty());
    QFile file(fallbackRuns[0].fontFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    const QRawFont raw(fallbackRuns[0].fontFile, 12);
    const QByteArray embedded = embeddedFontProgram(pdf, raw.familyName().remove(u' '));
    ASSERT_FALSE(embedded.isEmpty());

    int deepParts = 0; // parts of parts, the ones a one-level subset leaves out
    for (const PdfTextRun& run : fallbackRuns) {
        QList<quint32> glyphs(run.codes.size());
        int n = int(glyphs.size());
        ASSERT_TRUE(
            raw.glyphIndexesForChars(run.codes.constData(), int(run.codes.size()), glyphs.data(), &n));
        for (quint32 glyph : glyphs) {
            const QList<quint16> parts = trueTypeGlyphParts(original, quint16(glyph));
            for (quint16 part : parts) {
                deepParts += trueTypeGlyphParts(original, part).isEmpty() ? 0 : 1;
                EXPECT_EQ(trueTypeGlyphSize(embedded, part), trueTypeGlyphSize(original, part))
                    << "part " << part << " of glyph " << glyph;
            }
            EXPECT_EQ(trueTypeGlyphSize(embedded, quint16(glyph)),
                      trueTypeGlyphSize(original, quint16(glyph)));
        }
    }
    EXPECT_GT(deepParts, 0) << "the title shows no glyph built in two levels";
}

// Each page holds its slice's rows from the top of the image band; below the last rows the band is
// white. The bands of the page are 30 and 14 points high, at 72 dpi one pixel per point.
TEST(PdfExporter, EachSliceFillsItsPageFromTheTopOfTheImageBand) {
    ExportRun run;
    run.answer = QDir(run.dir.path()).filePath(QStringLiteral("bands.pdf"));
    BandRaster raster(2600, 5800);
    ASSERT_TRUE(run.run(threeLines("Bands", ""), &raster));
    const double rowsPerPoint = 2600 / kPdfPageWidth;
    for (int page = 1; page <= 3; ++page) {
        const QImage image = pdfPageImage(*run.answer, page, 72);
        ASSERT_EQ(image.size(), QSize(596, 842)) << page; // 595.28 points, rounded up
        const int firstRow = (page - 1) * 2000;
        const int rows = page < 3 ? 2000 : 1800;
        const auto at = [&](double row) { return image.pixelColor(300, int(30 + row / rowsPerPoint)); };
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
                   std::abs(a.blue() - b.blue()) < 40;
        };
        EXPECT_TRUE(near(at(20), BandRaster::bandColour(firstRow))) << "page " << page;
        EXPECT_TRUE(near(at(1500), BandRaster::bandColour(firstRow + 1500))) << "page " << page;
        EXPECT_TRUE(near(at(rows + 80), Qt::white)) << "page " << page;
        // Header and footer bands stay white where no text stands.
        EXPECT_TRUE(near(image.pixelColor(300, 10), Qt::white)) << "page " << page;
        EXPECT_TRUE(near(image.pixelColor(5, 835), Qt::white)) << "page " << page;
    }
}

// The first line is noise (slow to encode), the others plain bands (quick): encoders finish out of
// order, and the pages must still follow the sheet and the file be that of a single encoder.
TEST(PdfExporter, EncodingOnManyThreadsWritesTheBytesOfOneEncoder) {
    class NoisyFirstLine final : public SheetRaster {
      public:
        QSize pixelSize() const override { return bands.pixelSize(); }
        bool drawRows(int top, int height, QImage& into) override {
            if (!bands.drawRows(top, height, into)) return false;
            // Blocks of 32 pixels in random greys: still seen at a page's 72 dpi.
            for (int y = 0; y < height && top + y < 2000; ++y) {
                auto* line = reinterpret_cast<QRgb*>(into.scanLine(y));
                for (int x = 0; x < into.width(); ++x) {
                    const quint32 block = quint32((top + y) / 32) * 1000u + quint32(x / 32);
                    const int grey = int(((block * 2654435761u) >> 24) & 0xFF);
                    line[x] = qRgb(grey, grey, grey);
                }
            }
            return true;
        }
        BandRaster bands{2600, 12000};
    };
    PdfExportInputs in = inputs(QStringLiteral("Many"), QStringLiteral("Hands"));
    in.breakPositions = {0, 1000, 2000, 3000, 4000, 5000, 6000};
    in.contentHeight = 6000;

    NoisyFirstLine single;
    const auto one = PdfExporter::buildPdf(in, single, 1);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(one)) << std::get<QString>(one).toStdString();
    const QByteArray reference = std::get<QByteArray>(one);
    EXPECT_EQ(single.bands.calls, (QList<int>{0, 2000, 4000, 6000, 8000, 10000}));
    for (const int encoders : {2, 3, 8}) {
        SCOPED_TRACE(encoders);
        NoisyFirstLine raster;
        const auto many = PdfExporter::buildPdf(in, raster, encoders);
        ASSERT_TRUE(std::holds_alternative<QByteArray>(many));
        EXPECT_EQ(raster.bands.calls, single.bands.calls) << "each slice drawn once, in order";
        EXPECT_TRUE(std::get<QByteArray>(many) == reference) << "the same file as one encoder writes";
    }

    // And the pages are in the sheet's order: the noise is on the first page only.
    const auto grey = [](const QImage& page) {
        int varied = 0;
        for (int x = 100; x < 500; ++x)
            if (std::abs(qGray(page.pixel(x, 100)) - qGray(page.pixel(x + 1, 100))) > 30) ++varied;
        return varied;
    };
    EXPECT_GT(grey(pdfPageImage(reference, 1, 72)), 50);
    for (int page = 2; page <= 6; ++page)
        EXPECT_LT(grey(pdfPageImage(reference, page, 72)), 5) << page;
}

// Slice buffers serve again once their slice is encoded: a later, shorter slice in a buffer that held
// a full one shows white below its rows, whether one encoder reuses every buffer or two reuse some.
TEST(PdfExporter, AReusedSliceBufferIsWhiteBelowAShorterSlice) {
    PdfExportInputs in = inputs(QStringLiteral("Again"), QString());
    // Lines of 3000, 3000 and 1000 rows, one page each.
    in.breakPositions = {0, 1500, 3000, 3500};
    in.contentHeight = 3500;
    QByteArray reference;
    for (const int encoders : {1, 2}) {
        SCOPED_TRACE(encoders);
        BandRaster raster(2600, 7000);
        const auto built = PdfExporter::buildPdf(in, raster, encoders);
        ASSERT_TRUE(std::holds_alternative<QByteArray>(built)) << std::get<QString>(built).toStdString();
        const QByteArray bytes = std::get<QByteArray>(built);
        if (reference.isEmpty()) reference = bytes;
        EXPECT_TRUE(bytes == reference) << "the same file for any number of encoders";

        const QImage last = pdfPageImage(bytes, 3, 72);
        ASSERT_EQ(last.size(), QSize(596, 842));
        const double rowsPerPoint = 2600 / kPdfPageWidth;
        const auto at = [&](double row) { return last.pixelColor(300, int(30 + row / rowsPerPoint)); };
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
                   std::abs(a.blue() - b.blue()) < 40;
        };
        EXPECT_TRUE(near(at(400), BandRaster::bandColour(6400)));
        // Rows an earlier slice filled in the same buffer.
        for (const double row : {1200.0, 2000.0, 2900.0})
            EXPECT_TRUE(near(at(row), Qt::white)) << "row " << row;
    }
}

TEST(PdfExporter, CancelWritesNothingAndOpensNothing) {
    ExportRun run;
    run.answer = std::nullopt;
    BandRaster raster(2600, 5800);
    const auto result = run.run(threeLines("Blue", ""), &raster);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, PdfExportResult::cancelled());
    EXPECT_TRUE(run.files().isEmpty()) << run.files().join(u',').toStdString();
    EXPECT_TRUE(run.viewer.opened.isEmpty());
}

TEST(PdfExporter, AnUnwritableTargetFailsWithItsPathAndLeavesNoFile) {
    ExportRun run;
    // A folder that is a regular file cannot take a PDF, whoever runs the test.
    QFile blocker(QDir(run.dir.path()).filePath(QStringLiteral("Export")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    run.answer = QDir(run.dir.path()).filePath(QStringLiteral("Export/Blue.pdf"));
    BandRaster raster(2600, 5800);
    const auto result = run.run(threeLines("Blue", ""), &raster);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, PdfExportResult::Kind::failure);
    EXPECT_TRUE(result->failureText.contains(*run.answer)) << result->failureText.toStdString();
    EXPECT_EQ(run.files(), QStringList{QStringLiteral("Export")});
    EXPECT_EQ(QFileInfo(blocker.fileName()).size(), 0);
    EXPECT_TRUE(run.viewer.opened.isEmpty());
}

// A PDF that does not fit on the disk any more: a failure marked as a full disk (the page says so in
// the user's language), the earlier PDF keeps its bytes and the viewer opens nothing.
TEST(PdfExporter, AFullDiskFailsAndKeepsTheEarlierPdf) {
    test::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << "no small file system to fill here: " << disk.whyNot().toStdString();
    ExportRun run;
    const QString path = disk.filePath(QStringLiteral("Blue.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.3 the earlier export");
    old.close();
    ASSERT_TRUE(disk.fill());
    run.answer = path;
    BandRaster raster(2600, 5800);
    const auto result = run.run(threeLines("Blue", ""), &raster);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, PdfExportResult::Kind::failure);
    EXPECT_TRUE(result->diskFull);
    EXPECT_TRUE(result->failureText.contains(path)) << result->failureText.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "%PDF-1.3 the earlier export");
    EXPECT_TRUE(run.viewer.opened.isEmpty());
}

TEST(PdfExporter, AnExistingFileIsReplacedWhole) {
    ExportRun run;
    run.answer = QDir(run.dir.path()).filePath(QStringLiteral("Blue")); // the extension is added
    const QString path = *run.answer + QStringLiteral(".pdf");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5'000'000, 'x'));
    old.close();
    BandRaster raster(2600, 5800);
    ASSERT_TRUE(run.run(threeLines("Blue", ""), &raster));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("%PDF-"));
    EXPECT_TRUE(pdfInfo(path).contains(QStringLiteral("Pages:           3")));
    EXPECT_EQ(run.files(), QStringList{QStringLiteral("Blue.pdf")});
}

TEST(PdfExporter, FailuresBeforeTheDialogAskNothing) {
    struct Case {
        const char* name;
        bool raster;
        int failAt;
        QString fonts;
        QString expected; // start of the failure text
    };
    const QList<Case> cases{
        {"no sheet", false, 0, fontFolder(), PdfExporter::kMissingSheet},
        {"second slice not drawn", true, 2, fontFolder(), PdfExporter::sliceFailure(2, 3)},
        {"fonts missing", true, 0, QStringLiteral("/nonexistent/fonts"), QStringLiteral("Font missing: ")},
    };
    for (const Case& c : cases) {
        ExportRun run;
        run.answer = QDir(run.dir.path()).filePath(QStringLiteral("out.pdf"));
        BandRaster raster(2600, 5800);
        raster.failAt = c.failAt;
        PdfExportInputs in = threeLines("Blue", "");
        in.fontFolder = c.fonts;
        const auto result = run.run(in, c.raster ? &raster : nullptr);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->kind, PdfExportResult::Kind::failure) << c.name;
        EXPECT_TRUE(result->failureText.startsWith(c.expected))
            << c.name << ": " << result->failureText.toStdString();
        EXPECT_TRUE(run.asked.isEmpty()) << c.name;
        EXPECT_TRUE(run.files().isEmpty()) << c.name;
    }
}

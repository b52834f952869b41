// The page's exports and import on a real scene: the PDF of the sheet drawn in print preview at
// 100 % and read back with poppler, the look and zoom switched back whatever came of it (also when
// the page goes away meanwhile), the capture band by band against the whole picture, MusicXML
// written through the save location and read back, and MusicXML files read into the tab.

#include "page/page_export.h"

#include "page/crowded_songs.h"
#include "page/page_capture.h"
#include "page/page_fixture.h"
#include "page/page_songs.h"
#include "page/view_test_support.h"

#include "buses/recent_files_controller.h"
#include "buses/status_overlay_controller.h"
#include "export/musicxml_export.h"
#include "export/pdf/pdf_tools.h"
#include "i18n/cv_strings.h"
#include "io/musicxml_archive.h"
#include "io/musicxml_import.h"
#include "io/zip_builder.h"
#include "io/zwischenspeicher.h"
#include "model/song_geometry.h"
#include "page/bar_view.h"
#include "page/document_io.h"
#include "platform/bookmark_service.h"
#include "platform/file_dialogs.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"
#include "platform/system_viewer.h"
#include "platform/text_file.h"
#include "sheet/edit/edit_document.h"

#include <QDir>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Notes the paths instead of starting a program, so tests can check that a finished PDF is opened
// and a failed or cancelled one is not.
struct RecordingViewer final : SystemViewer {
    QStringList opened;
    void openWithSystem(const QString& path) override { opened << path; }
};

// The snack bars and status messages of the file side, answered from a script like the page's
// own dialogs are.
struct SilentDialogs final : DocumentDialogs {
    // Has to be set before the first snack bar, because snackBar() writes through it without a
    // check. SetUp does this before DocumentIo is built.
    QStringList* snacks = nullptr;
    // The answers are ready at once, so nothing on the file side waits for a user. An empty
    // optional stands for a question closed without a choice.
    AsyncResult<bool> firstSaveNotice() override { return AsyncResult<bool>::completed(true); }
    AsyncResult<std::optional<DiscardChoice>> discardChanges() override {
        return AsyncResult<std::optional<DiscardChoice>>::completed(std::nullopt);
    }
    AsyncResult<std::optional<QuitChoice>> quitQuestion(const QString&, const QString&) override {
        return AsyncResult<std::optional<QuitChoice>>::completed(std::nullopt);
    }
    // The exports do not come through here: their save dialogs go to ScriptedFileDialogs, where
    // the test gives the answer.
    AsyncResult<std::optional<QString>> saveLocation(const std::optional<QString>&, const QString&) override {
        return AsyncResult<std::optional<QString>>::completed(std::nullopt);
    }
    using DocumentDialogs::snackBar;
    // The text is evaluated at once, so it is kept in the language in force at that moment.
    void snackBar(std::function<QString()> text, std::optional<std::chrono::milliseconds>) override {
        *snacks << text();
    }
};

// One message of the export. An empty duration means that the caller left the time to the toolkit.
struct Snack {
    QString text;
    std::optional<std::chrono::milliseconds> duration;
};

// Builds the page with its export and file services around one temporary folder. Dialogs, viewer,
// timers and date are under the test's control, so an export runs through settle() up to the save
// dialog and goes on after files.answer().
class PageExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerTestFonts();
        ASSERT_TRUE(dir.isValid());
        installLookHooks();
        dialogsShim.snacks = &ioSnacks;
        // Holds a reference to the page's document and buses, so it must not outlive fx.
        io = std::make_unique<DocumentIo>(DocumentIoServices{.document = fx->page->document(),
                                                             .songInfo = fx->buses.songInfo,
                                                             .songIo = fx->buses.songIo,
                                                             .transpose = fx->buses.transpose,
                                                             .settings = fx->settingsScope,
                                                             .bookmarks = bookmarks,
                                                             .timers = timers,
                                                             .dialogs = dialogsShim,
                                                             .recentFiles = &recent,
                                                             .status = &statusScope},
                                          DocumentPageHooks{});
        // Built last, because services() hands over io.get(), which would still be null before.
        // The fixture does not delete the exporter, and tests that close the page leave this
        // pointer alone afterwards.
        exporter = new PageExport(*fx->page, services());
    }
    // io goes first because it refers to the page's document. fx follows here and not with the
    // members: it is declared before the recorders, so it would otherwise outlive the lists and
    // dialogs that a closing page may still call.
    void TearDown() override {
        io.reset();
        fx.reset();
    }

    // Everything here points into the fixture. The date is fixed so that the footer can be
    // compared with 05.03.2031 on any day.
    PageExportServices services() {
        return PageExportServices{
            .fileDialogs = &files,
            .viewer = &viewer,
            .documentIo = io.get(),
            .snackBar =
                [this](std::function<QString()> text, std::optional<std::chrono::milliseconds> d) {
                    // The text is resolved when the message arrives, before a later language
                    // change could alter it.
                    snacks.push_back({text(), d});
                },
            .fontFolder = QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts")),
            .today = [] { return QDate(2031, 3, 5); }};
    }

    // The workspace's two callbacks: print preview back to its last look or off, and the zoom an
    // export switched away from.
    void installLookHooks() {
        // Starts from the fixture's own inputs and adds just the two callbacks, so the rest of the
        // page stays as the fixture set it up.
        PageSheetInputs in = fx->inputs();
        PrintModeController& print = fx->buses.printMode;
        ZoomController& zoom = fx->buses.zoom;
        in.onPrintMode = [&print, this](bool on) {
            printCalls << on;
            // Toggles only when the wanted state differs from the present one. A plain toggle
            // would switch print preview off when asked to switch it on twice.
            if (on != (print.variant() != PrintModeVariant::off)) print.toggle();
        };
        in.onExportZoom = [&zoom, this](bool begin) {
            zoomCalls << begin;
            // A zoom already at 100 % or already saved is not stored again, so a second begin
            // cannot overwrite the user's value with 1.0. From 1.5, begin stores 1.5 and sets 1.0,
            // and end sets 1.5 again.
            if (begin && !savedZoom && zoom.zoom() != 1.0) {
                savedZoom = zoom.zoom();
                zoom.setZoom(1.0);
            } else if (!begin && savedZoom) {
                // Emptying the saved value while reading it makes a second end do nothing.
                zoom.setZoom(*std::exchange(savedZoom, std::nullopt));
            }
        };
        fx->page->updateInputs(in);
    }

    // Shows a song and waits until its items stand, so that geometry and captures can be read
    // right after the call.
    void show(SongPtr song) {
        fx->page->setSong(std::move(song));
        settle();
    }
    // Frames and posted work until the page has settled and a running export has come through.
    void settle() { fx->frame(12); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Hidden files are listed too, so a temporary file left behind by a failed write would show
    // up.
    QStringList filesInDir() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    AppSettingsController& settings() { return fx->settings; }

    // Removed with all its contents at the end of each test, so no test sees another's files.
    QTemporaryDir dir;
    std::unique_ptr<PageFixture> fx = std::make_unique<PageFixture>(AppSettings{.language = AppLanguage::en});
    // A save request stays open until the test answers it, which lets a test look at the page
    // while the dialog is waiting.
    ScriptedFileDialogs files;
    RecordingViewer viewer;
    // Messages of the export and import. Those from the file side go to ioSnacks, so they cannot
    // disturb the counts checked here.
    std::vector<Snack> snacks;
    QStringList ioSnacks;
    // Logs each call of the hook, including those that change nothing, so that an empty list
    // proves the export did not ask at all.
    QList<bool> printCalls;
    QList<bool> zoomCalls;
    std::optional<double> savedZoom;
    // From here on several members are built from a reference to one declared just before: the
    // bookmarks, the status and its scope, and the recent files. The order of declaration must be
    // kept.
    PathBookmarkService bookmarkService;
    CvSecureBookmarks bookmarks{bookmarkService};
    ManualTimerSource timers;
    StatusOverlayController status{timers};
    StatusOverlayScope statusScope{status};
    MemoryPreferenceStore recentStore;
    RecentFilesController recent{recentStore};
    SilentDialogs dialogsShim;
    std::unique_ptr<DocumentIo> io;
    PageExport* exporter = nullptr;
};

// A song of `bars` bars of one chord each, under a title and a composer.
SongPtr chartOf(int bars, const QString& title = QStringLiteral("Blue Harbour")) {
    QList<BarPtr> list;
    const QStringList names{"Cmaj7", "Am7", "Dm7", "G7"};
    // The four chords repeat, so bar 3 gets G7 and bar 4 starts again with Cmaj7.
    for (int i = 0; i < bars; ++i)
        list << Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = names[i % 4]}}});
    return Song::make({.title = title, .composer = QStringLiteral("R. Lindqvist"), .bars = list});
}

// The text of a catalogue message before its argument.
QString prefixOf(const std::function<QString(const QString&)>& message) {
    // A control character that no message contains is passed as the argument, and the text is cut
    // where it turns up. A message that began with its argument would give an empty prefix, which
    // every text starts with.
    const QString text = message(QStringLiteral("\x01"));
    return text.left(text.indexOf(u'\x01'));
}

// A field of pdfinfo's output, as "Pages" gives "3".
QString infoField(const QString& info, const QString& field) {
    // With the multiline option ^ and $ match at each line, so the field is found anywhere in the
    // output. The name goes into the pattern as it is, so it must not contain regular expression
    // characters.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(field), QRegularExpression::MultilineOption)
            .match(info);
    // A missing field gives an empty string, which toInt() turns into 0, so a missing page count
    // fails the checks that follow.
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Counts pixels darker than mid grey. QRect's bottom() and right() are the last row and column
// inside, hence the inclusive loops, and the rectangle must lie within the image.
int darkPixels(const QImage& image, QRect rect) {
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

} // namespace

TEST_F(PageExportTest, BreakPositionsAreTheLineTopsInPrintAndTheEndOfTheLastLine) {
    // Set before the song is shown, so that the page is laid out in print from the start.
    fx->buses.printMode.setVariant(PrintModeVariant::formal);
    show(chartOf(12)); // three lines of four bars
    const PageGeometry geometry = fx->page->geometry();
    ASSERT_TRUE(geometry.print());
    const QList<double> breaks = PageExport::printBreakPositions(*fx->page);
    // Three line tops and the end of the last line.
    ASSERT_EQ(breaks.size(), 4);
    EXPECT_DOUBLE_EQ(breaks[0], geometry.printTitleBlockOffsetY() + 32);
    EXPECT_GT(geometry.printTitleBlockOffsetY(), 0); // the first line stands below the title block
    // Each break lies one line further down: the height of the line before plus the row above it.
    // The last pass checks the end of the sheet.
    for (int i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(breaks[i], breaks[i - 1] + geometry.lineSystemHeight(i - 1) +
                                        geometry.lineAboveRowHeight(i - 1));

    show(Song::make({.title = QStringLiteral("Empty")}));
    const QList<double> none = PageExport::printBreakPositions(*fx->page);
    // Without bars the first line top is also the end, so a single position is left.
    ASSERT_EQ(none.size(), 1);
    EXPECT_DOUBLE_EQ(none[0], fx->page->geometry().printTitleBlockOffsetY() + 32);
}

TEST_F(PageExportTest, PixelRatioMakesTheCapture2600PixelsWideWithinItsBounds) {
    // The ratio is 2600 divided by the width, held between 1.5 and 4: 1300 gives 2, 2000 would
    // give 1.3 and is raised to 1.5, and 500 would give 5.2 and is lowered to 4. Widths of zero,
    // below zero or NaN fall back to 2.
    const struct {
        double width;
        double ratio;
    } cases[] = {{1300, 2.0}, {2000, 1.5}, {500, 4.0}, {1000, 2.6}, {0, 2.0}, {-3, 2.0}, {qQNaN(), 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(capturePixelRatio(c.width), c.ratio);
    }
}

// Band by band the capture draws what one picture of the whole region shows, so the PDF is the
// same while only one band is ever held.
TEST_F(PageExportTest, TheCaptureDrawnBandByBandMatchesTheWholePicture) {
    fx->buses.printMode.setVariant(PrintModeVariant::formal);
    show(harbourLights());
    QGraphicsScene& scene = *fx->page->scene();
    const QRectF region = fx->page->pageRect();
    // At ratio 1 one scene unit is one pixel, which keeps the images small and makes the expected
    // size the page's own.
    SceneSheetRaster raster(scene, region, 1.0);
    const QSize size = raster.pixelSize();
    ASSERT_EQ(size, QSize(1300, int(std::lround(region.height()))));

    QImage whole(size, QImage::Format_RGB32);
    whole.fill(Qt::white);
    ASSERT_TRUE(raster.drawRows(0, size.height(), whole));
    // Guards the comparison below: if nothing were drawn, two white pictures would match as well.
    ASSERT_GT(darkPixels(whole, whole.rect()), 1000);
    QDir().mkpath(QStringLiteral(CV_BUILD_DIR "/sheet-view-images"));
    whole.save(QStringLiteral(CV_BUILD_DIR "/sheet-view-images/pdf_capture_whole.png"));

    // Bands of uneven heights, one of them cutting through a line.
    int top = 0;
    // The heights add up to 2082 rows, and the loop ends early when the page is shorter.
    for (const int height : {317, 500, 1201, 64}) {
        if (top >= size.height()) break;
        // The last band may reach past the end of the page, so only the rows that are left are
        // drawn and compared.
        const int rows = std::min(height, size.height() - top);
        SCOPED_TRACE(top);
        QImage band(size.width(), height, QImage::Format_RGB32);
        band.fill(Qt::white);
        // Row `top` of the page lands in row 0 of the band, which is why the comparison adds `top`
        // on the side of the whole picture alone.
        ASSERT_TRUE(raster.drawRows(top, rows, band));
        // Anti-aliased edges at the band's cut may differ by a shade; nothing else may.
        int differing = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < size.width(); ++x)
                if (std::abs(qGray(band.pixel(x, y)) - qGray(whole.pixel(x, top + y))) > 40) ++differing;
        // Allows less than half a row of pixels to differ, 650 at a width of 1300, out of 412100
        // in the first band.
        EXPECT_LT(differing, size.width() / 2) << "rows " << top << ".." << top + rows;
        top += rows;
    }
}

TEST_F(PageExportTest, ScreenOnlyItemsStayOutOfTheCapture) {
    fx->buses.printMode.setVariant(PrintModeVariant::formal);
    show(chartOf(8));
    // The scene takes ownership with addItem() below, so the test does not delete it.
    auto* marker = new QGraphicsRectItem(0, 0, 400, 400);
    marker->setBrush(Qt::red);
    marker->setPen(Qt::NoPen);
    marker->setPos(300, 200);
    // Without this mark the rectangle would be an ordinary item and its red would be part of the
    // sheet.
    markScreenOnly(*marker);
    fx->page->scene()->addItem(marker);
    QImage band;
    {
        // The raster hides screen-only items while it exists and shows them again when it is
        // destroyed. The block ends its life before the last check, and the band is declared
        // outside so that it can still be read.
        SceneSheetRaster raster(*fx->page->scene(), fx->page->pageRect(), 1.0);
        band = QImage(raster.pixelSize(), QImage::Format_RGB32);
        band.fill(Qt::white);
        ASSERT_TRUE(raster.drawRows(0, band.height(), band));
        EXPECT_FALSE(marker->isVisible()) << "out for the whole capture";
    }
    int red = 0;
    // Looks just where the rectangle stands, 400 units from (300, 200), and stops at the page's
    // lower edge if that comes first.
    for (int y = 200; y < 600 && y < band.height(); ++y)
        for (int x = 300; x < 700; ++x)
            if (band.pixel(x, y) == qRgb(255, 0, 0)) ++red;
    EXPECT_EQ(red, 0);
    EXPECT_TRUE(marker->isVisible()); // back on screen once the capture is over
}

// From screen view at 150 %: the export draws in print preview at 100 % and puts both back.
TEST_F(PageExportTest, ExportsTheSheetAsAnA4PdfAndRestoresLookAndZoom) {
    // With a project folder set, the save dialog is expected to start in its Export folder, in a
    // subfolder named after the song's file.
    settings().setProjectFolderPath(path(QStringLiteral("project")));
    QDir().mkpath(path(QStringLiteral("project")));
    fx->buses.zoom.setZoom(1.5);
    show(harbourLights());
    // The file is called Harbour and the song Harbour Lights, so the checks can tell which of the
    // two names is used: the file's for the folder and footer, the title's for the suggested name
    // and the header.
    fx->page->setFilePath(path(QStringLiteral("Harbour.cvt")));
    // Selection marks would be drawn into the sheet, so the export has to clear them before it
    // captures.
    fx->page->document().selection().bars = {2, 3};
    fx->page->document().selection().barline = 4;

    // The look, the zoom and the selection are checked before any frame has run: all three must
    // change within the request itself.
    fx->buses.pdfExport.requestExport();
    EXPECT_FALSE(fx->buses.pdfExport.pending()); // taken at once
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::handwritten);
    EXPECT_DOUBLE_EQ(fx->buses.zoom.zoom(), 1.0);
    EXPECT_TRUE(fx->page->document().selection().bars.isEmpty());
    EXPECT_FALSE(fx->page->document().selection().barline);
    // The frames let the page rebuild in print, be captured and reach the save dialog, where the
    // export then waits.
    settle();
    ASSERT_EQ(files.openCount(), 1);
    // While the location dialog is open the page stays as it was captured.
    EXPECT_TRUE(fx->page->isPrint());
    const ScriptedFileDialogs::Request& asked = files.requests().back();
    EXPECT_EQ(asked.kind, ScriptedFileDialogs::Kind::save);
    EXPECT_EQ(asked.types, (std::vector<FileTypeGroup>{{QStringLiteral("PDF"), {QStringLiteral("pdf")}}}));
    EXPECT_EQ(asked.suggestedName, QStringLiteral("Harbour Lights.pdf"));
    EXPECT_EQ(asked.initialDirectory, path(QStringLiteral("project/Export/Harbour")));

    // The answer has no extension, and the file is expected with .pdf added.
    ASSERT_TRUE(files.answer(path(QStringLiteral("lights"))));
    settle();
    const QString pdf = path(QStringLiteral("lights.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    // Look and zoom go back once the export is through, to screen view and the 1.5 set at the
    // start.
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::off);
    EXPECT_DOUBLE_EQ(fx->buses.zoom.zoom(), 1.5);
    EXPECT_FALSE(exporter->exportRunning());
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].text, QStringLiteral("PDF saved: ") + pdf);
    EXPECT_EQ(snacks[0].duration, std::chrono::milliseconds(3000));
    EXPECT_EQ(viewer.opened, QStringList{pdf});

    // Read back: A4 pages, as many as the slices, one JPEG each, the faces embedded.
    const QString info = pdfInfo(pdf);
    EXPECT_EQ(infoField(info, QStringLiteral("Page size")), QStringLiteral("595.276 x 841.89 pts (A4)"));
    EXPECT_EQ(infoField(info, QStringLiteral("Title")), QStringLiteral("Harbour Lights"));
    const int pageCount = infoField(info, QStringLiteral("Pages")).toInt();
    EXPECT_GE(pageCount, 2); // sixteen lines do not fit one page
    // Each row is one line of poppler's image list split into columns: 2 is the type, 3 the width
    // in pixels and 8 the encoding.
    const QList<QStringList> images = pdfImages(pdf);
    // One picture per page shows that the sheet was cut into slices and not embedded whole on each
    // page.
    ASSERT_EQ(images.size(), pageCount);
    for (const QStringList& row : images) {
        EXPECT_EQ(row.value(2), QStringLiteral("image"));
        EXPECT_EQ(row.value(3), QStringLiteral("2600")); // the page 1300 wide at ratio 2
        EXPECT_EQ(row.value(8), QStringLiteral("jpeg"));
    }
    for (const QString& font : pdfFonts(pdf))
        EXPECT_TRUE(font.contains(QStringLiteral(" yes "))) << font.toStdString(); // embedded

    // Header from page 2 only; footer with the date, the file's base name, product and page label.
    const QString first = pdfText(pdf, 1, 1);
    const QString second = pdfText(pdf, 2, 2);
    // pdftotext's layout gives the footer's gaps as runs of blanks.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("05\\.03\\.2031\\s+·\\s+Harbour\\s"))))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Corvantis Pro 2.0.3")));
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1 of %1").arg(pageCount)));
    EXPECT_FALSE(first.contains(QStringLiteral("M. Okafor"))); // no header on page 1
    EXPECT_TRUE(second.contains(QStringLiteral("Harbour Lights")));
    EXPECT_TRUE(second.contains(QStringLiteral("M. Okafor")));
    EXPECT_TRUE(second.contains(QStringLiteral("Page 2 of %1").arg(pageCount)));

    // Page 1 as a reader sees it: the title block and the first lines of the sheet, drawn in ink.
    const QImage rendered = pdfPageImage(pdf, 1, 100);
    ASSERT_FALSE(rendered.isNull());
    const QString out = QStringLiteral(CV_BUILD_DIR "/sheet-view-images");
    QDir().mkpath(out);
    rendered.save(out + QStringLiteral("/pdf_export_page1.png"));
    // Converts the 30 points above the sheet to pixels. At 100 dpi an A4 page is about 1169 pixels
    // high, so 30 points give 41, and 2 more keep clear of the blurred edge.
    const int bandTop = int(rendered.height() * 30 / 841.89) + 2;
    // The same for the 14 points below the sheet: about 1149 pixels from the top, less 2.
    const int bandBottom = int(rendered.height() * (841.89 - 14) / 841.89) - 2;
    // The last two arguments of QRect are width and height, so this looks at a strip of about a
    // quarter of the page, where the title block and first lines stand.
    EXPECT_GT(darkPixels(rendered, QRect(0, bandTop, rendered.width(), bandBottom / 4)), 300);
    EXPECT_EQ(darkPixels(rendered, QRect(0, 0, rendered.width(), bandTop - 4)), 0); // page 1: no header
    // Page 2 carries the header at its top right: title and composer.
    const QImage second2 = pdfPageImage(pdf, 2, 100);
    ASSERT_FALSE(second2.isNull());
    second2.save(out + QStringLiteral("/pdf_export_page2.png"));
    // The header is aligned right, so the right half of the top strip must hold ink and the left
    // half none. Ink at the left would mean that the sheet had run into the header.
    EXPECT_GT(darkPixels(second2, QRect(second2.width() / 2, 0, second2.width() / 2, bandTop - 2)), 20);
    EXPECT_EQ(darkPixels(second2, QRect(0, 0, second2.width() / 2, bandTop - 2)), 0);
}

TEST_F(PageExportTest, FooterTextsFollowTheLanguage) {
    // Set before the export, as the footer and the message are expected in the language in force
    // when they are made.
    settings().setLanguage(AppLanguage::de);
    show(chartOf(4));
    fx->buses.pdfExport.requestExport();
    settle();
    // The extension is given this time and must not be added a second time.
    ASSERT_TRUE(files.answer(path(QStringLiteral("kurz.pdf"))));
    settle();
    const QString pdf = path(QStringLiteral("kurz.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    // Four bars make one line, which leaves plenty of room on a single page.
    EXPECT_EQ(infoField(pdfInfo(pdf), QStringLiteral("Pages")), QStringLiteral("1"));
    const QString text = pdfText(pdf, 1, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1"))) << text.toStdString();
    // A song never saved shows the date alone at the left.
    EXPECT_TRUE(text.contains(QStringLiteral("05.03.2031")));
    // The dot separates the date from the file name, so without a file name it must be missing
    // too.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("05\\.03\\.2031\\s+·"))));
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].text, QStringLiteral("PDF gespeichert: ") + pdf);
}

TEST_F(PageExportTest, CancelWritesNothingAndPutsTheLookBack) {
    // A zoom other than 100 % is needed here, or the check that it comes back would pass without
    // any switch.
    fx->buses.zoom.setZoom(0.75);
    show(chartOf(8));
    fx->buses.pdfExport.requestExport();
    settle();
    // An empty answer stands for a save dialog that was cancelled.
    ASSERT_TRUE(files.answer(std::nullopt));
    settle();
    EXPECT_TRUE(filesInDir().isEmpty());
    EXPECT_TRUE(snacks.empty());
    EXPECT_TRUE(viewer.opened.isEmpty());
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::off);
    EXPECT_DOUBLE_EQ(fx->buses.zoom.zoom(), 0.75);
    // One switch on and one back: a cancelled export must end the look it began, and do so once.
    EXPECT_EQ(printCalls, (QList<bool>{true, false}));
    EXPECT_EQ(zoomCalls, (QList<bool>{true, false}));
}

// The folder chosen cannot take files (a plain file stands where it should be; also for root).
TEST_F(PageExportTest, AnUnwritableFolderReportsTheFailureAndLeavesNoFile) {
    // A plain file cannot have entries below it, so writing to Scores/sheet.pdf fails whatever
    // rights the user has.
    const QString blocker = path(QStringLiteral("Scores"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    show(chartOf(8));
    fx->buses.pdfExport.requestExport();
    settle();
    ASSERT_TRUE(files.answer(blocker + QStringLiteral("/sheet")));
    settle();
    // Neither a PDF nor a partial or temporary file may stay behind, and the file in the way must
    // keep its size of 0.
    EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("Scores")});
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(snacks[0].text.startsWith(QStringLiteral("PDF export failed: ")))
        << snacks[0].text.toStdString();
    // The message names the path with the extension added, which is the one that was really tried.
    EXPECT_TRUE(snacks[0].text.contains(blocker + QStringLiteral("/sheet.pdf")));
    EXPECT_EQ(snacks[0].duration, std::nullopt); // the toolkit's default time
    EXPECT_TRUE(viewer.opened.isEmpty());
    // A failed write has to restore the look just as a successful one does.
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::off);
}

TEST_F(PageExportTest, ExportingFromPrintPreviewKeepsPrintPreview) {
    fx->buses.printMode.setVariant(PrintModeVariant::formal);
    show(chartOf(8));
    fx->buses.pdfExport.requestExport();
    settle();
    ASSERT_TRUE(files.answer(path(QStringLiteral("kept"))));
    settle();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("kept.pdf"))));
    // The formal look was chosen by the user. Switching off and on again could bring back another
    // variant, so the export has to leave it alone.
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::formal);
    EXPECT_TRUE(printCalls.isEmpty()); // never switched, never switched back
}

// Print preview switched on just before the request, the page not yet built in it: it stays on.
TEST_F(PageExportTest, PrintPreviewSwitchedOnJustBeforeTheRequestStaysOn) {
    show(chartOf(8));
    fx->buses.printMode.setVariant(PrintModeVariant::formal);
    // The bus already says print while the page is still built for the screen. An export that went
    // by the page would take print preview for its own and switch it off at the end.
    ASSERT_FALSE(fx->page->isPrint());
    fx->buses.pdfExport.requestExport();
    settle();
    ASSERT_TRUE(files.answer(std::nullopt));
    settle();
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::formal);
    EXPECT_TRUE(printCalls.isEmpty());
}

TEST_F(PageExportTest, APageClosedWhileTheExportWaitsRestoresLookAndZoomAndExportsNothing) {
    fx->buses.zoom.setZoom(1.25);
    show(chartOf(8));
    fx->buses.pdfExport.requestExport();
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::handwritten);
    // The export waits for two frames before it captures. Running just one stops it in between,
    // with the look switched and nothing drawn yet.
    fx->frames.flush(); // the first of the two frames
    ASSERT_TRUE(exporter->exportRunning());
    // Closing the page has to end the export and call the hooks, as nothing else would put the
    // look back.
    fx->page.reset();
    // Runs the frames the export was waiting for, so that a leftover step would show up as a save
    // request.
    settle();
    EXPECT_EQ(files.requests().size(), 0u);
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::off);
    EXPECT_DOUBLE_EQ(fx->buses.zoom.zoom(), 1.25);
    EXPECT_TRUE(filesInDir().isEmpty());
    EXPECT_TRUE(snacks.empty());
}

TEST_F(PageExportTest, APageClosedWhileTheLocationIsAskedStillPutsTheLookBack) {
    fx->buses.zoom.setZoom(1.25);
    show(chartOf(8));
    fx->buses.pdfExport.requestExport();
    settle();
    ASSERT_EQ(files.openCount(), 1);
    // The picture has been captured by now and just the answer is missing. The look is checked
    // without another frame, so it must be restored while the page closes.
    fx->page.reset();
    EXPECT_EQ(fx->buses.printMode.variant(), PrintModeVariant::off);
    EXPECT_DOUBLE_EQ(fx->buses.zoom.zoom(), 1.25);
    // The request can still be answered after the page is gone, and the late answer must not write
    // a file or show a message.
    ASSERT_TRUE(files.answer(path(QStringLiteral("late"))));
    settle();
    EXPECT_TRUE(filesInDir().isEmpty());
    EXPECT_TRUE(snacks.empty());
}

TEST_F(PageExportTest, MusicXmlExportWritesTheSongUnderTheSuggestedName) {
    // The two blanks in the title become a single underscore in the suggested name.
    show(chartOf(6, QStringLiteral("Late  Train")));
    const SongPtr before = fx->page->song();
    fx->buses.musicXmlExport.requestExport();
    EXPECT_FALSE(fx->buses.musicXmlExport.isPending());
    settle();
    ASSERT_EQ(files.openCount(), 1);
    const ScriptedFileDialogs::Request& asked = files.requests().back();
    EXPECT_EQ(asked.suggestedName, QStringLiteral("Late_Train.musicxml"));
    EXPECT_EQ(asked.types,
              (std::vector<FileTypeGroup>{{QStringLiteral("MusicXML"), {QStringLiteral("musicxml")}}}));
    EXPECT_EQ(asked.initialDirectory, std::nullopt); // no project folder
    ASSERT_TRUE(files.answer(path(QStringLiteral("train"))));
    settle();
    const QString target = path(QStringLiteral("train.musicxml"));
    ASSERT_TRUE(QFile::exists(target));
    // Reading the file back through the importer checks its contents without tying the test to the
    // exact XML.
    const SongPtr read = MusicXmlImport::decode(readTextFile(target));
    ASSERT_EQ(read->bars.size(), 6);
    // Bar 3 has the fourth chord of chartOf(). value(0) gives an empty chord if the list is empty,
    // so a lost chord fails the check instead of ending the run.
    EXPECT_EQ(read->bars[3]->chordBars.value(0).chord, QStringLiteral("G7"));
    // Success is reported in the status line, and the message names the file without its folder.
    EXPECT_EQ(status.message(), QStringLiteral("Saved: train.musicxml"));
    // The song, its file, its dirty flag and the recent files stay as they were.
    EXPECT_EQ(fx->page->song(), before);
    // An export is a copy and not a save: the song still has no file, so the next save must ask
    // for one.
    EXPECT_EQ(fx->page->filePath(), std::nullopt);
    EXPECT_FALSE(fx->buses.songInfo.dirty());
    EXPECT_TRUE(recent.paths().isEmpty());
    EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("train.musicxml")}); // no temporary file left
}

TEST_F(PageExportTest, MusicXmlExportToAnUnwritableFolderShowsTheSaveError) {
    show(chartOf(2));
    fx->buses.musicXmlExport.requestExport();
    settle();
    // The folders do not exist, and the export is expected to report that and not to create them.
    ASSERT_TRUE(files.answer(path(QStringLiteral("missing/folder/out"))));
    settle();
    ASSERT_EQ(snacks.size(), 1u);
    const QString target = path(QStringLiteral("missing/folder/out.musicxml"));
    // Read from the same settings as the page, so the expected prefix is in the language the
    // message uses.
    const CvStrings strings = CvStrings::of(fx->settingsScope);
    EXPECT_TRUE(snacks[0].text.startsWith(prefixOf([&](const QString& d) { return strings.saveError(d); })));
    EXPECT_TRUE(snacks[0].text.contains(target)) << snacks[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(status.message(), std::nullopt);
}

TEST_F(PageExportTest, ImportingMusicXmlSwitchesTheSettingsAndOpensAnUnsavedSong) {
    // The score is packed into an archive below, so the compressed and the plain form of MusicXML
    // are both read.
    const QString score = readTextFile(QStringLiteral(CV_TEST_DATA_DIR "/musicxml/saints_repeats.musicxml"));
    const QString mxl = path(QStringLiteral("Saints.mxl"));
    {
        // The block closes the file at its end, so the archive is complete on disk before the
        // import opens it.
        QFile out(mxl);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // An .mxl file is a zip whose META-INF/container.xml names the score inside it; the
        // importer finds score.musicxml through that entry.
        out.write(makeZip({{QStringLiteral("META-INF/container.xml"),
                            QByteArrayLiteral("<?xml version=\"1.0\"?><container><rootfiles><rootfile "
                                              "full-path=\"score.musicxml\"/></rootfiles></container>")},
                           {QStringLiteral("score.musicxml"), score.toUtf8()}}));
    }
    const QString plain = path(QStringLiteral("Amazing Grace.musicxml"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/musicxml/amazing_grace_ds.musicxml"), plain));

    for (const QString& file : {mxl, plain}) {
        SCOPED_TRACE(file.toStdString());
        // Each setting starts at a value the import has to change. They are set in both passes,
        // because the first import has already switched them.
        settings().setGlobalModus(SongModus::modeA);
        settings().setSlashesActive(true);
        settings().setShowNotationInModeB(false);
        settings().setSubdivisionsPerBeat(4);
        // Gives the page an old file path, so that the check below shows the import dropping it.
        fx->page->setFilePath(path(QStringLiteral("old.cvt")));
        snacks.clear();
        fx->buses.musicXmlImport.requestImport(file);
        EXPECT_FALSE(fx->buses.musicXmlImport.pending());
        settle();
        const AppSettings now = settings().settings();
        EXPECT_EQ(now.globalModus, SongModus::modeB);
        EXPECT_FALSE(now.slashesActive);
        EXPECT_TRUE(now.showNotationInModeB);
        EXPECT_DOUBLE_EQ(now.subdivisionsPerBeat, 2);
        // The file is decoded once more directly, so the expected number of bars follows the test
        // data instead of being written here.
        const SongPtr expected = MusicXmlImport::decode(musicXmlTextLesen(file));
        EXPECT_EQ(fx->page->song()->bars.size(), expected->bars.size());
        EXPECT_EQ(fx->page->song()->autoChordNotesMode, AutoChordNotesMode::triad);
        // The imported song counts as unsaved and has no file, so a save cannot overwrite the old
        // file or the MusicXML one.
        EXPECT_TRUE(fx->buses.songInfo.dirty());
        EXPECT_EQ(io->filePath(), std::nullopt);
        // The import replaces the document, and undo must not lead back into the song before it.
        EXPECT_FALSE(fx->page->document().canUndo());
        ASSERT_EQ(snacks.size(), 1u);
        EXPECT_EQ(snacks[0].text, QStringLiteral("Opened: ") + QFileInfo(file).fileName());
        EXPECT_EQ(snacks[0].duration, std::chrono::milliseconds(2000));
    }
}

TEST_F(PageExportTest, AFileThatIsNotMusicXmlLeavesTheSongAsItWas) {
    show(chartOf(3));
    const SongPtr before = fx->page->song();
    const QString broken = path(QStringLiteral("broken.musicxml"));
    // The function returns its error, so false here means that the file was written.
    ASSERT_FALSE(writeFileAtomically(broken, QByteArrayLiteral("<score-partwise><part>")));
    const QString badZip = path(QStringLiteral("bad.mxl"));
    ASSERT_FALSE(writeFileAtomically(badZip, QByteArrayLiteral("not a zip at all")));
    const CvStrings strings = CvStrings::of(fx->settingsScope);
    // A file that can be read but not understood and a file that cannot be read at all have
    // different messages.
    const struct {
        QString file;
        QString prefix;
    } cases[] = {{broken, prefixOf([&](const QString& m) { return strings.invalidFile(m); })},
                 {badZip, prefixOf([&](const QString& m) { return strings.invalidFile(m); })},
                 {path(QStringLiteral("gone.musicxml")),
                  prefixOf([&](const QString& d) { return strings.readError(d); })}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        snacks.clear();
        fx->buses.musicXmlImport.requestImport(c.file);
        settle();
        ASSERT_EQ(snacks.size(), 1u);
        EXPECT_TRUE(snacks[0].text.startsWith(c.prefix)) << snacks[0].text.toStdString();
        // The same song must still be there, so decoding has to succeed before anything on the
        // page is replaced.
        EXPECT_EQ(fx->page->song(), before);
        EXPECT_FALSE(fx->buses.songInfo.dirty());
        // The settings are switched for a file that decodes, and a broken one must leave the mode
        // at its default.
        EXPECT_EQ(settings().settings().globalModus, AppSettings{}.globalModus);
    }
}

// The pointer rests over a bar when the export starts: what hovering shows on screen never goes
// into the capture of the print preview.
TEST_F(PageExportTest, HoverLooksStayOutOfTheCapture) {
    // Bar 1 ends with a repeat: its closing barline lights up under the pointer.
    SongPtr song = chartOf(8);
    QList<BarPtr> bars = song->bars;
    bars[1] = Bar::make({.chordBars = bars[1]->chordBars, .endBarline = Barline::repeatEnd});
    show(Song::make({.title = song->title, .bars = bars}));
    // Draws the whole page at one pixel per unit. The lambda returns an image, so it uses EXPECT:
    // gtest's ASSERT works only in functions that return void.
    const auto capture = [this] {
        SceneSheetRaster raster(*fx->page->scene(), fx->page->pageRect(), 1.0);
        QImage image(raster.pixelSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        EXPECT_TRUE(raster.drawRows(0, image.height(), image));
        return image;
    };
    fx->buses.printMode.setVariant(PrintModeVariant::formal);
    settle();
    // Taken before any view exists, so no pointer can have touched the page. The screen picture
    // below serves as the measure for the hover looks.
    const QImage untouched = capture();
    fx->buses.printMode.setVariant(PrintModeVariant::off);
    settle();
    const QImage screenBefore = capture();

    QGraphicsView view(fx->page->scene());
    view.resize(1400, 900);
    view.show();
    runPosted();
    const auto* barItem = qobject_cast<const BarView*>(fx->page->barView(1));
    ASSERT_TRUE(barItem);
    // The bar's rectangle in scene coordinates, from which the three pointer positions are worked
    // out.
    const QRectF bar(barItem->scenePos(), barItem->size());
    // Over the chord row, the staff and the closing barline of bar 1, and resting there.
    for (const QPointF p : {QPointF(bar.center().x(), bar.top() + 10), bar.center(),
                            QPointF(bar.right() - 6, bar.center().y())}) {
        // The move is sent to the viewport with no button pressed, so the scene handles it as
        // hovering. The last position, 6 units inside the right edge, leaves the pointer on the
        // repeat barline.
        const QPoint at = view.mapFromScene(p);
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        runPosted();
    }
    // Shows that hovering took effect. Without this and the next check, the comparison at the end
    // could pass because nothing was ever highlighted. The item is read before the look changes,
    // as the rebuild may replace it.
    ASSERT_TRUE(barItem->endHighlighted());
    EXPECT_NE(capture(), screenBefore) << "the pointer shows its hover looks on screen";
    // The pointer still rests on the barline while the page goes over to print.
    fx->buses.printMode.setVariant(PrintModeVariant::formal);
    settle();
    const QImage hovered = capture();
    // The sizes must agree before the pixels are compared at the same coordinates.
    ASSERT_EQ(hovered.size(), untouched.size());
    int differing = 0;
    for (int y = 0; y < hovered.height(); ++y)
        for (int x = 0; x < hovered.width(); ++x)
            if (hovered.pixel(x, y) != untouched.pixel(x, y)) ++differing;
    // Both pictures come from the same scene at the same ratio, so no tolerance is needed: a
    // single differing pixel would be a trace of the pointer.
    EXPECT_EQ(differing, 0);
}

// The crowded songs as a reader of the PDF sees them: segno and coda above the names, printed names
// narrowed before their neighbours, bar numbers after the start repeats; in both display modes.
TEST_F(PageExportTest, CrowdedLinesReadCleanlyInThePdf) {
    // Three songs in two display modes give six reference pictures, named for instance
    // pdf_crowded_markers_a.
    const QList<std::pair<const char*, SongPtr>> songs{
        {"markers", crowdedMarkerSong()}, {"dense", crowdedDenseSong()}, {"repeats", crowdedRepeatSong()}};
    for (const auto& [modeName, mode] :
         {std::pair{"a", SongModus::modeA}, std::pair{"b", SongModus::modeB}}) {
        // The mode changes how the sheet is laid out, so it is set before the songs are shown.
        settings().setGlobalModus(mode);
        for (const auto& [songName, song] : songs) {
            const QString name = QStringLiteral("pdf_crowded_%1_%2").arg(songName, modeName);
            SCOPED_TRACE(name.toStdString());
            show(song);
            fx->buses.pdfExport.requestExport();
            settle();
            // The name has no extension, so the file is read back below with .pdf added.
            ASSERT_TRUE(files.answer(path(name)));
            settle();
            // Compares the first page as poppler renders it at 100 dpi, so slicing, scaling and
            // JPEG encoding are part of what is checked.
            const QImage page = pdfPageImage(path(name + QStringLiteral(".pdf")), 1, 100);
            ASSERT_FALSE(page.isNull());
            expectMatchesReference(page, name);
        }
    }
}

// The page rules of the sheet PDF: the slice height, how the sheet is cut into page slices
// (the packing between line breaks, the cut of spans taller than a page, the sheet without
// breaks), and the texts of the header and footer.
#include "export/pdf_layout.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

std::string show(const QList<PdfSlice>& slices) {
    std::string out;
    for (const PdfSlice& s : slices)
        out += std::to_string(s.top) + "+" + std::to_string(s.height) + " ";
    return out;
}

} // namespace

TEST(PdfLayout, SliceHeightFillsTheImageBandOfAnA4Page) {
    EXPECT_EQ(pdfSliceHeight(2600), 3485);
    EXPECT_EQ(pdfSliceHeight(1950), 2614); // ratio 1.5: 2613.72 rounded
    EXPECT_EQ(pdfSliceHeight(5200), 6970);
    EXPECT_NEAR(kPdfImageBandHeight, 797.8897637795275, 1e-9);
}

TEST(PdfLayout, ContentExtentScalesTheLogicalHeightAndStaysInsideTheImage) {
    EXPECT_EQ(pdfContentExtent(2648, 2600, 6000), 5296);
    EXPECT_EQ(pdfContentExtent(2648, 2600, 5000), 5000);
    EXPECT_EQ(pdfContentExtent(100.25, 2600, 6000), 201); // 200.5 rounds away from zero
}

// Every cut: slices follow each other from row 0 to the extent and none is taller than a page.
TEST(PdfLayout, SlicesAreCutAtLineBreaksAndNeverTallerThanAPage) {
    struct Case {
        const char* name;
        QList<double> breaks; // logical
        int extent;
        std::string expected; // top+height of every slice
    };
    const int W = 2600;
    const int S = pdfSliceHeight(W);
    const QList<Case> cases{
        // The worked example: breaks at 600, 2000, 3600, 5200 px, content to 5296.
        {"worked example", {300, 1000, 1800, 2600}, 5296, "0+2000 2000+3296 "},
        {"shorter than a page", {100, 400, 700}, 1500, "0+1500 "},
        {"one break", {300}, 8000, "0+3485 3485+3485 6970+1030 "},
        {"no break", {}, 8000, "0+3485 3485+3485 6970+1030 "},
        {"no break, empty sheet", {}, 0, "0+0 "},
        {"breaks exactly a page apart", {0, 1742.5, 3485}, 6970, "0+3485 3485+3485 "},
        {"breaks past the content are kept inside it", {-50, 1000, 99999}, 2500, "0+2500 "},
        {"breaks, empty sheet", {0, 0}, 0, "0+0 "},
        {"unsorted breaks", {1800, 300, 2600, 1000}, 5296, "0+2000 2000+3296 "},
        // One line taller than a page between its breaks: cut at the page height, then the
        // packing goes on from there.
        {"tall first line", {0, 5000, 5300}, 10600, "0+3485 3485+3485 6970+3030 10000+600 "},
        {"tall line after a short one",
         {0, 300, 5300, 5600},
         11200,
         "0+600 600+3485 4085+3485 7570+3030 10600+600 "},
    };
    for (const Case& c : cases) {
        const QList<PdfSlice> slices = pdfSlices(c.breaks, c.extent, S, W);
        EXPECT_EQ(show(slices), c.expected) << c.name;
        int next = 0;
        for (const PdfSlice& s : slices) {
            EXPECT_EQ(s.top, next) << c.name;
            EXPECT_LE(s.height, S) << c.name;
            next = s.top + s.height;
        }
        EXPECT_EQ(next, c.extent) << c.name;
    }
}

TEST(PdfLayout, WithoutBreaksAtMostAHundredSlicesAreCut) {
    const QList<PdfSlice> slices = pdfSlices({}, 3485 * 150, 3485, 2600);
    EXPECT_EQ(slices.size(), kPdfMaxUnbrokenSlices);
    EXPECT_EQ(slices.last().top, 99 * 3485);
}

TEST(PdfLayout, FooterHeaderAndFileNameTexts) {
    EXPECT_EQ(pdfDateText(QDate(2031, 3, 5)), QStringLiteral("05.03.2031"));
    EXPECT_EQ(pdfDateText(QDate(1999, 12, 31)), QStringLiteral("31.12.1999"));
    EXPECT_EQ(pdfFooterLeftText("05.03.2031", std::nullopt), QStringLiteral("05.03.2031"));
    EXPECT_EQ(pdfFooterLeftText("05.03.2031", QString()), QStringLiteral("05.03.2031"));
    EXPECT_EQ(pdfFooterLeftText("05.03.2031", QStringLiteral("Blue")), QStringLiteral("05.03.2031  ·  Blue"));

    EXPECT_FALSE(pdfHeaderText(false, "Blue", "Ann"));
    EXPECT_FALSE(pdfHeaderText(true, "  ", " "));
    const auto header = pdfHeaderText(true, "  Blue Moon ", "");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title, QStringLiteral("Blue Moon"));
    EXPECT_TRUE(header->composer.isEmpty());
    const auto lines = pdfHeaderText(true, "Blue\nMoon", " by Ann\nwww.ann.example \n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->title, QStringLiteral("Blue · Moon"));
    EXPECT_EQ(lines->composer, QStringLiteral("by Ann · www.ann.example"));

    EXPECT_EQ(pdfSuggestedFileName(QStringLiteral("Why?")), QStringLiteral("Why-.pdf"));
    EXPECT_EQ(pdfSuggestedFileName(QString()), QStringLiteral("Ohne Titel.pdf"));
}

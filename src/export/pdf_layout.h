#pragma once
// The rules of the sheet PDF as plain values: the A4 page with its header, image and footer
// bands, how the captured sheet is cut into page-sized slices, and the texts of the bands. The
// writer in export/pdf draws what these decide.

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace cv {

// What an export came to. A failure carries a text for the user; a cancelled location dialog
// carries nothing.
struct PdfExportResult {
    enum class Kind { success, cancelled, failure };
    Kind kind = Kind::cancelled;
    QString path;          // success only
    QString failureText;   // failure only
    bool diskFull = false; // a failure because the disk had no room for the file

    static PdfExportResult success(QString path) { return {Kind::success, std::move(path), {}}; }
    static PdfExportResult cancelled() { return {}; }
    static PdfExportResult failure(QString text, bool diskFull = false) {
        return {Kind::failure, {}, std::move(text), diskFull};
    }
    friend bool operator==(const PdfExportResult&, const PdfExportResult&) = default;
};

// The page: A4 portrait in points, margin 0, bands from top to bottom.
inline constexpr double kPdfPageWidth = 595.275590551181;
inline constexpr double kPdfPageHeight = 841.8897637795275;
inline constexpr double kPdfHeaderHeight = 30;
inline constexpr double kPdfFooterHeight = 14;
inline constexpr double kPdfImageBandHeight = kPdfPageHeight - kPdfHeaderHeight - kPdfFooterHeight;
// Left and right inset of header and footer content, and their top and bottom inset.
inline constexpr double kPdfBandInsetX = 24;
inline constexpr double kPdfBandInsetY = 2;
// The sheet's logical width; image rows are logical y times image width / this.
inline constexpr double kPdfSheetLogicalWidth = 1300;
inline constexpr int kPdfJpegQuality = 85;
// Without break positions the sheet is cut into at most this many slices.
inline constexpr int kPdfMaxUnbrokenSlices = 100;

// Rows of the captured image that make one page.
struct PdfSlice {
    int top = 0;
    int height = 0;
    friend bool operator==(const PdfSlice&, const PdfSlice&) = default;
};

// Rows of one slice for an image `imageWidth` pixels wide: the image band's height-to-width
// ratio times the width, rounded (2600 gives 3485). At least 1.
int pdfSliceHeight(int imageWidth);

// Rows of the image that hold content: content height in logical pixels scaled to the image,
// rounded, at most the image's height.
int pdfContentExtent(double contentHeight, int imageWidth, int imageHeight);

// The slices of an image `imageWidth` wide with `extent` rows of content, cut preferably at the
// break positions (logical y of every line top and of the last line's end). Slices follow one
// another from row 0 to the extent; none is taller than `sliceHeight`: a span between two breaks
// that is taller is cut at the slice height.
QList<PdfSlice> pdfSlices(const QList<double>& breakPositions, int extent, int sliceHeight, int imageWidth);

// Day and month with two digits and the full year, joined by dots: 05.03.2031.
QString pdfDateText(const QDate& date);

// The footer's left text: the date, then "  ·  " and the base name when there is one.
QString pdfFooterLeftText(const QString& dateText, const std::optional<QString>& baseName);

// The header of the pages after the first: the trimmed title and composer, each on one line
// (creditOnOneLine), either may be empty; none when the setting is off or both are empty.
struct PdfHeaderText {
    QString title;
    QString composer;
};
std::optional<PdfHeaderText> pdfHeaderText(bool showTitleAndComposer, const QString& title,
                                           const QString& composer);

// The name the save dialog proposes: the safe base name of the title with ".pdf".
QString pdfSuggestedFileName(const QString& title);

} // namespace cv

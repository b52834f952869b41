#include "export/pdf/pdf_document.h"

#include <QDir>
#include <QFile>
#include <hpdf.h>

namespace cv {

namespace {

// libharu reports errors through this handler; the document keeps the first one and every call is
// checked for its result as well, so no error passes unnoticed and nothing unwinds through C code.
void HPDF_STDCALL recordError(HPDF_STATUS error, HPDF_STATUS detail, void* userData) {
    auto* first = static_cast<std::pair<HPDF_STATUS, HPDF_STATUS>*>(userData);
    if (first->first == HPDF_OK) *first = {error, detail};
}

constexpr float kGreyText = 0.333f;
constexpr float kGreyProduct = 0.6f;

} // namespace

struct PdfSheetDocument::Doc {
    HPDF_Doc pdf = nullptr;
    std::pair<HPDF_STATUS, HPDF_STATUS> error{HPDF_OK, HPDF_OK};
    HPDF_Font regular = nullptr;
    HPDF_Font semiBold = nullptr;
    HPDF_Font italic = nullptr;
    ~Doc() {
        if (pdf) HPDF_Free(pdf);
    }
};

PdfFontFiles PdfFontFiles::plexSansIn(const QString& folder) {
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("IBMPlexSans_400Regular.ttf")),
            dir.filePath(QStringLiteral("IBMPlexSans_600SemiBold.ttf")),
            dir.filePath(QStringLiteral("IBMPlexSans_400Regular_Italic.ttf"))};
}

void PdfSheetDocument::check(bool ok, const char* what) const {
    if (ok && doc_->error.first == HPDF_OK) return;
    throw PdfWriteError(QStringLiteral("%1 (libharu 0x%2/%3)")
                            .arg(QString::fromUtf8(what))
                            .arg(uint(doc_->error.first), 4, 16, QLatin1Char('0'))
                            .arg(uint(doc_->error.second)));
}

PdfSheetDocument::PdfSheetDocument(const QString& title, const PdfFontFiles& fonts)
    : doc_(std::make_unique<Doc>()) {
    doc_->pdf = HPDF_New(recordError, &doc_->error);
    check(doc_->pdf != nullptr, "PDF document not created");
    check(HPDF_SetCompressionMode(doc_->pdf, HPDF_COMP_ALL) == HPDF_OK, "PDF compression not set");
    check(HPDF_UseUTFEncodings(doc_->pdf) == HPDF_OK, "UTF-8 encoding not available");
    check(HPDF_SetCurrentEncoder(doc_->pdf, "UTF-8") == HPDF_OK, "UTF-8 encoding not available");
    const auto load = [this](const QString& file) {
        if (!QFile::exists(file)) throw PdfWriteError(QStringLiteral("Font missing: %1").arg(file));
        const char* name = HPDF_LoadTTFontFromFile(doc_->pdf, QFile::encodeName(file).constData(), HPDF_TRUE);
        check(name != nullptr, "Font not loaded");
        HPDF_Font font = HPDF_GetFont(doc_->pdf, name, "UTF-8");
        check(font != nullptr, "Font not usable");
        return font;
    };
    doc_->regular = load(fonts.regular);
    doc_->semiBold = load(fonts.semiBold);
    doc_->italic = load(fonts.italic);
    check(HPDF_SetInfoAttr(doc_->pdf, HPDF_INFO_TITLE, title.toUtf8().constData()) == HPDF_OK,
          "PDF title not set");
}

PdfSheetDocument::~PdfSheetDocument() = default;

void PdfSheetDocument::addPage(const QByteArray& jpeg, const std::optional<PdfHeaderText>& header,
                               const PdfFooterText& footer) {
    HPDF_Doc pdf = doc_->pdf;
    HPDF_Page page = HPDF_AddPage(pdf);
    check(page != nullptr, "PDF page not added");
    check(HPDF_Page_SetWidth(page, HPDF_REAL(kPdfPageWidth)) == HPDF_OK &&
              HPDF_Page_SetHeight(page, HPDF_REAL(kPdfPageHeight)) == HPDF_OK,
          "PDF page size not set");

    HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE*>(jpeg.constData()),
                                                 HPDF_UINT(jpeg.size()));
    check(image != nullptr, "Page image not readable");
    check(HPDF_Page_DrawImage(page, image, 0, HPDF_REAL(kPdfFooterHeight), HPDF_REAL(kPdfPageWidth),
                              HPDF_REAL(kPdfImageBandHeight)) == HPDF_OK,
          "Page image not drawn");

    // Height of a line of text and the baseline within it, in points; PDF y grows upwards.
    const auto lineHeight = [](HPDF_Font font, double size) {
        return (HPDF_Font_GetAscent(font) - HPDF_Font_GetDescent(font)) * size / 1000.0;
    };
    const auto descentOf = [](HPDF_Font font, double size) {
        return -HPDF_Font_GetDescent(font) * size / 1000.0;
    };
    const auto text = [&](HPDF_Font font, double size, float grey, double x, double baseline,
                          const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        check(HPDF_Page_BeginText(page) == HPDF_OK &&
                  HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(size)) == HPDF_OK &&
                  HPDF_Page_SetGrayFill(page, grey) == HPDF_OK &&
                  HPDF_Page_TextOut(page, HPDF_REAL(x), HPDF_REAL(baseline), utf8.constData()) == HPDF_OK &&
                  HPDF_Page_EndText(page) == HPDF_OK,
              "Text not written");
    };
    const auto widthOf = [&](HPDF_Font font, double size, const QString& s) {
        check(HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(size)) == HPDF_OK, "Font not set");
        return double(HPDF_Page_TextWidth(page, s.toUtf8().constData()));
    };

    // Header: a right-aligned column standing on the band's inner bottom edge, the composer under
    // the title.
    if (header) {
        double bottom = kPdfPageHeight - kPdfHeaderHeight + kPdfBandInsetY;
        const double right = kPdfPageWidth - kPdfBandInsetX;
        if (!header->composer.isEmpty()) {
            text(doc_->italic, 9, 0, right - widthOf(doc_->italic, 9, header->composer),
                 bottom + descentOf(doc_->italic, 9), header->composer);
            bottom += lineHeight(doc_->italic, 9);
        }
        if (!header->title.isEmpty()) {
            text(doc_->semiBold, 11, 0, right - widthOf(doc_->semiBold, 11, header->title),
                 bottom + descentOf(doc_->semiBold, 11), header->title);
        }
    }

    // Footer: one row, its items vertically centred and spread with equal gaps from the left inset
    // to the right one.
    struct Item {
        QString text;
        double size;
        float grey;
        double width = 0;
    };
    QList<Item> items{{footer.left, 9, kGreyText}};
    if (!footer.middle.isEmpty()) items.append({footer.middle, 8, kGreyProduct});
    items.append({footer.right, 9, kGreyText});
    double total = 0;
    for (Item& item : items) {
        item.width = widthOf(doc_->regular, item.size, item.text);
        total += item.width;
    }
    const double inner = kPdfPageWidth - 2 * kPdfBandInsetX;
    const double gap = (inner - total) / double(items.size() - 1);
    const double centreY = kPdfFooterHeight / 2;
    double x = kPdfBandInsetX;
    for (const Item& item : items) {
        const double baseline =
            centreY - lineHeight(doc_->regular, item.size) / 2 + descentOf(doc_->regular, item.size);
        if (!item.text.isEmpty()) text(doc_->regular, item.size, item.grey, x, baseline, item.text);
        x += item.width + gap;
    }
    ++pages_;
}

QByteArray PdfSheetDocument::bytes() {
    check(HPDF_SaveToStream(doc_->pdf) == HPDF_OK, "PDF not produced");
    HPDF_UINT32 size = HPDF_GetStreamSize(doc_->pdf);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    check(HPDF_GetContents(doc_->pdf, reinterpret_cast<HPDF_BYTE*>(out.data()), &size) == HPDF_OK,
          "PDF not produced");
    out.truncate(qsizetype(size));
    return out;
}

} // namespace cv

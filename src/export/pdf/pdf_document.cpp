#include "export/pdf/pdf_document.h"

#include "export/pdf/pdf_glyph_parts.h"
#include "export/pdf/pdf_text_shaper.h"
#include "export/pdf/pdf_unicode_map.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <hpdf.h>
#include <hpdf_font.h>
#include <hpdf_fontdef.h>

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

// libharu's own text map of a UTF-8 font is not a valid one: its stream is replaced by a map
// that names every code's character (the font's codes are UTF-16 code units).
bool replaceUnicodeMap(HPDF_Doc pdf, HPDF_Font font) {
    auto map = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(font, "ToUnicode", HPDF_OCLASS_DICT));
    if (!map || !map->stream) return false;
    HPDF_MemStream_FreeData(map->stream);
    const QByteArray cmap = pdfUnicodeCMap();
    if (HPDF_Stream_Write(map->stream, reinterpret_cast<const HPDF_BYTE*>(cmap.constData()),
                          HPDF_UINT(cmap.size())) != HPDF_OK)
        return false;
    HPDF_Dict info = HPDF_Dict_New(pdf->mmgr);
    if (!info) return false;
    HPDF_STATUS ret = HPDF_Dict_Add(info, "Registry", HPDF_String_New(pdf->mmgr, "Adobe", nullptr));
    ret += HPDF_Dict_Add(info, "Ordering", HPDF_String_New(pdf->mmgr, "UCS", nullptr));
    ret += HPDF_Dict_AddNumber(info, "Supplement", 0);
    ret += HPDF_Dict_Add(map, "CIDSystemInfo", info);
    ret += HPDF_Dict_AddName(map, "CMapName", "Adobe-Identity-UCS");
    return ret == HPDF_OK;
}

// libharu embeds the glyphs a page used and their direct parts, but not the parts of those parts:
// every part at any depth is marked as used before the font is written.
void markGlyphParts(HPDF_Font font, const QString& file) {
    auto* attr = static_cast<HPDF_FontAttr>(font->attr);
    if (!attr || !attr->fontdef || attr->fontdef->type != HPDF_FONTDEF_TYPE_TRUETYPE) return;
    auto* tt = static_cast<HPDF_TTFontDefAttr>(attr->fontdef->attr);
    if (!tt || !tt->embedding || !tt->glyph_tbl.flgs) return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray data = in.readAll();
    QList<quint16> used;
    for (quint16 gid = 0; gid < tt->num_glyphs; ++gid)
        if (tt->glyph_tbl.flgs[gid]) used << gid;
    for (quint16 gid : std::as_const(used))
        for (quint16 part : trueTypeGlyphParts(data, gid))
            if (part < tt->num_glyphs) tt->glyph_tbl.flgs[part] = 1;
}

} // namespace

struct PdfSheetDocument::Doc {
    HPDF_Doc pdf = nullptr;
    std::pair<HPDF_STATUS, HPDF_STATUS> error{HPDF_OK, HPDF_OK};
    PdfFontFiles files;
    QHash<QString, HPDF_Font> fonts; // by file
    std::unique_ptr<PdfTextShaper> shaper;
    ~Doc() {
        if (pdf) HPDF_Free(pdf);
    }

    void check(bool ok, const char* what) const {
        if (ok && error.first == HPDF_OK) return;
        throw PdfWriteError(QStringLiteral("%1 (libharu 0x%2/%3)")
                                .arg(QString::fromUtf8(what))
                                .arg(uint(error.first), 4, 16, QLatin1Char('0'))
                                .arg(uint(error.second)));
    }

    // The libharu font of a face file, loaded on first use.
    HPDF_Font fontFor(const QString& file) {
        if (const auto it = fonts.constFind(file); it != fonts.constEnd()) return *it;
        if (!QFile::exists(file)) throw PdfWriteError(QStringLiteral("Font missing: %1").arg(file));
        const char* name = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(file).constData(), HPDF_TRUE);
        check(name != nullptr, "Font not loaded");
        HPDF_Font font = HPDF_GetFont(pdf, name, "UTF-8");
        check(font != nullptr, "Font not usable");
        check(replaceUnicodeMap(pdf, font), "Font text map not written");
        fonts.insert(file, font);
        return font;
    }

    // A fallback font found on the system, or none when libharu cannot read it: its glyphs are
    // then left out and the export goes on.
    HPDF_Font fallbackFor(const QString& file) {
        if (const auto it = fonts.constFind(file); it != fonts.constEnd()) return *it;
        if (unusable.contains(file)) return nullptr;
        try {
            return fontFor(file);
        } catch (const PdfWriteError& e) {
            qWarning().noquote() << "[PdfExporter] Fallback font not usable:" << e.text();
            unusable.insert(file);
            HPDF_ResetError(pdf);
            error = {HPDF_OK, HPDF_OK};
            return nullptr;
        }
    }
    QSet<QString> unusable;
};

PdfFontFiles PdfFontFiles::plexSansIn(const QString& folder) {
    const QDir dir(folder);
    QStringList fallbacks{folder};
    fallbacks << QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        fallbacks << QDir(data).filePath(QStringLiteral("fonts"));
    fallbacks.removeDuplicates();
    return {dir.filePath(QStringLiteral("IBMPlexSans_400Regular.ttf")),
            dir.filePath(QStringLiteral("IBMPlexSans_600SemiBold.ttf")),
            dir.filePath(QStringLiteral("IBMPlexSans_400Regular_Italic.ttf")), fallbacks};
}

void PdfSheetDocument::check(bool ok, const char* what) const {
    doc_->check(ok, what);
}

PdfSheetDocument::PdfSheetDocument(const QString& title, const PdfFontFiles& fonts)
    : doc_(std::make_unique<Doc>()) {
    doc_->pdf = HPDF_New(recordError, &doc_->error);
    check(doc_->pdf != nullptr, "PDF document not created");
    check(HPDF_SetCompressionMode(doc_->pdf, HPDF_COMP_ALL) == HPDF_OK, "PDF compression not set");
    check(HPDF_UseUTFEncodings(doc_->pdf) == HPDF_OK, "UTF-8 encoding not available");
    check(HPDF_SetCurrentEncoder(doc_->pdf, "UTF-8") == HPDF_OK, "UTF-8 encoding not available");
    doc_->files = fonts;
    doc_->shaper = std::make_unique<PdfTextShaper>(fonts.fallbackFolders);
    // The three faces load now, so a missing one fails the export before any page.
    for (const QString& file : {fonts.regular, fonts.semiBold, fonts.italic})
        doc_->fontFor(file);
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

    // Height of a line of text and the baseline within it, in points, from the band's face; PDF
    // y grows upwards.
    const auto lineHeight = [&](const QString& face, double size) {
        HPDF_Font font = doc_->fontFor(face);
        return (HPDF_Font_GetAscent(font) - HPDF_Font_GetDescent(font)) * size / 1000.0;
    };
    const auto descentOf = [&](const QString& face, double size) {
        return -HPDF_Font_GetDescent(doc_->fontFor(face)) * size / 1000.0;
    };
    // Every text is shaped as the sheet shapes its own, then set run by run in the font each run
    // came from.
    const auto text = [&](const PdfTextLine& line, double size, float grey, double x, double baseline) {
        for (const PdfTextRun& run : line.runs) {
            HPDF_Font font = doc_->fallbackFor(run.fontFile);
            if (!font) continue;
            const QByteArray utf8 = run.codes.toUtf8();
            check(HPDF_Page_BeginText(page) == HPDF_OK &&
                      HPDF_Page_SetFontAndSize(page, font, HPDF_REAL(size)) == HPDF_OK &&
                      HPDF_Page_SetGrayFill(page, grey) == HPDF_OK &&
                      HPDF_Page_TextOut(page, HPDF_REAL(x + run.x), HPDF_REAL(baseline), utf8.constData()) ==
                          HPDF_OK &&
                      HPDF_Page_EndText(page) == HPDF_OK,
                  "Text not written");
        }
    };
    PdfTextShaper& shaper = *doc_->shaper;
    const PdfFontFiles& faces = doc_->files;

    // Header: a right-aligned column standing on the band's inner bottom edge, the composer under
    // the title.
    if (header) {
        double bottom = kPdfPageHeight - kPdfHeaderHeight + kPdfBandInsetY;
        const double right = kPdfPageWidth - kPdfBandInsetX;
        if (!header->composer.isEmpty()) {
            const PdfTextLine line = shaper.shape(header->composer, faces.italic, 9);
            text(line, 9, 0, right - line.width, bottom + descentOf(faces.italic, 9));
            bottom += lineHeight(faces.italic, 9);
        }
        if (!header->title.isEmpty()) {
            const PdfTextLine line = shaper.shape(header->title, faces.semiBold, 11);
            text(line, 11, 0, right - line.width, bottom + descentOf(faces.semiBold, 11));
        }
    }

    // Footer: one row, its items vertically centred and spread with equal gaps from the left inset
    // to the right one.
    struct Item {
        QString text;
        double size;
        float grey;
        PdfTextLine line;
    };
    QList<Item> items{{footer.left, 9, kGreyText, {}}};
    if (!footer.middle.isEmpty()) items.append({footer.middle, 8, kGreyProduct, {}});
    items.append({footer.right, 9, kGreyText, {}});
    double total = 0;
    for (Item& item : items) {
        item.line = shaper.shape(item.text, faces.regular, item.size);
        total += item.line.width;
    }
    const double inner = kPdfPageWidth - 2 * kPdfBandInsetX;
    const double gap = (inner - total) / double(items.size() - 1);
    const double centreY = kPdfFooterHeight / 2;
    double x = kPdfBandInsetX;
    for (const Item& item : items) {
        const double baseline =
            centreY - lineHeight(faces.regular, item.size) / 2 + descentOf(faces.regular, item.size);
        text(item.line, item.size, item.grey, x, baseline);
        x += item.line.width + gap;
    }
    ++pages_;
}

QByteArray PdfSheetDocument::bytes() {
    for (auto it = doc_->fonts.constBegin(); it != doc_->fonts.constEnd(); ++it)
        markGlyphParts(it.value(), it.key());
    // The file is written once into the document's own stream and read out of it; libharu's
    // GetContents would write the whole file a second time.
    check(HPDF_SaveToStream(doc_->pdf) == HPDF_OK, "PDF not produced");
    const HPDF_UINT32 total = HPDF_GetStreamSize(doc_->pdf);
    check(total > 0 && HPDF_ResetStream(doc_->pdf) == HPDF_OK, "PDF not produced");
    QByteArray out(qsizetype(total), Qt::Uninitialized);
    HPDF_UINT32 size = total;
    check(HPDF_ReadFromStream(doc_->pdf, reinterpret_cast<HPDF_BYTE*>(out.data()), &size) == HPDF_OK &&
              size == total,
          "PDF not produced");
    return out;
}

} // namespace cv

#pragma once
// The PDF export of a rendered sheet: cuts the sheet into page slices (preferably between lines),
// renders the slices one after another and encodes them as JPEGs on a few cores, lays every slice on
// an A4 page between its header and footer, asks where to save, writes the file through a
// temporary file and opens it in the system's viewer. At most one slice per encoder is held as
// pixels at any time, so memory stays flat however long the song.

#include "export/pdf_layout.h"
#include "model/song.h"
#include "platform/async_result.h"

#include <QByteArray>
#include <QDate>
#include <QSize>
#include <functional>
#include <optional>
#include <variant>

class QImage;

namespace cv {

class SystemViewer;

// Slices encoded at the same time at most: each holds a slice's pixels (36 MB at 2600 pixels), and
// one slice is drawn while a few are encoded.
inline constexpr int kPdfMaxEncoders = 4;
// Encoders of an export that asks for no number. Encoding a slice takes a few times as long as
// drawing it, so three keep the drawing busy. What once made further encoders a loss was the
// first touch of each one's fresh slice memory (a page fault per small page, dearer than the
// encoding it spared), not the encoding itself: that memory is now asked for in huge pages and
// made white on the pool while the document loads its fonts.
inline constexpr int kPdfDefaultEncoders = 3;

// The sheet as the exporter reads it: its size in pixels at the export's pixel ratio, and any band
// of its rows drawn on demand.
class SheetRaster {
  public:
    virtual ~SheetRaster() = default;
    virtual QSize pixelSize() const = 0;
    // Draws the sheet's rows top .. top + height at the top of `into` (already white); false when
    // the rows cannot be drawn.
    virtual bool drawRows(int top, int height, QImage& into) = 0;
};

struct PdfExportInputs {
    QString title;                   // the document's title
    std::optional<QString> baseName; // the open file's base name; none for a song never saved
    QString productText;             // "Corvantis Pro 2.0.3"
    std::optional<QString> initialFolder;
    QList<double> breakPositions; // logical y of every line top, then the end of the last line
    std::function<QString(int page, int pages)> pageLabel;
    double contentHeight = 0; // logical y of the content's end
    bool showTitleAndComposer = true;
    SongPtr song;
    QDate date;         // the footer's date (local today)
    QString fontFolder; // holds the IBM Plex Sans faces
};

struct PdfExportServices {
    // Where to save: the file type is "PDF" with the extension "pdf"; none when cancelled.
    std::function<AsyncResult<std::optional<QString>>(const std::optional<QString>& initialFolder,
                                                      const QString& suggestedName)>
        saveLocation;
    SystemViewer* viewer = nullptr; // none: the file is not opened
};

class PdfExporter {
  public:
    static inline const QString kMissingSheet =
        QStringLiteral("Sheet-RenderObject nicht gefunden (RepaintBoundary fehlt).");
    // "Raw-Encoding für Slice <n>/<count> fehlgeschlagen."
    static QString sliceFailure(int number, int count);

    // The whole export. The PDF is complete before the location dialog opens; the raster is not
    // read after this call returns. Continuations are dropped when `context` goes first (the
    // result then never completes). A missing raster is a failure.
    static AsyncResult<PdfExportResult> exportSheet(const PdfExportInputs& inputs, SheetRaster* raster,
                                                    const PdfExportServices& services, QObject* context);

    // The PDF bytes of the sheet, or the failure text. The slices are encoded by `encoders` threads
    // (0: kPdfDefaultEncoders; at most one per core and kPdfMaxEncoders); the bytes are the same for
    // any number.
    static std::variant<QByteArray, QString> buildPdf(const PdfExportInputs& inputs, SheetRaster& raster,
                                                      int encoders = 0);
    // One slice as a JPEG of the export's quality; empty when it cannot be encoded. Safe on any
    // thread.
    static QByteArray encodeJpeg(const QImage& image);
};

} // namespace cv

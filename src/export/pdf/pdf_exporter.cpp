#include "export/pdf/pdf_exporter.h"

#include "export/pdf/pdf_document.h"
#include "platform/file_names.h"
#include "platform/system_viewer.h"
#include "platform/text_file.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageWriter>

namespace cv {

QString PdfExporter::sliceFailure(int number, int count) {
    return QStringLiteral("Raw-Encoding für Slice %1/%2 fehlgeschlagen.").arg(number).arg(count);
}

QByteArray PdfExporter::encodeJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kPdfJpegQuality);
    if (!writer.write(image)) {
        qWarning().noquote() << "[PdfExporter] JPEG nicht geschrieben:" << writer.errorString();
        return {};
    }
    return bytes;
}

std::variant<QByteArray, QString> PdfExporter::buildPdf(const PdfExportInputs& in, SheetRaster& raster) {
    const QSize size = raster.pixelSize();
    const int W = size.width();
    const int H = size.height();
    if (W <= 0 || H <= 0) return kMissingSheet;
    const int D = pdfContentExtent(in.contentHeight, W, H);
    const int S = pdfSliceHeight(W);
    const QList<PdfSlice> slices = pdfSlices(in.breakPositions, D, S, W);

    const std::optional<PdfHeaderText> header =
        pdfHeaderText(in.showTitleAndComposer, in.title, in.song ? in.song->composer : QString());
    const QString left = pdfFooterLeftText(pdfDateText(in.date), in.baseName);
    try {
        PdfSheetDocument doc(in.title, PdfFontFiles::plexSansIn(in.fontFolder));
        // One slice at a time: drawn, encoded and handed to the document before the next.
        QImage picture(W, S, QImage::Format_RGB32);
        if (picture.isNull()) return sliceFailure(1, int(slices.size()));
        const int n = int(slices.size());
        for (int j = 0; j < n; ++j) {
            const PdfSlice& slice = slices[j];
            picture.fill(Qt::white);
            if (slice.height > 0 && !raster.drawRows(slice.top, slice.height, picture))
                return sliceFailure(j + 1, n);
            const QByteArray jpeg = encodeJpeg(picture);
            if (jpeg.isEmpty()) return sliceFailure(j + 1, n);
            doc.addPage(jpeg, j == 0 ? std::nullopt : header,
                        PdfFooterText{left, in.productText,
                                      in.pageLabel ? in.pageLabel(j + 1, n)
                                                   : QStringLiteral("%1/%2").arg(j + 1).arg(n)});
        }
        return doc.bytes();
    } catch (const PdfWriteError& e) {
        qWarning().noquote() << "[PdfExporter]" << e.text();
        return e.text();
    }
}

AsyncResult<PdfExportResult> PdfExporter::exportSheet(const PdfExportInputs& inputs, SheetRaster* raster,
                                                      const PdfExportServices& services, QObject* context) {
    if (!raster) return AsyncResult<PdfExportResult>::completed(PdfExportResult::failure(kMissingSheet));
    std::variant<QByteArray, QString> built = buildPdf(inputs, *raster);
    if (const QString* failure = std::get_if<QString>(&built))
        return AsyncResult<PdfExportResult>::completed(PdfExportResult::failure(*failure));
    if (!services.saveLocation) return AsyncResult<PdfExportResult>::completed(PdfExportResult::cancelled());

    const QString name = suggestedNameWithExtension(
        pdfSuggestedFileName(inputs.song ? inputs.song->title : inputs.title), QStringLiteral("pdf"));
    AsyncCompleter<PdfExportResult> done;
    SystemViewer* viewer = services.viewer;
    services.saveLocation(inputs.initialFolder, name)
        .then(context, [done, viewer, bytes = std::get<QByteArray>(std::move(built))](
                           const std::optional<QString>& location) mutable {
            if (!location) {
                done.complete(PdfExportResult::cancelled());
                return;
            }
            const QString path = saveTargetPath(*location, QStringLiteral("pdf"));
            // Through a temporary file beside the target, renamed over it once complete: a failed
            // write leaves no partial PDF and keeps any file that was there.
            if (const std::optional<FileError> error = writeFileAtomically(path, bytes)) {
                done.complete(PdfExportResult::failure(fileErrorDetail(*error, path), isDiskFull(*error)));
                return;
            }
            if (viewer) viewer->openWithSystem(path);
            done.complete(PdfExportResult::success(path));
        });
    return done.result();
}

} // namespace cv

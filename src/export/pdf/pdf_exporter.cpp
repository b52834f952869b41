#include "export/pdf/pdf_exporter.h"

#include "export/pdf/pdf_document.h"
#include "export/pdf/pdf_slice_image.h"
#include "platform/file_names.h"
#include "platform/system_viewer.h"
#include "platform/text_file.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageWriter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <deque>
#include <vector>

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

std::variant<QByteArray, QString> PdfExporter::buildPdf(const PdfExportInputs& in, SheetRaster& raster,
                                                        int encoders) {
    const QSize size = raster.pixelSize();
    const int W = size.width();
    const int H = size.height();
    if (W <= 0 || H <= 0) return kMissingSheet;
    const int D = pdfContentExtent(in.contentHeight, W, H);
    const int S = pdfSliceHeight(W);
    const QList<PdfSlice> slices = pdfSlices(in.breakPositions, D, S, W);
    const int n = int(slices.size());

    const std::optional<PdfHeaderText> header =
        pdfHeaderText(in.showTitleAndComposer, in.title, in.song ? in.song->composer : QString());
    const QString left = pdfFooterLeftText(pdfDateText(in.date), in.baseName);
    if (encoders <= 0) encoders = kPdfDefaultEncoders;
    encoders = std::min({encoders, QThread::idealThreadCount(), kPdfMaxEncoders});
    const int inFlightMax = std::clamp(encoders, 1, std::max(1, n));

    // Slices are drawn here one after another (the raster is read on this thread only) and encoded
    // on the pool, at most one waiting per encoder; each finished JPEG joins the document in page
    // order, so the file does not depend on which encoder finished first. The pixel buffers are
    // reused from slice to slice, and the pool makes them white: a new buffer while the document
    // loads its fonts (its first touch costs more than drawing into it), a used one right after
    // its slice is encoded. The pool is declared after the buffers: leaving early, its end waits
    // for every task before a buffer goes; the buffers never move, as the tasks hold their
    // addresses.
    std::vector<QImage> buffers(static_cast<std::size_t>(inFlightMax));
    std::vector<QFuture<void>> made;
    std::vector<int> idle;
    struct Encoding {
        int slice;
        int buffer;
        QFuture<QByteArray> jpeg;
    };
    std::deque<Encoding> encoding;
    QThreadPool pool;
    pool.setMaxThreadCount(inFlightMax);
    for (int b = inFlightMax - 1; b >= 0; --b) {
        QImage* buffer = &buffers[std::size_t(b)];
        made.push_back(QtConcurrent::run(&pool, [buffer, W, S] {
            *buffer = pdfSliceImage(W, S);
            if (!buffer->isNull()) buffer->fill(Qt::white);
        }));
        idle.push_back(b);
    }
    try {
        PdfSheetDocument doc(in.title, PdfFontFiles::plexSansIn(in.fontFolder));
        for (QFuture<void>& buffer : made)
            buffer.waitForFinished();
        // After this step the oldest slice still encoding is a page of the document (or the export
        // failed) and its buffer is free again.
        const auto finishOldest = [&]() -> std::optional<QString> {
            Encoding oldest = std::move(encoding.front());
            encoding.pop_front();
            const QByteArray jpeg = oldest.jpeg.result();
            idle.push_back(oldest.buffer);
            if (jpeg.isEmpty()) return sliceFailure(oldest.slice + 1, n);
            const int j = oldest.slice;
            doc.addPage(jpeg, j == 0 ? std::nullopt : header,
                        PdfFooterText{left, in.productText,
                                      in.pageLabel ? in.pageLabel(j + 1, n)
                                                   : QStringLiteral("%1/%2").arg(j + 1).arg(n)});
            return std::nullopt;
        };
        for (int j = 0; j < n; ++j) {
            if (int(encoding.size()) >= inFlightMax)
                if (auto failure = finishOldest()) return *failure;
            const int b = idle.back();
            idle.pop_back();
            QImage& picture = buffers[std::size_t(b)];
            if (picture.isNull()) return sliceFailure(j + 1, n);
            const PdfSlice& slice = slices[j];
            if (slice.height > 0 && !raster.drawRows(slice.top, slice.height, picture))
                return sliceFailure(j + 1, n);
            // The buffer serves again once the slices now in flight are through.
            const bool again = j + inFlightMax < n;
            encoding.push_back({j, b, QtConcurrent::run(&pool, [&picture, again] {
                                    QByteArray jpeg = encodeJpeg(picture);
                                    if (again) picture.fill(Qt::white);
                                    return jpeg;
                                })});
        }
        while (!encoding.empty())
            if (auto failure = finishOldest()) return *failure;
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

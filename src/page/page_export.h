#pragma once
// The page's hand-over to the exchange services: a PDF of the sheet as drawn in print preview, a
// MusicXML file of the song, and a MusicXML file read into the tab. Takes the requests of the
// tab's three export and import buses. The PDF export switches the tab to print preview at 100 %
// for its capture and switches both back whatever comes of it, also when the page goes away.

#include "export/pdf_layout.h"
#include "platform/async_result.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

namespace cv {

class DocumentIo;
class FileDialogs;
class PageContext;
class SystemViewer;
struct FileTypeGroup;

struct PageExportServices {
    FileDialogs* fileDialogs = nullptr; // none: every location answers cancelled
    SystemViewer* viewer = nullptr;     // none: a written PDF is not opened
    // Replaces the song and announces a saved file (the page's file side).
    DocumentIo* documentIo = nullptr;
    std::function<void(std::function<QString()>, std::optional<std::chrono::milliseconds>)> snackBar;
    QString fontFolder;           // the IBM Plex Sans faces of the PDF
    std::function<QDate()> today; // the footer's date; the local date when empty
};

class PageExport : public QObject {
    Q_OBJECT
  public:
    static inline const QString kProductText = QStringLiteral("Corvantis Pro 2.0.3");
    static constexpr std::chrono::milliseconds kSavedDuration{3000};
    static constexpr std::chrono::milliseconds kOpenedDuration{2000};
    static FileTypeGroup pdfFileType();
    static FileTypeGroup musicXmlFileType();

    // Listens to the page's buses; lives as a child of the page.
    PageExport(PageContext& page, PageExportServices services);
    // An export still waiting switches print preview and zoom back.
    ~PageExport() override;

    // Each completes once its run is over, whatever came of it.
    AsyncResult<Done> runPdfExport();
    AsyncResult<Done> runMusicXmlExport();
    AsyncResult<Done> runMusicXmlImport(const QString& path);

    // Logical y of every line's top in print, then the end of the last line.
    static QList<double> printBreakPositions(const PageContext& page);
    bool exportRunning() const { return restore_ != nullptr; }

  private:
    void onPdfBusChanged();
    void onMusicXmlBusChanged();
    void onMusicXmlImportBusChanged();
    void clearDrawnSelections();
    void capture(AsyncCompleter<Done> done);
    void finishPdf(const PdfExportResult& result, AsyncCompleter<Done> done);
    void restoreLook();
    std::optional<QString> initialFolder() const;
    void snack(const QString& text, std::optional<std::chrono::milliseconds> duration = {});

    QPointer<PageContext> page_;
    PageExportServices s_;
    // What undoes the print preview and zoom of a running PDF export; none while none runs.
    std::function<void()> restore_;
    QList<QMetaObject::Connection> listeners_;
};

} // namespace cv

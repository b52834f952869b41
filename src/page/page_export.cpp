/*
 * Carries out three jobs for a tab: the sheet to a PDF, the song to a MusicXML file, and a
 * MusicXML file into the tab. A job starts from a bus request, which is consumed before the job
 * runs, or from a direct call. The PDF run is spread over time: it clears selections, switches the
 * look, waits two frames, captures the scene, hands it to the exporter and ends in finishPdf.
 * restore_ is both the undo of that look and the sign that a run is under way. The MusicXML export
 * waits only for its save dialog, and the import is over when its call returns.
 */
#include "page/page_export.h"

#include "buses/export_import_buses.h"
#include "buses/frame_scheduler.h"
#include "buses/song_info_bus.h"
#include "export/musicxml_export.h"
#include "export/pdf/pdf_exporter.h"
#include "i18n/cv_strings.h"
#include "io/musicxml_archive.h"
#include "io/musicxml_import.h"
#include "model/song_geometry.h"
#include "page/document_io.h"
#include "page/page_capture.h"
#include "page/page_context.h"
#include "page/page_marks.h"
#include "platform/file_dialogs.h"
#include "platform/file_names.h"
#include "platform/text_file.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/interaction/selection_rules.h"

#include <QDebug>
#include <QGraphicsScene>

namespace cv {

namespace {
QString lastSegment(const QString& path) {
    // Only the forward slash separates here: "scores/waltz.musicxml" gives "waltz.musicxml", and a
    // path without a slash comes back whole.
    return path.section(u'/', -1);
}
} // namespace

FileTypeGroup PageExport::pdfFileType() {
    return {QStringLiteral("PDF"), {QStringLiteral("pdf")}};
}

FileTypeGroup PageExport::musicXmlFileType() {
    return {QStringLiteral("MusicXML"), {QStringLiteral("musicxml")}};
}

PageExport::PageExport(PageContext& page, PageExportServices services)
    : QObject(&page), page_(&page), s_(std::move(services)) {
    // A tab may lack some buses; a missing one just leaves its job without a trigger, and the run
    // methods stay callable.
    const PageSheetInputs& in = page.inputs();
    if (in.pdfExportBus)
        listeners_ << connect(in.pdfExportBus, &RequestBus::changed, this, &PageExport::onPdfBusChanged);
    if (in.musicXmlExportBus)
        listeners_ << connect(in.musicXmlExportBus, &RequestBus::changed, this,
                              &PageExport::onMusicXmlBusChanged);
    if (in.musicXmlImportBus)
        listeners_ << connect(in.musicXmlImportBus, &RequestBus::changed, this,
                              &PageExport::onMusicXmlImportBusChanged);
}

PageExport::~PageExport() {
    // The connections go first: restoreLook calls back into the tab, and a request raised by that
    // must not start a new run on an object being destroyed.
    for (const auto& c : listeners_)
        disconnect(c);
    restoreLook();
}

void PageExport::onPdfBusChanged() {
    PdfExportBus* bus = page_ ? page_->inputs().pdfExportBus : nullptr;
    if (!bus || !bus->pending()) return;
    // Consumed before the run, so a later signal of the bus does not start the same request again.
    // A request that comes during a running PDF export is consumed too and then dropped by
    // runPdfExport.
    bus->consume();
    runPdfExport();
}

void PageExport::onMusicXmlBusChanged() {
    MusicXmlExportBus* bus = page_ ? page_->inputs().musicXmlExportBus : nullptr;
    if (!bus || !bus->isPending()) return;
    bus->consume();
    runMusicXmlExport();
}

void PageExport::onMusicXmlImportBusChanged() {
    MusicXmlImportBus* bus = page_ ? page_->inputs().musicXmlImportBus : nullptr;
    if (!bus || !bus->pending()) return;
    // Copied while the request is still pending, because the path is needed after consume has
    // ended it.
    const QString path = *bus->pending();
    bus->consume();
    runMusicXmlImport(path);
}

// The bar takes a function rather than a string, so the text is captured by value and outlives
// this call. Without a bar the message is dropped.
void PageExport::snack(const QString& text, std::optional<std::chrono::milliseconds> duration) {
    if (s_.snackBar) s_.snackBar([text] { return text; }, duration);
}

// Needs a living page; the callers check page_ before they come here. A document without a file
// name goes by its song's title.
std::optional<QString> PageExport::initialFolder() const {
    const PageContext& page = *page_;
    const AppSettings& settings = page.services().settings.controllerOf().settings();
    return exportInitialDir(settings.projectFolderPath,
                            page.currentFileBaseName().value_or(page.song()->title));
}

QList<double> PageExport::printBreakPositions(const PageContext& page) {
    const PageGeometry geometry = page.geometry();
    // The loop runs to n inclusive, so a song of three lines gives four positions, the fourth
    // being the end of the third line. The list therefore holds at least one value even for no
    // lines, which capture relies on when it takes the last one.
    const int n = lineCount(*page.song());
    QList<double> breaks;
    for (int i = 0; i <= n; ++i)
        breaks << geometry.lineTopY(i);
    return breaks;
}

// Selections are drawn in the same scene that the capture paints, so they would show up in the PDF
// if they were still set.
void PageExport::clearDrawnSelections() {
    PageContext& page = *page_;
    Selection& sel = page.document().selection();
    // A copy, since sel refers to the live selection that the next lines change in place.
    const Selection before = sel;
    clearSelection(sel);
    setSelectedVolta(sel, nullptr, false);
    setSelectedBarline(sel, std::nullopt, false);
    setSelectedSection(sel, std::nullopt, false);
    page.marks().state().editingSection.reset();
    // The signal goes out only when something compared here really changed; an export without a
    // selection stays silent.
    if (before.state() != sel.state() || before.volta != sel.volta || before.barline != sel.barline ||
        before.section != sel.section || before.repeatBars != sel.repeatBars)
        emit page.document().selectionChanged();
}

void PageExport::restoreLook() {
    if (!restore_) return;
    // Moved out and emptied before the call: should a callback lead back here, the second call
    // finds nothing to undo, and exportRunning already answers false. The explicit nullptr is
    // needed because a moved-from std::function has no guaranteed state.
    const std::function<void()> restore = std::move(restore_);
    restore_ = nullptr;
    restore();
}

AsyncResult<Done> PageExport::runPdfExport() {
    AsyncCompleter<Done> done;
    // One export at a time: a second request while one runs would undo the first one's look.
    if (!page_ || restore_) {
        done.complete(Done{});
        return done.result();
    }
    PageContext& page = *page_;
    clearDrawnSelections();
    // After this step the tab is at 100 % in print preview; restore_ undoes what was switched here.
    const std::function<void(bool)> exportZoom = page.inputs().onExportZoom;
    // Both callbacks are copied out of the page's inputs, as restore_ may have to call them when
    // the page no longer exists.
    const std::function<void(bool)> printMode = page.inputs().onPrintMode;
    if (exportZoom) exportZoom(true);
    // The tab's look as it is now, even when the page has not been built in it yet.
    const bool printWasOn = PrintModeScope::of(page.services().printMode, this, [] {});
    // Switched only when it was off, and restore_ remembers which it was: a tab already in print
    // preview is still in it after the export.
    if (!printWasOn && printMode) printMode(true);
    // The picture holds every line, also of a song so long that the sheet builds only what is shown.
    page.holdEveryLine(true);
    // Set before the first wait, so from here on every way out can undo the look, the destructor
    // included. The page is held by a guarded pointer since it can go before this runs.
    restore_ = [printWasOn, printMode, exportZoom, held = QPointer<PageContext>(page_)] {
        if (!printWasOn && printMode) printMode(false);
        if (exportZoom) exportZoom(false);
        if (held) held->holdEveryLine(false);
    };
    // Two frames: the page builds in print preview, then its lines lay out once more.
    FrameScheduler& frames = page.services().frames;
    frames.afterFrame(this, [this, done, &frames]() mutable {
        frames.afterFrame(this, [this, done]() mutable {
            // The page can close during the two frames. The result is still completed, so that a
            // caller waiting for it is not left hanging.
            if (!page_) {
                restoreLook();
                done.complete(Done{});
                return;
            }
            capture(done);
        });
    });
    return done.result();
}

// Runs straight after the check of page_ and with the print look laid out; the break positions and
// the page rectangle are only right in that state.
void PageExport::capture(AsyncCompleter<Done> done) {
    PageContext& page = *page_;
    const AppSettings settings = page.services().settings.controllerOf().settings();
    const CvStrings strings = CvStrings::of(page.services().settings);
    const QList<double> breaks = printBreakPositions(page);

    PdfExportInputs in;
    in.title = page.song()->title;
    in.baseName = page.currentFileBaseName();
    in.productText = kProductText;
    in.initialFolder = initialFolder();
    in.breakPositions = breaks;
    in.pageLabel = [strings](int p, int n) { return strings.pdfFooterPageOf(p, n); };
    // The last break is the end of the last line, so the height covers the lines and the padding
    // below them.
    in.contentHeight = breaks.last() + kPageBottomPad;
    in.showTitleAndComposer = settings.showTitleAndComposerInPrint;
    in.song = page.song();
    in.date = s_.today ? s_.today() : QDate::currentDate();
    in.fontFolder = s_.fontFolder;

    // The paper with the title block and every line, as the build left it.
    const QRectF region = page.pageRect();
    // Stays null for an empty page rectangle, and the exporter is then given no picture source.
    std::unique_ptr<SceneSheetRaster> raster;
    if (region.width() > 0 && region.height() > 0)
        raster = std::make_unique<SceneSheetRaster>(*page.scene(), region, capturePixelRatio(region.width()));

    PdfExportServices services;
    // The pointer is copied on its own, so the callback does not depend on this object.
    FileDialogs* dialogs = s_.fileDialogs;
    services.saveLocation = [dialogs](const std::optional<QString>& folder, const QString& name) {
        if (!dialogs) return AsyncResult<std::optional<QString>>::completed(std::nullopt);
        return dialogs->saveLocation(SaveFileRequest{{pdfFileType()}, folder, name});
    };
    services.viewer = s_.viewer;
    PdfExporter::exportSheet(in, raster.get(), services, this)
        .then(this, [this, done](const PdfExportResult& result) { finishPdf(result, done); });
}

void PageExport::finishPdf(const PdfExportResult& result, AsyncCompleter<Done> done) {
    // First of all, before any message and also when the page is gone: the tab is back in its own
    // look and the next export can start.
    restoreLook();
    if (page_) {
        const CvStrings strings = CvStrings::of(page_->services().settings);
        switch (result.kind) {
        case PdfExportResult::Kind::failure:
            // A full disk is said in the user's language before the system's words.
            snack(strings.pdfExportFailedPrefix() +
                  (result.diskFull ? strings.diskFull() + u'\n' : QString()) + result.failureText);
            break;
        case PdfExportResult::Kind::success:
            snack(strings.pdfExportSavedPrefix() + result.path, kSavedDuration);
            break;
        // A cancelled dialog was the user's own choice, so nothing is announced.
        case PdfExportResult::Kind::cancelled:
            break;
        }
    }
    done.complete(Done{});
}

AsyncResult<Done> PageExport::runMusicXmlExport() {
    AsyncCompleter<Done> done;
    if (!page_) {
        done.complete(Done{});
        return done.result();
    }
    // The proposed name comes from the title as it is before the dialog opens, while the content
    // is encoded after it closes.
    const QString name = suggestedNameWithExtension(DocumentIo::suggestedFileName(page_->song()->title),
                                                    QStringLiteral("musicxml"));
    const auto location =
        s_.fileDialogs
            ? s_.fileDialogs->saveLocation(SaveFileRequest{{musicXmlFileType()}, initialFolder(), name})
            : AsyncResult<std::optional<QString>>::completed(std::nullopt);
    location.then(this, [this, done](const std::optional<QString>& chosen) mutable {
        // Cancelling and a page closed behind the dialog end alike: nothing is written and the
        // result completes.
        if (!chosen || !page_) {
            done.complete(Done{});
            return;
        }
        const QString target = saveTargetPath(*chosen, QStringLiteral("musicxml"));
        // The song of the moment after the dialog; through a temporary file renamed over the target.
        const QByteArray bytes = MusicXmlExport::encode(*page_->song()).toUtf8();
        const std::optional<FileError> error = writeFileAtomically(target, bytes);
        if (page_) {
            const CvStrings strings = CvStrings::of(page_->services().settings);
            // An error is told by the snack bar here, a success by the file side; without a
            // documentIo a successful write passes without a message.
            if (error) {
                snack(strings.saveError(writeFailureDetail(strings, *error, target)));
            } else if (s_.documentIo) {
                s_.documentIo->showSavedConfirmation(lastSegment(target));
            }
        }
        done.complete(Done{});
    });
    return done.result();
}

AsyncResult<Done> PageExport::runMusicXmlImport(const QString& path) {
    AsyncCompleter<Done> done;
    // Completed at once because nothing below waits; each return then hands out a finished result,
    // also after a refused file.
    done.complete(Done{});
    if (!page_) return done.result();
    PageContext& page = *page_;
    const CvStrings strings = CvStrings::of(page.services().settings);
    SongPtr song;
    try {
        // Reading and decoding come before any change, so a file that fails leaves the song, the
        // history and the settings as they were.
        song = MusicXmlImport::decode(musicXmlTextLesen(path));
    } catch (const FileReadError& e) {
        // A refused file says why in the user's language; otherwise the reader's own words.
        const FileError error{.message = e.detail(), .refusal = e.refusal()};
        snack(strings.readError(e.refusal() ? readFailureDetail(strings, error, path) : e.detail()));
        return done.result();
    } catch (const SongFormatError& e) {
        snack(strings.invalidFile(e.message()));
        return done.result();
    }
    // Application-wide, in this order: every open tab shows the imported look.
    AppSettingsController& settings = page.services().settings.controllerOf();
    settings.setSubdivisionsPerBeat(2);
    settings.setSlashesActive(false);
    settings.setShowNotationInModeB(true);
    settings.setGlobalModus(SongModus::modeB);
    Song::Changes triads;
    triads.autoChordNotesMode = AutoChordNotesMode::triad;
    song = song->copyWith(triads);
    if (s_.documentIo) {
        // The missing path keeps the imported document apart from the file that was open before.
        s_.documentIo->replaceSong(song, std::nullopt);
    } else {
        page.setSong(song);
        // Without this, undo could bring back the song that was there before the import.
        page.document().clearHistory();
    }
    // An unsaved document without a file.
    page.document().setDirty(true);
    if (page.inputs().songInfoBus) page.inputs().songInfoBus->setDirty(true);
    snack(strings.openedPrefix(lastSegment(path)), kOpenedDuration);
    return done.result();
}

} // namespace cv

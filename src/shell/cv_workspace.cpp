#include "shell/cv_workspace.h"

#include "buses/frame_scheduler.h"
#include "buses/platform_keys.h"
#include "buses/status_overlay_controller.h"
#include "page/document_dialogs.h"
#include "page/document_io.h"
#include "page/hosted_page.h"
#include "page/page_export.h"
#include "page/page_intents.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/dokument_tab.h"
#include "shell/zoom_to_pointer.h"
#include "theme/cv_colors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace cv {

namespace {
constexpr double kZoomKeyFactor = 1.05;
constexpr double kWidthEpsilon = 0.5;

// The workspace around the sheet in the colours on show, taken at paint time: a scheme switch and
// each frame of its transition repaint it without rebuilding the workspace.
class WorkspaceSheetView : public QGraphicsView {
  public:
    using QGraphicsView::QGraphicsView;

  protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override {
        painter->fillRect(rect, CvColors::workBg());
    }
};
} // namespace

CvWorkspace::CvWorkspace(WorkspaceInputs inputs, AppSettingsScope& settings, FrameScheduler& frames,
                         QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), settings_(settings), frames_(frames),
      printScope_(inputs_.tab->printMode()), chordNotesScope_(inputs_.tab->chordNotesMode()),
      view_(new WorkspaceSheetView(this)) {
    setObjectName(QStringLiteral("CvWorkspace"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setObjectName(QStringLiteral("WorkspaceSheet"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setTransformationAnchor(QGraphicsView::NoAnchor);
    view_->setResizeAnchor(QGraphicsView::NoAnchor);

    DokumentTab& tab = *inputs_.tab;
    listeners_ << connect(&tab.zoom(), &RequestBus::changed, this, [this] { onZoomChanged(); });
    listeners_ << connect(&tab.printMode(), &RequestBus::changed, this, [this] { rebuild(); });
    listeners_ << connect(&tab.lineCount(), &RequestBus::changed, this, [this] { rebuild(); });
    makePage();
    bindZoomKeys();
    view_->viewport()->installEventFilter(this);
    rebuild();
    scheduleInitialCenter();
}

CvWorkspace::~CvWorkspace() {
    for (const auto& c : listeners_)
        disconnect(c);
    page_.reset();
}

void CvWorkspace::setActive(bool active, AudioEngine* engine, MidiInputController* midi) {
    engine = active ? engine : nullptr;
    midi = active ? midi : nullptr;
    // The page is built again only when what it is handed changes.
    if (active == active_ && engine == engine_ && midi == midi_) return;
    engine_ = engine;
    midi_ = midi;
    if (page_) page_->updateInputs(pageInputs());
    if (active == active_) return;
    active_ = active;
    if (active_) view_->setFocus(Qt::OtherFocusReason);
}

PageSheetInputs CvWorkspace::pageInputs() {
    DokumentTab& t = *inputs_.tab;
    PageSheetInputs in = PageSheetInputs::ofTab(t.buses(), t.barsSelected(), t.lineCount());
    in.onBringToFront = inputs_.bringToFront;
    in.clipboard = inputs_.clipboard;
    in.presetBus = inputs_.presets;
    in.recentFiles = inputs_.recentFiles;
    in.onZoom = [&t](double level, bool fitWidth) {
        if (fitWidth) {
            t.zoom().fitWidth();
        } else {
            t.zoom().setZoom(level);
        }
    };
    // Print preview for an export: back to the last print look, or off again.
    in.onPrintMode = [&t](bool on) {
        if (on == (t.printMode().variant() != PrintModeVariant::off)) return;
        t.printMode().toggle();
    };
    // An export draws at 100 %; the zoom before it comes back afterwards (fit mode stays off).
    in.onExportZoom = [this, &t](bool begin) {
        if (begin) {
            if (!exportSavedZoom_ && t.zoom().zoom() != 1.0) {
                exportSavedZoom_ = t.zoom().zoom();
                t.zoom().setZoom(1.0);
            }
        } else if (exportSavedZoom_) {
            const double saved = *exportSavedZoom_;
            exportSavedZoom_.reset();
            t.zoom().setZoom(saved);
        }
    };
    in.focusWidget = view_;
    in.audioEngine = engine_;
    in.midiInput = midi_;
    return in;
}

void CvWorkspace::makePage() {
    page_ = makeHostedPage(pageInputs(), PageSheetServices{.frames = frames_,
                                                           .settings = settings_,
                                                           .printMode = &printScope_,
                                                           .chordNotesMode = &chordNotesScope_,
                                                           .timers = inputs_.files.timers,
                                                           .help = inputs_.help});
    view_->setScene(page_->scene());
    // The page builds a long song's lines near what the view shows.
    // The connections go with the page.
    const auto shown = [page = page_.get(), view = view_] {
        page->setShownRect(view->mapToScene(view->viewport()->rect()).boundingRect());
    };
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, page_.get(), shown);
    connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, page_.get(), shown);
    shown();
    // The scrolled height is the page's own: it ends at the last line and its margin.
    connect(page_.get(), &HostedPage::heightChanged, this, [this] { rebuild(); });
    const WorkspaceFiles& files = inputs_.files;
    page_->setNoticeDisplays({StatusOverlayScope::maybeOf(files.status), files.snackBar});
    if (!files.bookmarks || !files.timers) return;
    DokumentTab& t = *inputs_.tab;
    HostedPage* page = page_.get();
    dialogs_ = std::make_unique<OverlayDocumentDialogs>(this, settings_, files.fileDialogs, files.snackBar);
    io_ = std::make_unique<DocumentIo>(
        DocumentIoServices{.document = page->document(),
                           .songInfo = t.songInfo(),
                           .songIo = t.songIo(),
                           .transpose = t.transpose(),
                           .settings = settings_,
                           .bookmarks = *files.bookmarks,
                           .timers = *files.timers,
                           .dialogs = *dialogs_,
                           .recentFiles = inputs_.recentFiles,
                           .status = files.status,
                           .backups = files.backups,
                           .presets = files.presets,
                           .presetBus = inputs_.presets},
        DocumentPageHooks{
            .afterReplace = [this, page] { frames_.afterFrame(page, [page] { page->focusSheet(); }); },
            .zoom = pageInputs().onZoom,
            .audioEngine = [this] { return engine_; }});
    DocumentIo* io = io_.get();
    connect(io, &DocumentIo::filePathChanged, page, [page, io] {
        page->setFilePath(io->filePath());
        page->pushSongInfoToBus();
    });
    page->setFileSide(PageFileSide{
        .askClose =
            [io](bool forTab) {
                AsyncCompleter<CloseChoice> choice;
                io->showQuitConfirm(forTab).then(io, [choice](const QuitChoice& quit) mutable {
                    choice.complete(quit == QuitChoice::save      ? CloseChoice::save
                                    : quit == QuitChoice::discard ? CloseChoice::discard
                                                                  : CloseChoice::cancel);
                });
                return choice.result();
            },
        .save =
            [io] {
                AsyncCompleter<Done> done;
                io->saveSong(false, /*announceFirstSave=*/false).then(io, [done](bool) mutable {
                    done.complete(Done{});
                });
                return done.result();
            },
        .deleteBackup = [io] { return io->backup().remove(); },
        .setBackupMinutes = [io](int minutes) { io->backup().setInterval(minutes); },
    });
    new PageExport(*page, PageExportServices{.fileDialogs = files.fileDialogs,
                                             .viewer = files.viewer,
                                             .documentIo = io,
                                             .snackBar = files.snackBar,
                                             .fontFolder = defaultFontFolder()});
    // The page's first dependency step ran before its file side was there.
    io->backup().setInterval(settings_.controllerOf().settings().zwischenspeicherMinuten);
}

void CvWorkspace::bindZoomKeys() {
    auto bind = [this](QKeySequence keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
        return shortcut;
    };
    plusShortcut_ = bind(plusKeys(), [this] { zoomStep(true); });
    bind(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)),
         [this] { zoomStep(true); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomStep(false); });
    bind(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)),
         [this] { zoomStep(false); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { inputs_.tab->zoom().zoomReset(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { inputs_.tab->zoom().fitWidth(); });
}

QKeySequence CvWorkspace::plusKeys() {
    // The plus key, or the equals key with the US layout. A change of the layout only re-keys the
    // shortcut: the settings change may come from inside one of these shortcuts.
    const auto& settings = settings_.of(this, {AppSettingsField::keyboardLayout}, [this] {
        if (plusShortcut_) plusShortcut_->setKey(plusKeys());
    });
    const int plusKey = settings.keyboardLayout == KeyboardLayout::us ? Qt::Key_Equal : Qt::Key_Plus;
    return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(plusKey)));
}

void CvWorkspace::zoomStep(bool zoomIn) {
    const double z = inputs_.tab->zoom().zoom();
    applyZoomToPointer(zoomAnchor(), z, keyZoomStep(z, zoomIn));
}

QPointF CvWorkspace::zoomAnchor() const {
    if (lastPointer_ && availableWidth_ > 0 && lastPointer_->x() >= 0 && lastPointer_->x() <= availableWidth_)
        return *lastPointer_;
    return {availableWidth_ / 2, 100};
}

void CvWorkspace::applyZoomToPointer(QPointF p, double a, double b) {
    if (!zoomChanges(a, b)) return;
    const QScrollBar* hBar = view_->horizontalScrollBar();
    const QScrollBar* vBar = view_->verticalScrollBar();
    const ZoomView before{.h = double(hBar->value() - hBar->minimum()),
                          .v = double(vBar->value() - vBar->minimum()),
                          .w = availableWidth_,
                          .s = sheetShift_};
    const QPointF sheetPoint = sheetPointUnder(p, a, before);
    zoomPending_ = true;
    inputs_.tab->zoom().setZoom(b);
    // The scroll positions can be set once the sheet is laid out at the new zoom.
    frames_.afterFrame(this, [this, p, sheetPoint, b] {
        const ZoomPlacement placed = placeAfterZoom(p, sheetPoint, b, availableWidth_);
        QScrollBar* h = view_->horizontalScrollBar();
        if (placed.h) {
            if (sheetShift_ != 0) {
                sheetShift_ = 0;
                rebuild();
            }
            h->setValue(std::clamp(h->minimum() + static_cast<int>(std::lround(*placed.h)), h->minimum(),
                                   h->maximum()));
        } else {
            if (std::abs(placed.shift - sheetShift_) > 0.01) {
                sheetShift_ = placed.shift;
                rebuild();
            }
            if (h->maximum() != h->minimum()) h->setValue(h->minimum());
        }
        QScrollBar* v = view_->verticalScrollBar();
        v->setValue(
            std::clamp(v->minimum() + static_cast<int>(std::lround(placed.v)), v->minimum(), v->maximum()));
        zoomPending_ = false;
        if (queuedFactor_) zoomStauAnwenden();
    });
}

void CvWorkspace::zoomToPointerFaktor(QPointF p, double factor) {
    queuedFactor_ = queuedFactor_.value_or(1.0) * factor;
    queuedAnchor_ = p;
    if (!zoomPending_) zoomStauAnwenden();
}

void CvWorkspace::zoomStauAnwenden() {
    const std::optional<double> factor = std::exchange(queuedFactor_, std::nullopt);
    const std::optional<QPointF> anchor = std::exchange(queuedAnchor_, std::nullopt);
    if (!factor || !anchor) return;
    const double z = inputs_.tab->zoom().zoom();
    applyZoomToPointer(*anchor, z,
                       std::clamp(*factor * z, ZoomController::kMinZoom, ZoomController::kMaxZoom));
}

bool CvWorkspace::wheelZoom(QWheelEvent* event) {
    const QPointF p = event->position() - QPointF(ScaledSheetLayout::kInsetX, 0);
    lastPointer_ = p;
    if (!isWheelZoomPressed(event->modifiers())) return false;
    const bool invert = settings_.controllerOf().settings().invertZoomDirection;
    const bool trackpad = event->phase() != Qt::NoScrollPhase || !event->pixelDelta().isNull();
    if (trackpad) {
        // A pan with Shift: the finger's movement zooms at once, unqueued.
        const QPointF pan = event->pixelDelta();
        double d = std::abs(pan.x()) > std::abs(pan.y()) ? pan.x() : pan.y();
        if (d == 0 || std::abs(d) < 0.5) return true;
        if (invert) d = -d;
        const double z = inputs_.tab->zoom().zoom();
        applyZoomToPointer(p, z, smoothZoomStep(z, d));
        return true;
    }
    // A wheel turned down (a negative angle) scrolls down, which zooms out.
    const QPoint angle = event->angleDelta();
    if (const std::optional<double> factor = wheelZoomFactor(-angle.x(), -angle.y(), invert))
        zoomToPointerFaktor(p, *factor);
    return true;
}

bool CvWorkspace::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport()) return false;
    switch (event->type()) {
    case QEvent::Resize:
        onLayout();
        break;
    case QEvent::MouseMove:
        lastPointer_ = static_cast<QMouseEvent*>(event)->position() - QPointF(ScaledSheetLayout::kInsetX, 0);
        break;
    case QEvent::MouseButtonPress:
        lastPointer_ = static_cast<QMouseEvent*>(event)->position() - QPointF(ScaledSheetLayout::kInsetX, 0);
        return backgroundPress(static_cast<QMouseEvent*>(event));
    case QEvent::HoverMove:
        lastPointer_ = static_cast<QHoverEvent*>(event)->position() - QPointF(ScaledSheetLayout::kInsetX, 0);
        break;
    case QEvent::Wheel:
        return wheelZoom(static_cast<QWheelEvent*>(event));
    case QEvent::Show:
    case QEvent::Hide:
        return keepsSceneActive(event);
    default:
        break;
    }
    return false;
}

bool CvWorkspace::backgroundPress(const QMouseEvent* event) {
    for (const QGraphicsItem* item : view_->items(event->position().toPoint())) {
        if (item->isEnabled() && (item->acceptedMouseButtons() & event->button())) return false;
    }
    // The scene takes the focus from its items on such a press. Not in note entry, and not on the
    // first one after a mark was placed: the placing click leaves the focus where it wants it.
    DokumentTab& tab = *inputs_.tab;
    return tab.noteEdit().active() || tab.markerPlace().takeSuppressBackgroundUnfocus();
}

bool CvWorkspace::keepsSceneActive(const QEvent* event) const {
    // Qt activates the scene when its view is shown and deactivates it when it is hidden, and each
    // time it sorts and visits every item: on a long song that is most of a tab switch. A scene once
    // active stays so while its tab is hidden; only the first showing (or one after the window itself
    // went inactive) activates it. A window's own hiding still goes through.
    const QGraphicsScene* scene = view_->scene();
    if (!scene || !scene->isActive()) return false;
    return event->type() == QEvent::Show || !event->spontaneous();
}

void CvWorkspace::onLayout() {
    const double next = availableSheetWidth(view_->viewport()->width());
    inputs_.tab->zoom().updateAvailableWidth(next);
    const double previous = availableWidth_;
    availableWidth_ = next;
    if (std::abs(next - previous) > kWidthEpsilon && previous > 0) {
        frames_.afterFrame(this, [this] {
            if (sheetShift_ != 0) {
                sheetShift_ = 0;
                rebuild();
            }
            centerSheetInViewport();
        });
    }
    rebuild();
    if (!centred_) scheduleInitialCenter();
}

void CvWorkspace::onZoomChanged() {
    // A zoom about a point places the sheet itself after the frame.
    if (zoomPending_) {
        rebuild();
        return;
    }
    sheetShift_ = 0;
    frames_.afterFrame(this, [this] { centerSheetInViewport(); });
    rebuild();
}

void CvWorkspace::rebuild() {
    const double z = inputs_.tab->zoom().zoom();
    const double height = page_ && page_->heightPx() > 0
                              ? page_->heightPx()
                              : unscaledSheetHeight(inputs_.tab->lineCount().value());
    layout_ = scaledSheetLayout(z, availableWidth_, sheetShift_, height);
    // Scene units are unscaled page pixels with the page at the origin; the scene rectangle holds
    // the content box and the insets around it.
    const double left = layout_.sheet.left() + ScaledSheetLayout::kInsetX;
    const double top = ScaledSheetLayout::kInsetY;
    const QRectF sceneRect(-left / z, -top / z,
                           (layout_.content.width() + 2 * ScaledSheetLayout::kInsetX) / z,
                           (layout_.content.height() + 2 * ScaledSheetLayout::kInsetY) / z);
    // Each of these repaints the whole sheet and its scroll bars even when nothing changes, and the
    // workspace is rebuilt several times while a new tab settles.
    const QTransform scale = QTransform::fromScale(z, z);
    bool resized = false;
    if (view_->transform() != scale) {
        view_->setTransform(scale);
        resized = true;
    }
    if (sceneRect_ != sceneRect) {
        sceneRect_ = sceneRect;
        view_->setSceneRect(sceneRect);
        resized = true;
    }
    // The view lays its scroll bars out again in a queued call after their ranges change, which
    // repaints both bars; made now, before the window paints, it joins that paint instead of
    // repainting them a second time.
    if (resized) QCoreApplication::sendPostedEvents(view_, QEvent::MetaCall);
}

void CvWorkspace::centerSheetInViewport() {
    if (availableWidth_ <= 0) return;
    // The scroll bar counts from the scene rectangle's left edge (the inset before the content box).
    QScrollBar* bar = view_->horizontalScrollBar();
    const int value = bar->minimum() + static_cast<int>(std::lround(centredScrollX(layout_)));
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

void CvWorkspace::scheduleInitialCenter() {
    frames_.afterFrame(this, [this] {
        if (centred_) return;
        const bool fits = !layout_.wide;
        if (availableWidth_ > 0 && (fits || view_->horizontalScrollBar()->maximum() > 0)) {
            centerSheetInViewport();
            centred_ = true;
            rebuild();
        }
        // Otherwise the next layout of the workspace tries again.
    });
}

bool CvWorkspace::typingAhead() const {
    return page_ && page_->typingAhead();
}

} // namespace cv

/*
 * Turns the states of the tool controllers, and two requests from the song-tools bus, into work on
 * the sheet: drawing voltas, placing section labels and placing markers. A page build calls
 * place(), which notes the active tool in laid_ and shows one layer shared by the three pointer
 * tools. From then on the layer's pointer events and the cursor glyph go by laid_, while the
 * handlers ask the controller again before they change the song. Pointer positions and the bars of
 * a volta drag live in state_, which the build reads back for the preview. Song changes leave
 * either as an applied outcome or as pushUndo() followed by setSong().
 */
#include "page/page_tools.h"

#include "buses/edit_request_buses.h"
#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "page/bar_view.h"
#include "page/page_capture.h"
#include "page/page_context.h"
#include "page/page_free_texts.h"
#include "page/page_marks.h"
#include "page/tool_layer.h"
#include "sheet/edit/marks_ops.h"

#include <QGraphicsScene>

namespace cv {

namespace {
// The tool layer and its cursor lie over everything on the page.
constexpr double kToolLayerZ = 1000;
} // namespace

PageTools::PageTools(PageContext& page) : page_(page) {}

PageTools::~PageTools() {
    unwire();
}

ToolControllers PageTools::controllers() const {
    // The values are passed by position, so their order has to match the fields of
    // ToolControllers. Pointers are handed on as they are, null included.
    const PageSheetInputs& in = page_.inputs();
    return {in.voltaMode, in.sectionMode, in.markerPlace, in.cutMode, in.textTool, in.noteEditMode};
}

void PageTools::wire() {
    // Drops the old connections first, so a second call after the inputs moved doesn't leave a
    // slot connected twice and running twice per change. Inputs that are null are left out.
    unwire();
    const PageSheetInputs& in = page_.inputs();
    if (in.songToolsBus)
        connections_ << connect(in.songToolsBus, &RequestBus::changed, this, &PageTools::onToolsBus);
    if (in.voltaMode)
        connections_ << connect(in.voltaMode, &RequestBus::changed, this, &PageTools::onVoltaMode);
    if (in.sectionMode)
        connections_ << connect(in.sectionMode, &RequestBus::changed, this, &PageTools::onSectionMode);
    if (in.markerPlace)
        connections_ << connect(in.markerPlace, &RequestBus::changed, this, &PageTools::onMarkerPlace);
    if (in.textTool) connections_ << connect(in.textTool, &RequestBus::changed, this, &PageTools::onTextTool);
}

void PageTools::unwire() {
    // Works from the stored handles, so connections made elsewhere to this object stay. A handle
    // whose sender is already destroyed does no harm here.
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
}

void PageTools::rebuild() {
    // Nothing is drawn here; the page is only marked, and the later build reads state_ as it
    // stands then.
    page_.markNeedsBuild();
}

// Requests and controllers ----------------------------------------------------------------------

void PageTools::onToolsBus() {
    SongToolsBus* bus = page_.inputs().songToolsBus;
    const std::optional<SongToolAction> pending = bus->pending();
    // Only the sheet's own tools are taken here; every other request stays for its listener.
    if (pending == SongToolAction::scissors) {
        // The request is taken before the toggle, so it is no longer pending while the toggle's
        // own signals run.
        bus->take();
        toggleCutMode();
    } else if (pending == SongToolAction::text) {
        bus->take();
        toggleTextTool();
    }
}

void PageTools::toggleCutMode() {
    // The cv:: is needed: inside the class the plain name finds this member, which takes no
    // arguments and hides the free function.
    cv::toggleCutMode(controllers());
}

void PageTools::toggleTextTool() {
    cv::toggleTextTool(controllers());
}

void PageTools::cancelAllToolsForModal() {
    endToolsFor(ToolStart::modal, controllers());
}

void PageTools::onVoltaMode() {
    const VoltaModeController* volta = page_.inputs().voltaMode;
    // Every state but idle takes the focus, so it also comes back to the sheet when the tool goes
    // on from the first ending to the second.
    if (volta && volta->state() != VoltaModeState::idle) page_.focusSheet();
}

void PageTools::onSectionMode() {
    const SectionModeController* section = page_.inputs().sectionMode;
    if (section && section->state() == SectionModeState::placing) page_.focusSheet();
}

void PageTools::onMarkerPlace() {
    const MarkerPlaceController* marker = page_.inputs().markerPlace;
    if (!marker || marker->state() != MarkerPlaceState::placing) return;
    // Placing a mark starts from a sheet without a single item selected.
    EditOutcome clear;
    // The outcome carries only this selection change and no song of its own. The fields not named
    // here keep their values.
    clear.selection = [](Selection& s, const Song&) {
        s.volta = nullptr;
        s.barline.reset();
        s.repeatBars.clear();
        s.section.reset();
        s.freeTextId.reset();
        s.marker.reset();
    };
    page_.applyOutcome(clear);
    QPointer<PageContext> page(&page_);
    // The focus waits for a frame, by which time the page may be gone; hence the guarded pointer
    // in place of a reference.
    page_.services().frames.afterFrame(this, [page] {
        if (page) page->focusSheet();
    });
}

void PageTools::onTextTool() {
    // Runs on every change of the tool, on or off, so a hover from the earlier mode doesn't
    // linger.
    page_.freeTexts().state().hoveredFreeTextId.reset();
    const TextToolController* text = page_.inputs().textTool;
    if (text && text->active()) page_.focusSheet();
}

// Layers and cursor -----------------------------------------------------------------------------

PageTools::Active PageTools::active() const {
    const PageSheetInputs& in = page_.inputs();
    // The order decides when several controllers are busy: note-edit mode silences all of them,
    // then volta goes before section and section before marker. A marker tool without a kind
    // doesn't count as active, which updateCursor() relies on when it reads the kind.
    if (in.noteEditMode && in.noteEditMode->active()) return Active::none;
    if (in.voltaMode && in.voltaMode->state() != VoltaModeState::idle) return Active::volta;
    if (in.sectionMode && in.sectionMode->state() == SectionModeState::placing) return Active::section;
    if (in.markerPlace && in.markerPlace->state() == MarkerPlaceState::placing && in.markerPlace->kind())
        return Active::marker;
    return Active::none;
}

void PageTools::place(double pageWidth, double pageHeight) {
    const Active now = active();
    if (now == Active::none) {
        // Both items are hidden and kept for the next tool. Setting laid_ to none as well makes
        // the pointer handlers ignore whatever still arrives.
        if (layer_) layer_->setVisible(false);
        if (cursor_) cursor_->setVisible(false);
        laid_ = now;
        return;
    }
    // The items are made the first time a tool is active and used again by every later one. Once
    // added, they belong to the scene, so this class doesn't delete them.
    if (!layer_) {
        layer_ = new ToolLayer;
        layer_->setHost(HostRef<ToolLayerHost>(this));
        layer_->setZValue(kToolLayerZ);
        page_.scene()->addItem(layer_);
        cursor_ = new ToolCursorItem;
        // One above the layer, 1001 against 1000, so the layer can't cover the glyph.
        cursor_->setZValue(kToolLayerZ + 1);
        markScreenOnly(*layer_);
        markScreenOnly(*cursor_);
        page_.scene()->addItem(cursor_);
    }
    laid_ = now; // the layer's pointer events go to this tool now
    layer_->setArea(QRectF(0, 0, pageWidth, pageHeight));
    layer_->setVisible(true);
    // Must follow the assignment of laid_, which picks the glyph and the pointer position.
    updateCursor();
}

void PageTools::toolPointerMoved(QPointF p) {
    switch (laid_) {
    case Active::volta:
        voltaPointerMove(p);
        break;
    case Active::section:
        sectionPointerMove(p);
        break;
    case Active::marker:
        markerPlacePointerMove(p);
        break;
    case Active::none:
        break;
    }
}

void PageTools::toolPressed(QPointF p) {
    switch (laid_) {
    case Active::volta:
        voltaPointerDown(p);
        break;
    case Active::section:
        sectionPointerDown(p);
        break;
    case Active::marker:
        // Moves the glyph to the press first, since a press can come without a move before it.
        markerPlacePointerMove(p);
        markerPlacePointerDown(p);
        break;
    case Active::none:
        break;
    }
}

void PageTools::toolReleased() {
    // Only the volta tool draws across a drag.
    if (laid_ == Active::volta) voltaPointerUp();
}

void PageTools::updateCursor() {
    if (!cursor_) return;
    const PageToolsState& st = state_;
    const PageSheetInputs& in = page_.inputs();
    std::optional<ToolCursorGlyph> glyph;
    std::optional<QPointF> pointer;
    std::optional<QString> status;
    switch (laid_) {
    case Active::volta:
        // Only the volta tool has a status text; for the other tools it stays empty, which clears
        // what the cursor showed before.
        glyph =
            ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::volta,
                            .voltaNumber = in.voltaMode->state() == VoltaModeState::settingVolta2 ? 2 : 1};
        pointer = st.voltaToolPointer;
        status = st.voltaToolStatus;
        break;
    case Active::section:
        glyph = ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::section,
                                .sectionText = in.sectionMode->label().value_or(QString())};
        pointer = st.sectionToolPointer;
        break;
    case Active::marker:
        glyph = ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::marker, .marker = *in.markerPlace->kind()};
        pointer = st.markerToolPointer;
        break;
    case Active::none:
        break;
    }
    cursor_->show(glyph, pointer, status, page_.inputs().pageWidth);
}

// Volta tool ------------------------------------------------------------------------------------

std::optional<VoltaPreviewSpan> PageTools::voltaPreviewSpan() const {
    const VoltaModeController* volta = page_.inputs().voltaMode;
    const PageToolsState& st = state_;
    // There is a span only while a drag is under way, as the release empties both bars. The ends
    // are put in order: a drag from bar 7 back to bar 4 gives 4 to 7.
    if (!volta || volta->state() == VoltaModeState::idle || !st.voltaToolStartBar || !st.voltaToolEndBar)
        return std::nullopt;
    return VoltaPreviewSpan{std::min(*st.voltaToolStartBar, *st.voltaToolEndBar),
                            std::max(*st.voltaToolStartBar, *st.voltaToolEndBar),
                            volta->state() == VoltaModeState::settingVolta1 ? 1 : 2};
}

void PageTools::flashVoltaStatus(std::optional<VoltaToolStatus> status) {
    // No status means no text, so passing nullopt clears the message. Otherwise the text stands
    // until another call replaces it; no timer is started here.
    std::optional<QString> text;
    if (status) {
        const CvStrings s = CvStrings::of(page_.services().settings);
        switch (status->kind) {
        case VoltaToolStatus::Kind::v1NeedsFollowingBar:
            text = s.voltaV1NeedsFollowingBar();
            break;
        case VoltaToolStatus::Kind::v2MustFollowV1:
            text = s.voltaV2MustFollowV1(status->bar);
            break;
        case VoltaToolStatus::Kind::autoRepeatAdded:
            text = s.voltaAutoRepeatAdded(status->bar);
            break;
        }
    }
    if (state_.voltaToolStatus == text) return;
    state_.voltaToolStatus = text;
    updateCursor();
}

std::optional<double> PageTools::barCentreX(int bar) const {
    const auto* view = qobject_cast<const BarView*>(page_.barView(bar));
    // A bar without a view in the scene, or with a hidden one, has no centre. Otherwise it is the
    // left edge plus half the width: a view at x 100 that is 80 wide gives 140.
    if (!view || !view->scene() || !view->isVisible()) return std::nullopt;
    return view->scenePos().x() + view->size().width() / 2;
}

void PageTools::voltaPointerDown(QPointF p) {
    const VoltaModeController* volta = page_.inputs().voltaMode;
    if (!volta || volta->state() == VoltaModeState::idle) return;
    const std::optional<int> bar = page_.geometry().barIdxAt(p, 17);
    PageToolsState& st = state_;
    // A press beside the bars stores nullopt in both ends. Moves then only carry the cursor along,
    // and the release commits nothing.
    st.voltaToolStartBar = bar;
    st.voltaToolEndBar = bar;
    flashVoltaStatus(std::nullopt);
}

void PageTools::voltaPointerMove(QPointF p) {
    PageToolsState& st = state_;
    if (st.voltaToolPointer != p) {
        st.voltaToolPointer = p;
        updateCursor();
    }
    if (!st.voltaToolStartBar) return;
    const std::optional<int> under = page_.geometry().barIdxAt(p, 17);
    const std::optional<double> centre = under ? barCentreX(*under) : std::nullopt;
    // When no end bar comes back, the last one stays, so the range doesn't collapse while the
    // pointer is between bars.
    const std::optional<int> end = voltaToolEndBar(*st.voltaToolStartBar, under, centre, p.x());
    // Only a changed range draws the preview again.
    if (end && end != st.voltaToolEndBar) {
        st.voltaToolEndBar = end;
        rebuild();
    }
}

void PageTools::voltaPointerUp() {
    PageToolsState& st = state_;
    // Both ends are emptied before any of the returns below, so the drag is over however the
    // release turns out.
    const std::optional<int> start = std::exchange(st.voltaToolStartBar, std::nullopt);
    const std::optional<int> end = std::exchange(st.voltaToolEndBar, std::nullopt);
    VoltaModeController* volta = page_.inputs().voltaMode;
    if (!volta || volta->state() == VoltaModeState::idle) return;
    // Asked for before the range is checked, so the preview also goes when nothing is committed.
    rebuild();
    if (!start || !end) return;
    const int first = std::min(*start, *end);
    const int last = std::max(*start, *end);
    const SongPtr song = page_.song();
    if (volta->state() == VoltaModeState::settingVolta1) {
        const FirstEndingCommit c = commitFirstEnding(song, first, last);
        // The status is shown for a refusal and for a success alike. A null song is the refusal:
        // the controller isn't advanced and the next drag tries the first ending again.
        flashVoltaStatus(c.status);
        if (!c.song) return;
        // The same song pointer means nothing changed, so no empty undo step is made, yet the tool
        // still goes on to the second ending. pushUndo() comes before setSong() so that the step
        // holds the song as it was.
        if (c.song != song) {
            page_.document().pushUndo();
            page_.setSong(c.song);
        }
        volta->commitVolta1(first, last);
    } else {
        // Without a stored end of the first ending, the first bar of this drag stands in for it.
        const SecondEndingRange range =
            decideSecondEnding(*song, volta->volta1End().value_or(first), first, last);
        // On a refusal the controller keeps its state and the song is untouched, so the user can
        // draw the second ending again while the reason shows at the cursor.
        if (!range.range) {
            flashVoltaStatus(range.refusal);
            return;
        }
        const VoltaPairPtr pair = volta->commitVolta2(range.range->first, range.range->second);
        if (pair) {
            page_.document().pushUndo();
            page_.setSong(commitSecondEnding(*song, pair, range.range->second));
        }
        // Removes the message of an earlier refused attempt or of the first ending.
        flashVoltaStatus(std::nullopt);
    }
    page_.focusSheet();
}

// Section and marker tools ---------------------------------------------------------------------

void PageTools::sectionPointerMove(QPointF p) {
    PageToolsState& st = state_;
    if (st.sectionToolPointer == p) return;
    st.sectionToolPointer = p;
    updateCursor();
}

void PageTools::sectionPointerDown(QPointF p) {
    SectionModeController* section = page_.inputs().sectionMode;
    if (!section || section->state() != SectionModeState::placing) return;
    if (const std::optional<int> bar = page_.geometry().barIdxAt(p, 37); bar && section->label())
        page_.applyOutcome(placeSectionLabel(*page_.song(), *bar, *section->label()));
    // Reached even when the press hit no bar or there is no label: one press ends this tool,
    // unlike the marker tool, which stays after a miss.
    section->complete();
}

void PageTools::markerPlacePointerMove(QPointF p) {
    PageToolsState& st = state_;
    if (st.markerToolPointer == p) return;
    st.markerToolPointer = p;
    updateCursor();
}

void PageTools::markerPlacePointerDown(QPointF p) {
    MarkerPlaceController* marker = page_.inputs().markerPlace;
    if (!marker || marker->state() != MarkerPlaceState::placing || !marker->kind()) return;
    std::optional<int> bar = page_.geometry().barIdxAt(p, 17);
    // When the geometry finds no bar, the boxes of the visible bar views are tried as a second hit
    // test. Each box keeps its bar index, since hidden bars are skipped and the position in the
    // list isn't the bar number.
    if (!bar) {
        QList<BarBox> boxes;
        for (int i = 0; i < int(page_.song()->bars.size()); ++i) {
            const auto* view = qobject_cast<const BarView*>(page_.barView(i));
            if (view && view->isVisible()) boxes << BarBox{i, QRectF(view->scenePos(), view->size())};
        }
        bar = renderBoxBarHitTest(boxes, p);
    }
    if (!bar) return; // the tool stays
    // Copied out before deactivate(), so the code below doesn't depend on what the controller
    // keeps afterwards.
    const MarkerKind kind = *marker->kind();
    if (kind == MarkerKind::timeSig) {
        // This kind places nothing itself: the tool ends and the dialog takes over for the bar.
        // The suppression is set before deactivate(), so it is already in force when the
        // controller announces the change; the same order holds below.
        marker->suppressBackgroundUnfocusOnce();
        marker->deactivate();
        if (openTimeSigDialog) openTimeSigDialog(*bar);
        return;
    }
    const EditOutcome outcome = placeMarkerAt(*page_.song(), *bar, kind);
    page_.applyOutcome(outcome);
    // The outcome is applied either way, but only one that reports a placed marker ends the tool.
    // Otherwise it stays active for another press.
    if (const MarkerPlaced* placed = outcome.effect<MarkerPlaced>()) {
        page_.marks().state().lastPlacedMarker = MarkerRef{placed->bar, placed->kind};
        if (kind == MarkerKind::wdhStart || kind == MarkerKind::wdhEnd) marker->setLastRepeatKind(kind);
        marker->suppressBackgroundUnfocusOnce();
        marker->deactivate();
    }
}

void PageTools::renumberBars(const BarIndexMap& map) {
    // The stored numbers would name other bars after an insert or delete in the middle of a drag:
    // with two bars inserted before bar 5, the drag has to go on from 7.
    state_.voltaToolStartBar = renumberedBar(state_.voltaToolStartBar, map);
    state_.voltaToolEndBar = renumberedBar(state_.voltaToolEndBar, map);
    state_.refusedVolta.reset(); // the pairs were replaced; the refused one names none of them
}

} // namespace cv

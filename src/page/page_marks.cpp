/*
 * Places the glyphs for segno, coda and Fine during a build and turns the taps, drags, hovers and
 * menu choices on them, and on section labels, into song edits and selection changes. Edits run as
 * an EditOutcome through the page, or in a drag as a new song object per step, while hover, drag
 * and editing state live in state_. Selecting goes through applySelection, which runs a selection
 * rule and then carries out the side effects it reports. When a drag carries a mark to another
 * bar, the new song is set first and the bar indexes in the selection and state_ follow it.
 */
#include "page/page_marks.h"

#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "model/bar_rules.h"
#include "model/song_geometry.h"
#include "page/menu_leadings.h"
#include "page/page_context.h"
#include "page/page_keys.h"
#include "page/page_type_ahead.h"
#include "sheet/edit/marks_ops.h"
#include "sheet/engrave/marker_layout.h"
#include "sheet/interaction/selection_rules.h"
#include "theme/cv_surface.h"
#include "widgets/cv_icons.h"
#include "widgets/popups.h"

#include <QGraphicsScene>
#include <QGraphicsView>

namespace cv {

namespace {

// Empty when the bar stores no offset of its own for the kind; place() then takes 0, 0. A kind
// that is neither segno nor coda falls to the Fine offset.
std::optional<Offset> storedOffset(const Bar& b, MarkerKind kind) {
    switch (kind) {
    case MarkerKind::segno:
        return b.segnoOffset;
    case MarkerKind::coda:
        return b.codaOffset;
    default:
        return b.fineOffset;
    }
}

// std::clamp is undefined when lo is greater than hi, which a very low line can cause, so then v
// passes unchanged. With 5 and the range 0 to 3 the result is 3; with the range 4 to 2 it stays 5.
double clampOrKeep(double v, double lo, double hi) {
    return lo <= hi ? std::clamp(v, lo, hi) : v;
}

} // namespace

std::vector<CvMenuEntry<QString>> markerMenuEntries(const CvStrings& s, MarkerKind kind) {
    // The value is matched as text in showMarkerContextMenu, so both have to change together. The
    // kind picks only the label.
    return {{.value = QStringLiteral("delete"),
             .label = s.deleteMarker(kind),
             .leading = iconLeading(CvIcon::deleteOutline)}};
}

std::vector<CvMenuEntry<QString>> sectionLabelMenuEntries(const CvStrings& s, SectionLabelSize current) {
    // Ticks the current size by adding to its label: with medium current, only the medium entry
    // gets the check mark.
    const auto sizeLabel = [current](const QString& label, SectionLabelSize size) {
        return size == current ? label + QStringLiteral("  \u2713") : label;
    };
    // showSectionContextMenu compares these values one by one; a value without a branch there
    // would only close the menu and give the focus back to the sheet.
    return {
        {.value = QStringLiteral("size-small"),
         .label = sizeLabel(s.freeTextSizeSmall(), SectionLabelSize::small),
         .leading = letterLeading(10)},
        {.value = QStringLiteral("size-medium"),
         .label = sizeLabel(s.freeTextSizeMedium(), SectionLabelSize::medium),
         .leading = letterLeading(13)},
        {.value = QStringLiteral("size-large"),
         .label = sizeLabel(s.freeTextSizeLarge(), SectionLabelSize::large),
         .leading = letterLeading(16)},
        CvMenuEntry<QString>::divider(),
        {.value = QStringLiteral("edit"),
         .label = s.editSectionLabel(),
         .leading = iconLeading(CvIcon::editOutline)},
        {.value = QStringLiteral("delete"),
         .label = s.deleteSectionLabel(),
         .leading = iconLeading(CvIcon::deleteOutline)},
    };
}

PageMarks::PageMarks(PageContext& page) : page_(page) {}

PageMarks::~PageMarks() = default;

TimerSource& PageMarks::timers() {
    // The page's own services come first; the fallback is made once and kept. It is declared
    // before glyphs_, so the glyph layer that holds a reference to it is destroyed before it.
    if (page_.services().timers) return *page_.services().timers;
    if (!ownTimers_) ownTimers_ = std::make_unique<QtTimerSource>();
    return *ownTimers_;
}

// The layer is made at first use, and the page must have a scene by then. Handlers that only touch
// existing glyphs test glyphs_ directly, so a hover does not create it.
MarkerGlyphLayer& PageMarks::glyphs() {
    if (!glyphs_)
        glyphs_ = std::make_unique<MarkerGlyphLayer>(*page_.scene(), timers(), HostRef<MarkerHost>(this));
    return *glyphs_;
}

// Placing ---------------------------------------------------------------------------------------

void PageMarks::place(const PageGeometry& g, bool print) {
    // Works on the geometry's song, while the bar indexes come from the page's current song;
    // validBar below skips an index that this song does not have.
    const Song& s = g.song();
    const std::optional<MarkerRef> selected = page_.document().selection().marker;
    QList<MarkerGlyphSpec> specs;
    QHash<QPair<int, int>, MarkerAnchor> anchors;
    const double left = g.sheetLeftPad();
    for (const int bar : markedBars()) {
        if (!validBar(s, bar)) continue;
        const Bar& b = *s.bars[bar];
        const int line = lineOfBar(s, bar);
        const int col = colOfBar(s, bar);
        // A line that is not laid out yet still gets its glyphs: they stand on the geometry's
        // substitute bar edges, without the header width in front.
        const auto it = page_.lineLayouts().constFind(line);
        const bool laidOut = it != page_.lineLayouts().cend();
        const QList<double> lefts = laidOut ? it->barLefts : g.ersatzBarLefts(line);
        const double leadIn = laidOut ? it->outerHeaderW : 0;
        const double top = g.lineTopY(line);
        // In print the 10 added here cancels the 10 taken off in y below, so an unmoved glyph
        // stands exactly at markerPrintTop under the line's top. On screen the lift is 0 and it
        // stands 10 above the top.
        const double lift = print ? markerPrintTop(g.lineHasEffectiveModeB(line)) + 10 : 0;
        const double strip = print ? 0 : 17;
        for (const MarkerKind kind : {MarkerKind::segno, MarkerKind::coda, MarkerKind::fine}) {
            const bool has = kind == MarkerKind::segno  ? b.segnoMarker
                             : kind == MarkerKind::coda ? b.codaMarker
                                                        : b.fineMarker;
            if (!has) continue;
            // The segno flag goes in for all three kinds, as a segno in the same bar can bear on
            // where another marker starts. Without a base position the marker gets no glyph.
            const std::optional<double> base = markerBaseLeftFor(kind, lefts, col, b.segnoMarker, print);
            if (!base) continue;
            const Offset o = storedOffset(b, kind).value_or(Offset{});
            // The stored offset is added before clamping, so a dragged glyph stays within the
            // line's bar edges whatever the offset says. Without any edges the right limit is 0.
            const double x =
                left + leadIn + clampMarkerLeft(*base + o.dx, lefts.isEmpty() ? 0 : lefts.last());
            // The lower limit of -top keeps y at 0 or more on the sheet. The upper one, on screen
            // with an above row of 20 and bars 60 high, is 20 + 17 + 60 - 14 = 83 below the line's
            // top.
            const double y =
                top + clampOrKeep(lift + o.dy - 10, -top,
                                  g.lineAboveRowHeight(line) + strip + g.lineBarHeight(line) - 14);
            const MarkerRef ref{bar, kind};
            // The selection box is a mark of the screen: a printed page never shows it.
            specs << MarkerGlyphSpec{ref, {x, y}, selected == ref && !print, print, g.lineMarkerHeight(line)};
            // Anchors are for the screen only. The bar needs a further edge after its own left
            // one: with four edges, columns 0 to 2 get an anchor and column 3 does not.
            if (print || col + 1 >= lefts.size()) continue;
            const QPointF zu(left + leadIn + lefts[col], g.lineBarRowTop(line));
            // The anchor starts 33 below the glyph's top for segno and coda. A Fine starts 20
            // below when its line has a marker or section label, else at its top.
            double down = 33;
            if (kind == MarkerKind::fine)
                down = g.lineHasMarker(line) || g.lineHasSectionLabel(line) ? 20 : 0;
            anchors.insert({bar, int(kind)}, MarkerAnchor{QPointF(x, y + down), zu});
        }
    }
    // The full list is handed over at each build, an empty one included. Selection and hover go
    // along again, because the anchors are new.
    glyphs().setGlyphs(specs);
    glyphs().anchors().setAnchors(anchors, selected);
    glyphs().anchors().setHovered(state_.hoveredMarker);
}

const QList<int>& PageMarks::markedBars() {
    return markedBars_.of(page_.song());
}

HostRef<MarkerHost> PageMarks::jumpHost() {
    // The jump host is no QObject itself, so the PageMarks that owns it is passed with it.
    return HostRef<MarkerHost>(&jumpHost_, this);
}

SectionLabelInputs PageMarks::sectionLabelInputs() {
    // A snapshot: selection, editing and hover are copied now, so a later change reaches the
    // labels only when this is asked again. That is why setEditingSection and sectionHover ask for
    // a build. The timers and frames are passed as pointers and must outlive the labels using
    // them.
    SectionLabelInputs in;
    in.selected = page_.document().selection().section;
    in.editing = state_.editingSection;
    in.hovered = state_.hoveredSection;
    in.timers = &timers();
    in.frames = &page_.services().frames;
    in.host = HostRef<SectionLabelHost>(this);
    return in;
}

void PageMarks::sectionTap(int bar) {
    selectSection(bar);
}

void PageMarks::sectionEditorFocused(int bar) {
    // Answers the await() of setEditingSection and has to name the same bar and kind.
    page_.keys().typeAhead().opened({.bar = bar, .kind = AwaitedField::Kind::sectionLabel});
}

// Selection -------------------------------------------------------------------------------------

void PageMarks::applySelection(std::function<SelectionEffects(Selection&, bool)> rule) {
    const PageSheetInputs& in = page_.inputs();
    // Read before the rule runs, since the rule decides from the mode as it was before the
    // selection changed.
    const bool noteEdit = in.noteEditMode && in.noteEditMode->active();
    SelectionEffects effects;
    EditOutcome o;
    // The rule runs inside applyOutcome, where the selection can be changed, and leaves its
    // effects in the local variable. The reference is good only because the outcome is applied
    // before this method returns.
    o.selection = [&effects, rule, noteEdit](Selection& s, const Song&) { effects = rule(s, noteEdit); };
    page_.applyOutcome(o);
    // The effects are carried out once the new selection stands; ending note editing and focusing
    // the sheet come after it.
    if (effects.dropLastPlacedMarker) state_.lastPlacedMarker.reset();
    if (effects.endNoteEditMode && in.noteEditMode) in.noteEditMode->cancel();
    if (effects.focusSheet) page_.focusSheet();
}

void PageMarks::selectMarker(std::optional<MarkerRef> marker) {
    // An empty marker clears the marker selection, by the same rule as a tap.
    applySelection([marker](Selection& s, bool noteEdit) { return setSelectedMarker(s, marker, noteEdit); });
}

void PageMarks::selectSection(std::optional<int> bar) {
    applySelection([bar](Selection& s, bool noteEdit) { return setSelectedSection(s, bar, noteEdit); });
}

// Markers ---------------------------------------------------------------------------------------

void PageMarks::markerTap(int bar, MarkerKind kind) {
    selectMarker(MarkerRef{bar, kind});
}

void PageMarks::markerHoverChanged(int bar, MarkerKind kind, bool hovered) {
    setHoveredMarker(bar, kind, hovered);
}

void PageMarks::setHoveredMarker(int bar, MarkerKind kind, bool hovering) {
    std::optional<MarkerRef>& hovered = state_.hoveredMarker;
    const MarkerRef ref{bar, kind};
    // A leave counts only for the marker that is hovered now. If the pointer enters the coda
    // before the segno reports its leave, that late leave does not wipe the coda's hover.
    if (hovering) {
        hovered = ref;
    } else if (hovered == ref) {
        hovered.reset();
    }
    // Only the anchor repaints; the page is not built again.
    if (glyphs_) glyphs_->anchors().setHovered(hovered);
}

void PageMarks::markerDragStart(int bar, MarkerKind kind) {
    // Pushed before anything changes, and markerDragUpdate pushes none itself, so one undo takes
    // back the whole drag.
    page_.document().pushUndo();
    state_.markerDragging = true;
    selectMarker(MarkerRef{bar, kind});
}

void PageMarks::markerDragEnd(int, MarkerKind) {
    // Nothing is left to commit: each drag step has already set its song.
    state_.markerDragging = false;
}

MarkLine PageMarks::markLineOf(int bar) const {
    // The bar must be valid; markerDragUpdate checks it first.
    const Song& s = *page_.song();
    const PageGeometry g = page_.geometry();
    const int line = lineOfBar(s, bar);
    MarkLine m;
    m.firstBar = g.lineFirstBar(line);
    // The last line can be short: with 14 bars, a first bar of 12 and 4 bars to a line, the count
    // is 2.
    m.barCount = std::min(g.lineBarCount(line), int(s.bars.size()) - m.firstBar);
    // Without a layout the lefts stay empty; unlike place(), no substitute edges are used here.
    if (const auto it = page_.lineLayouts().constFind(line); it != page_.lineLayouts().cend())
        m.lefts = it->barLefts;
    m.topY = g.lineTopY(line);
    m.aboveRow = g.lineAboveRowHeight(line);
    return m;
}

void PageMarks::markerDragUpdate(int bar, MarkerKind kind, QPointF delta) {
    // Holding the pointer keeps this song alive while setSong puts another in its place.
    const SongPtr song = page_.song();
    if (!validBar(*song, bar)) return;
    const MarkerDragStep step =
        markerDragStep(*song, bar, kind, delta, markLineOf(bar), page_.geometry().barHeight());
    // No song means this step changes nothing.
    if (!step.song) return;
    if (step.movedTo) {
        // The dragged glyph itself moves on to the other bar: it keeps its drag.
        if (glyphs_) glyphs_->retarget(MarkerRef{bar, kind}, *step.movedTo);
        const MarkerRef from{bar, kind};
        const MarkerRef to = *step.movedTo;
        EditOutcome o;
        // Changes the selection only if it still names the old bar, so a selection made elsewhere
        // is left alone. It runs after setSong, when the marker really is in the new bar.
        o.selection = [from, to](Selection& s, const Song&) {
            if (s.marker == from) s.marker = to;
        };
        page_.setSong(step.song);
        page_.applyOutcome(o);
        MarksState& st = state_;
        // These two references live outside the document's selection and would otherwise go on
        // naming the bar the marker has left.
        if (st.lastPlacedMarker == from) st.lastPlacedMarker = to;
        if (st.hoveredMarker == from) st.hoveredMarker = to;
        return;
    }
    page_.setSong(step.song);
}

QWidget* PageMarks::menuContext() const {
    if (QWidget* w = page_.inputs().focusWidget) return w;
    const QList<QGraphicsView*> views = page_.scene()->views();
    return views.isEmpty() ? nullptr : views.first();
}

void PageMarks::showMarkerContextMenu(int bar, MarkerKind kind, QPoint windowPos) {
    if (!validBar(*page_.song(), bar)) return;
    // Selected before the context is looked up, so the marker is selected even when no menu can be
    // shown.
    selectMarker(MarkerRef{bar, kind});
    QWidget* context = menuContext();
    if (!context) return;
    const auto entries = markerMenuEntries(CvStrings::of(page_.services().settings), kind);
    QPointer<PageMarks> self(this);
    CvPopupMenu::show<QString>(context, entries, windowPos, CvSurface::sheet(),
                               {.passthroughOutsideTaps = true})
        .then(this, [self, bar, kind](const std::optional<QString>& chosen) {
            // The answer comes later, when the page may be gone. A menu closed without a choice
            // matches no entry and only gives the focus back.
            if (!self) return;
            if (chosen == QStringLiteral("delete")) {
                // The song is read again here, as it may have been replaced while the menu was
                // open.
                self->page_.applyOutcome(removeMarker(*self->page_.song(), bar, kind));
                self->selectMarker(std::nullopt);
            }
            self->page_.focusSheet();
        });
}

// Section labels --------------------------------------------------------------------------------

void PageMarks::setEditingSection(std::optional<int> bar) {
    // Setting the same value again must neither await the typed keys twice nor cause a build.
    if (state_.editingSection == bar) return;
    state_.editingSection = bar;
    // The label's field has the keyboard a frame after the build; what is typed at once is its.
    if (bar) page_.keys().typeAhead().await({.bar = *bar, .kind = AwaitedField::Kind::sectionLabel});
    page_.markNeedsBuild();
}

void PageMarks::sectionSubmit(int bar, const QString& text) {
    if (!validBar(*page_.song(), bar)) return;
    // The text goes into the song before editing ends, so the build that setEditingSection asks
    // for finds the new label.
    page_.applyOutcome(submitSectionLabel(*page_.song(), bar, text));
    setEditingSection(std::nullopt);
    page_.focusSheet();
}

void PageMarks::sectionCancel(int) {
    setEditingSection(std::nullopt);
    page_.focusSheet();
}

void PageMarks::sectionHover(int bar, bool hovering) {
    // As with markers, a leave from a label that is no longer hovered is ignored. A repeated enter
    // returns early too, as each real change costs a build.
    std::optional<int>& hovered = state_.hoveredSection;
    if (hovering) {
        if (hovered == bar) return;
        hovered = bar;
    } else {
        if (hovered != bar) return;
        hovered.reset();
    }
    page_.markNeedsBuild();
}

void PageMarks::sectionDragStart(int bar) {
    // One undo entry for the whole drag: a moved label is a change the tab must not lose.
    if (validBar(*page_.song(), bar)) page_.document().pushUndo();
    selectSection(bar);
}

void PageMarks::sectionDrag(int bar, QPointF delta, const QList<double>& edges) {
    const SongPtr song = page_.song();
    if (!validBar(*song, bar)) return;
    const Bar& b = *song->bars[bar];
    // The label can be gone while its drag still runs, and its text is needed below to measure the
    // width.
    if (!b.sectionLabel) return;
    const PageGeometry g = page_.geometry();
    const int line = lineOfBar(*song, bar);
    const int first = g.lineFirstBar(line);
    const double above = g.lineAboveRowHeight(line);
    const bool print = page_.isPrint();
    // Only a segno or coda in the bar counts for the default place; a Fine does not.
    const Offset defaultOffset = sectionLabelDefaultOffset(bar == first, b.segnoMarker || b.codaMarker, print,
                                                           above, g.linePrintNameRoom(line));
    // Taken relative to the line's top: a bar row at 340 in a line starting at 300 gives 40, and
    // the drag step receives 23.
    const double rowTop = g.lineBarRowTop(line) - g.lineTopY(line);
    const SectionDragStep step =
        sectionDragStep(*song, bar, delta, edges, first, g.lineBarCount(line), rowTop - 17, g.barHeight(),
                        measureSectionLabelWidth(*b.sectionLabel, b.sectionLabelSize), defaultOffset);
    if (!step.song) return;
    page_.setSong(step.song);
    if (step.movedTo) {
        const int to = *step.movedTo;
        EditOutcome o;
        // Set without a test, unlike in the marker drag: the dragged label becomes the selected
        // one. The hover below moves on only if it was on this label.
        o.selection = [to](Selection& s, const Song&) { s.section = to; };
        page_.applyOutcome(o);
        MarksState& st = state_;
        if (st.hoveredSection == bar) st.hoveredSection = to;
    }
}

void PageMarks::showSectionContextMenu(int bar, QWidget* context, QPoint windowPos) {
    // Held because the label's size is read from it after selectSection has run.
    const SongPtr song = page_.song();
    if (!validBar(*song, bar)) return;
    selectSection(bar);
    if (!context) context = menuContext();
    if (!context) return;
    const auto entries =
        sectionLabelMenuEntries(CvStrings::of(page_.services().settings), song->bars[bar]->sectionLabelSize);
    QPointer<PageMarks> self(this);
    CvPopupMenu::show<QString>(context, entries, windowPos, CvSurface::sheet(),
                               {.passthroughOutsideTaps = true})
        .then(this, [self, bar](const std::optional<QString>& chosen) {
            if (!self) return;
            PageContext& page = self->page_;
            if (chosen == QStringLiteral("size-small")) {
                page.applyOutcome(setSectionLabelSize(*page.song(), bar, SectionLabelSize::small));
            } else if (chosen == QStringLiteral("size-medium")) {
                page.applyOutcome(setSectionLabelSize(*page.song(), bar, SectionLabelSize::medium));
            } else if (chosen == QStringLiteral("size-large")) {
                page.applyOutcome(setSectionLabelSize(*page.song(), bar, SectionLabelSize::large));
            } else if (chosen == QStringLiteral("edit")) {
                // The sheet is still focused below, but the label's field takes the keyboard
                // later, a frame after the build.
                self->setEditingSection(bar);
            } else if (chosen == QStringLiteral("delete")) {
                const EditOutcome o = handleSectionDelete(*page.song(), bar);
                page.applyOutcome(o);
                // Only when the deletion reports that editing ended are hover and editing dropped,
                // and only if they name this bar.
                if (o.effect<SectionEditingCleared>()) {
                    MarksState& st = self->state_;
                    if (st.hoveredSection == bar) st.hoveredSection.reset();
                    if (st.editingSection == bar) st.editingSection.reset();
                }
                self->selectSection(std::nullopt);
            }
            page.focusSheet();
        });
}

void PageMarks::renumberBars(const BarIndexMap& map) {
    // Each bar index kept in state_ must be mapped here, or it would point at another bar after an
    // insertion or deletion. The document's selection is not handled here.
    state_.lastPlacedMarker = renumberedRef(state_.lastPlacedMarker, map);
    state_.hoveredMarker = renumberedRef(state_.hoveredMarker, map);
    state_.editingSection = renumberedBar(state_.editingSection, map);
    state_.hoveredSection = renumberedBar(state_.hoveredSection, map);
}

} // namespace cv

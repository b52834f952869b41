/*
 * Turns a right click on the sheet into the matching popup and the chosen entry into a change of
 * the song. The click is measured against the page geometry, classed by sheetRightClickTarget, and
 * sent on to the bar, barline, volta or end-insert popup. The bar, barline and volta paths settle
 * the selection before their menu opens. Results arrive later in a continuation, which hands an
 * outcome to the page context or opens a follow-up stepper. State that must survive until then is
 * captured by value or held in a shared pointer.
 */
#include "page/page_sheet_menus.h"

#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tool_mode_controllers.h"
#include "i18n/cv_strings.h"
#include "model/volta.h"
#include "page/page_context.h"
#include "page/page_dialogs.h"
#include "page/page_geometry.h"
#include "page/page_selection.h"
#include "page/sheet_menu_views.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/marks_ops.h"
#include "sheet/edit/structure_ops.h"
#include "sheet/edit/volta_ops.h"
#include "sheet/interaction/selection_rules.h"
#include "sheet/interaction/sheet_menus.h"
#include "theme/cv_surface.h"
#include "widgets/cv_icons.h"
#include "widgets/popups.h"
#include "widgets/smufl_glyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <memory>

namespace cv {

namespace {

// Row height and indent are set for the bar menu alone; the barline and volta menus keep the
// defaults of the popup options.
constexpr double kBarMenuRowHeight = 25;
constexpr double kBarMenuIndent = 5;

// A default-constructed QColor is invalid, so a caller that gives no colour gets an opaque
// near-black.
QColor menuGlyphColor(const QColor& given) {
    return given.isValid() ? given : QColor::fromRgba(0xFF1A1A1A);
}

// The turn is in degrees, clockwise as QPainter counts it. The callback captures icon and angle by
// value because it runs when the menu paints, long after this function has returned.
CvMenuLeading menuIconLeading(CvIcon icon, double turn = 0) {
    return CvMenuLeading{
        QSizeF(16, 16), [icon, turn](QPainter& p, const QRectF& box, const QColor& c) {
            if (turn == 0) {
                paintCvIcon(p, icon, box, menuGlyphColor(c));
                return;
            }
            p.save();
            // Rotation works about the painter's origin, so the origin moves to the box centre
            // first and the icon is drawn in a box centred on zero: a 16 by 16 box becomes (-8,
            // -8, 16, 16). The save and restore pair keeps the transform from leaking into
            // whatever is painted next.
            p.translate(box.center());
            p.rotate(turn);
            paintCvIcon(p, icon, QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()),
                        menuGlyphColor(c));
            p.restore();
        }};
}

QString musicFontOf(NoteStyle style) {
    switch (style) {
    case NoteStyle::petaluma:
        return QStringLiteral("Petaluma");
    case NoteStyle::sebastian:
        return QStringLiteral("Sebastian");
    // The ovals style has no font of its own here and shares Bravura, which is also the fallback
    // for a value outside the enum.
    case NoteStyle::ovals:
    case NoteStyle::bravura:
        break;
    }
    return QStringLiteral("Bravura");
}

// The one-bar repeat sign in the music font of the note style, struck through when it is removed.
CvMenuLeading barRepeatLeading(NoteStyle style, bool removal) {
    return CvMenuLeading{
        QSizeF(18, 16),
        [family = musicFontOf(style), removal](QPainter& p, const QRectF& box, const QColor& c) {
            const QColor colour = menuGlyphColor(c);
            QFont f(family);
            // The size is in pixels to match the box height of 16; a point size would vary with
            // the screen resolution.
            f.setPixelSize(16);
            p.save();
            p.setFont(f);
            p.setPen(colour);
            // The code point lies in the Unicode private use area, so it shows the repeat sign
            // only in a font with the SMuFL layout, such as those musicFontOf names.
            p.drawText(box, Qt::AlignCenter, QString(QChar(0xE500)));
            if (removal) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(colour, 1.4));
                // The stroke runs one pixel inside the corners: in an 18 by 16 box at the origin
                // it goes from (1, 15) to (17, 1).
                p.drawLine(box.bottomLeft() + QPointF(1, -1), box.topRight() + QPointF(-1, 1));
            }
            p.restore();
        }};
}

// The note style matters only for the two bar-repeat glyphs, which are drawn from a music font;
// the others are plain icons. The switch has no default, so a compiler can warn when a new enum
// value lacks a case.
CvMenuLeading barGlyph(BarMenuGlyph g, NoteStyle style) {
    switch (g) {
    case BarMenuGlyph::none:
        return {};
    case BarMenuGlyph::arrowLeft:
        return menuIconLeading(CvIcon::arrowBack);
    case BarMenuGlyph::arrowRight:
        return menuIconLeading(CvIcon::arrowForward);
    case BarMenuGlyph::eyeOpen:
        return menuIconLeading(CvIcon::visibility);
    case BarMenuGlyph::eyeCrossed:
        return menuIconLeading(CvIcon::visibilityOff);
    case BarMenuGlyph::arrowsApart:
        // The quarter turn lays the icon's vertical arrows along the horizontal, the direction in
        // which bars are spread or joined.
        return menuIconLeading(CvIcon::unfoldMore, 90);
    case BarMenuGlyph::arrowsTogether:
        return menuIconLeading(CvIcon::unfoldLess, 90);
    case BarMenuGlyph::barRepeat:
        return barRepeatLeading(style, false);
    case BarMenuGlyph::barRepeatRemove:
        return barRepeatLeading(style, true);
    case BarMenuGlyph::timer:
        return menuIconLeading(CvIcon::timer);
    case BarMenuGlyph::timerOff:
        return menuIconLeading(CvIcon::timerOff);
    case BarMenuGlyph::copy:
        return menuIconLeading(CvIcon::copy);
    case BarMenuGlyph::bin:
        return menuIconLeading(CvIcon::deleteOutline);
    case BarMenuGlyph::paste:
        return menuIconLeading(CvIcon::paste);
    case BarMenuGlyph::backspace:
        return menuIconLeading(CvIcon::backspace);
    case BarMenuGlyph::alignTop:
        return menuIconLeading(CvIcon::verticalAlignTop);
    case BarMenuGlyph::alignBottom:
        return menuIconLeading(CvIcon::verticalAlignBottom);
    }
    return {};
}

// The row's count goes only into the labels that mention a number of bars; for the other texts it
// is ignored.
QString barMenuLabel(const BarMenuRow& row, const CvStrings& s) {
    switch (row.text) {
    case BarMenuText::insertBefore:
        return s.barOpInsertBeforeAction();
    case BarMenuText::insertAfter:
        return s.barOpInsertAfterAction();
    case BarMenuText::show:
        return s.barOpShowAction(row.count);
    case BarMenuText::hide:
        return s.barOpHideAction(row.count);
    case BarMenuText::multiRestDissolve:
        return s.barOpMultiRestDissolveAction();
    case BarMenuText::multiRestCombine:
        return s.barOpMultiRestAction(row.count);
    case BarMenuText::repeatPrevRemove:
        return s.barOpRepeatPrevRemoveAction();
    case BarMenuText::repeatPrev:
        return s.barOpRepeatPrevAction();
    case BarMenuText::timeSig:
        return s.barOpTimeSigAction();
    case BarMenuText::timeSigRemove:
        return s.barOpTimeSigRemoveAction();
    case BarMenuText::copy:
        return s.barOpCopyAction(row.count);
    case BarMenuText::delete_:
        return s.barOpDeleteAction(row.count);
    case BarMenuText::pasteOverwrite:
        return s.barOpPasteOverwriteAction(row.count);
    case BarMenuText::clearNotes:
        return s.barOpClearNotesAction();
    case BarMenuText::sectionLine:
        return s.barOpSectionLine();
    case BarMenuText::insertLineBefore:
        return s.barOpInsertLineBeforeAction();
    case BarMenuText::insertLineAfter:
        return s.barOpInsertLineAfterAction();
    }
    return {};
}

} // namespace

// Maps rows to entries one to one and in order. Only entry rows carry a request, which is the
// value the popup returns when they are chosen; dividers and headers have none.
std::vector<CvMenuEntry<BarOpRequest>> barMenuEntries(const QList<BarMenuRow>& rows, const CvStrings& strings,
                                                      NoteStyle style) {
    std::vector<CvMenuEntry<BarOpRequest>> entries;
    for (const BarMenuRow& row : rows) {
        switch (row.kind) {
        case BarMenuRow::Kind::divider:
            entries.push_back(CvMenuEntry<BarOpRequest>::divider());
            break;
        case BarMenuRow::Kind::header:
            entries.push_back(CvMenuEntry<BarOpRequest>::sectionHeader(barMenuLabel(row, strings)));
            break;
        case BarMenuRow::Kind::entry:
            entries.push_back(CvMenuEntry<BarOpRequest>{
                .value = row.request,
                .label = barMenuLabel(row, strings),
                .shortcut = row.shortcutW ? std::optional(QStringLiteral("W")) : std::nullopt,
                .leading = barGlyph(row.glyph, style),
                .enabled = row.enabled});
            break;
        }
    }
    return entries;
}

// The page context is the QObject parent, so Qt deletes this object along with it.
PageSheetMenus::PageSheetMenus(PageContext& page, PageDialogs& dialogs, PageSelection& selection)
    : QObject(&page), page_(page), selection_(selection), dialogs_(dialogs) {}

// A page without a note edit controller counts as not being in note edit mode.
bool PageSheetMenus::noteEditMode() const {
    const NoteEditModeController* m = page_.inputs().noteEditMode;
    return m && m->active();
}

// The result can be null, so each method that opens a popup tests it before going on.
QWidget* PageSheetMenus::context() const {
    return page_.inputs().focusWidget.data();
}

// Maps to the top-level window of the widget, not to the widget itself. The context must not be
// null.
QPointF PageSheetMenus::anchorFor(QWidget* context, QPoint global) const {
    return QPointF(context->window()->mapFromGlobal(global));
}

void PageSheetMenus::onSheetRightClick(QPointF p, QPoint global) {
    const PageGeometry g = page_.geometry();
    SheetRightClickHit hit;
    hit.noteEditMode = noteEditMode();
    const VoltaModeController* volta = page_.inputs().voltaMode;
    hit.voltaToolActive = volta && volta->state() != VoltaModeState::idle;
    // Two lookups are kept apart: the one with the extra 17 serves only the bracket strip test,
    // the plain one serves the edge tests. Both results are tested for presence, not value, so a
    // hit on bar 0 still counts.
    hit.barWithStrip = g.barIdxAt(p, 17);
    if (hit.barWithStrip) hit.inBracketStrip = g.isInBracketYZone(*hit.barWithStrip, p);
    hit.bar = g.barIdxAt(p);
    if (hit.bar) {
        hit.onRightEdge = g.isOnRightEdge(*hit.bar, p);
        hit.onLeftEdge = g.isOnLeftEdge(*hit.bar, p);
    }
    const SheetRightClickTarget t = sheetRightClickTarget(*page_.song(), hit);
    using Kind = SheetRightClickTarget::Kind;
    switch (t.kind) {
    case Kind::leaveStepCursor:
        if (leaveStepCursor) leaveStepCursor();
        return;
    case Kind::nothing:
        return;
    case Kind::voltaMenu:
        showVoltaMenu(t.volta, global);
        return;
    case Kind::endInsertPanel:
        showEndInsertPanel(global);
        return;
    case Kind::barlineMenu:
        showBarlineMenu(t.bar, t.barline, global);
        return;
    case Kind::barMenu: {
        Selection& sel = page_.document().selection();
        // A click inside the marked bars keeps them, so the menu acts on the whole group. With
        // bars 3, 4 and 5 marked, a click on 4 leaves all three, while a click on 7 marks only 7.
        if (!sel.bars.contains(t.bar)) {
            // Through the bar-selection path: the chords, the note and the single items go.
            SelectionEffects e = clearForBarMarking(sel, noteEditMode());
            sel.repeatBars.clear();
            sel.bars = {t.bar};
            // The bar set is written directly here, so the effects are flagged by hand; apply must
            // hear of the change even if clearing found nothing to clear.
            e.changed = true;
            e.publishChords = true;
            selection_.apply(e);
        }
        // Opened only after the selection is settled, because the menu reads the document's
        // selection to work out its rows and count.
        showBarMenu(t.bar, global);
        return;
    }
    }
}

void PageSheetMenus::showBarMenu(int bar, QPoint global) {
    QWidget* ctx = context();
    if (!ctx) return;
    const AppSettings& settings = page_.settingsNow();
    const CvStrings strings(settings.language);
    const NotenAblage* clipboard = page_.inputs().clipboard;
    // A missing clipboard is reported as zero bars, the same as an empty one.
    const BarMenuContext mc = barMenuContext(*page_.song(), page_.document().selection(), bar,
                                             clipboard ? static_cast<int>(clipboard->takte().size()) : 0);
    // The header writes this number while the popup is open and the continuation reads it after
    // the popup closes, both after this method has returned, hence the shared pointer. If it
    // starts at 2 and the user steps it to 5, an insert adds 5 bars.
    auto count = std::make_shared<int>(mc.count);
    CvPopupOptions<BarOpRequest> options;
    options.passthroughOutsideTaps = true;
    options.itemHeight = kBarMenuRowHeight;
    options.itemIndent = kBarMenuIndent;
    options.headerBuilder = [strings, count, initial = mc.count](auto, auto) {
        return makeBarRmkCountHeader(strings, initial, [count](int n) { *count = n; });
    };
    // The popup can outlive this object, so the continuation checks the guarded pointer before
    // touching any member.
    QPointer<PageSheetMenus> self(this);
    CvPopupMenu::show<BarOpRequest>(ctx, barMenuEntries(barMenuRows(mc), strings, settings.noteStyle),
                                    anchorFor(ctx, global), CvSurface::sheet(), std::move(options))
        .then(this, [self, count](const std::optional<BarOpRequest>& chosen) {
            if (!self) return;
            // A dismissed menu yields an empty optional: nothing is applied, but the focus is
            // still taken back.
            if (chosen) self->applyBarChoice(*chosen, *count);
            self->reclaimFocus();
        });
}

// The count from the header is used by the two insert operations only; the others take their bars
// from the selection and the request.
void PageSheetMenus::applyBarChoice(const BarOpRequest& request, int count) {
    const Song& song = *page_.song();
    const Selection& sel = page_.document().selection();
    // The list must not be empty, since first and last are called on it below. For targets 3, 4, 5
    // insert-before passes index 2 and insert-after passes 5; for a first target of 0,
    // insert-before passes -1.
    const QList<int> targets = barMenuTargets(sel, request.clickedBar);
    switch (request.op) {
    case BarOp::insertBefore:
        page_.applyOutcome(insertBarsAt(song, targets.first() - 1, count));
        return;
    case BarOp::insertAfter:
        page_.applyOutcome(insertBarsAt(song, targets.last(), count));
        return;
    default:
        break;
    }
    const NotenAblage* clipboard = page_.inputs().clipboard;
    page_.applyOutcome(handleBarOp(song, sel, request, clipboard ? clipboard->takte() : QList<BarPtr>()));
}

// Works in two deferred steps: whichever widget holds the focus gives it up first, and the sheet
// asks for it in a second callback. The guarded pointer is checked in each, because this object
// may be gone by the time either runs.
void PageSheetMenus::reclaimFocus() {
    QPointer<PageSheetMenus> self(this);
    page_.frames().afterFrame(this, [self] {
        if (!self) return;
        if (QWidget* holder = QApplication::focusWidget()) holder->clearFocus();
        self->page_.frames().afterFrame(self, [self] {
            if (self) self->page_.focusSheet();
        });
    });
}

void PageSheetMenus::focusIfMounted() {
    page_.focusSheet();
}

void PageSheetMenus::showBarlineMenu(int bar, Barline barline, QPoint global) {
    QWidget* ctx = context();
    // The index is checked here because it is used directly on the bar list for the repeat count
    // label.
    if (!ctx || bar < 0 || bar >= page_.song()->bars.size()) return;
    const bool noteEdit = noteEditMode();
    Selection& sel = page_.document().selection();
    // The volta selection is cleared before the barline is set, and the effects of both steps are
    // merged so that they are applied once.
    SelectionEffects e = setSelectedVolta(sel, nullptr, noteEdit);
    e |= setSelectedBarline(sel, bar, noteEdit);
    selection_.apply(e);
    const CvStrings strings(page_.settingsNow().language);
    std::vector<CvMenuEntry<MarkMenuChoice>> entries;
    entries.push_back({.value = MarkMenuChoice::deleteIt,
                       .label = strings.deleteBarline(barline),
                       .leading = menuIconLeading(CvIcon::deleteOutline)});
    // The repeat count entry appears only for barline kinds that have one, so the menu holds one
    // or two entries.
    if (barlineMenuHasRepeatCount(barline))
        entries.push_back({.value = MarkMenuChoice::repeatCount,
                           .label = strings.repeatCountLabel(page_.song()->bars[bar]->repeatCount),
                           .leading = menuIconLeading(CvIcon::repeat)});
    CvPopupOptions<MarkMenuChoice> options;
    options.passthroughOutsideTaps = true;
    QPointer<PageSheetMenus> self(this);
    CvPopupMenu::show<MarkMenuChoice>(ctx, entries, anchorFor(ctx, global), CvSurface::sheet(),
                                      std::move(options))
        .then(this, [self, bar, global](const std::optional<MarkMenuChoice>& chosen) {
            if (!self) return;
            // Comparing an empty optional with a value gives false, so a dismissed menu passes
            // both tests and only returns the focus. The stepper branch leaves early so the sheet
            // does not take the focus from the dialog just opened.
            if (chosen == MarkMenuChoice::repeatCount) {
                self->dialogs_.showRepeatCountStepper(bar, global);
                return;
            }
            if (chosen == MarkMenuChoice::deleteIt)
                self->page_.applyOutcome(handleBarlineDelete(*self->page_.song(), bar));
            self->focusIfMounted();
        });
}

void PageSheetMenus::showVoltaMenu(VoltaPairPtr pair, QPoint global) {
    QWidget* ctx = context();
    // A pair without endings is turned away because the label below reads the first ending.
    if (!ctx || !pair || pair->endings.isEmpty()) return;
    selection_.apply(setSelectedVolta(page_.document().selection(), pair, noteEditMode()));
    const CvStrings strings(page_.settingsNow().language);
    std::vector<CvMenuEntry<MarkMenuChoice>> entries;
    entries.push_back(
        {.value = MarkMenuChoice::passes,
         .label = strings.voltaFirstEndingPassesLabel(voltaEndingLabel(pair->endings[0]->passes, 1)),
         .leading = menuIconLeading(CvIcon::repeat)});
    entries.push_back({.value = MarkMenuChoice::deleteIt,
                       .label = strings.deleteVoltaPair(),
                       .leading = menuIconLeading(CvIcon::deleteOutline)});
    CvPopupOptions<MarkMenuChoice> options;
    options.passthroughOutsideTaps = true;
    QPointer<PageSheetMenus> self(this);
    CvPopupMenu::show<MarkMenuChoice>(ctx, entries, anchorFor(ctx, global), CvSurface::sheet(),
                                      std::move(options))
        .then(this, [self, pair, global](const std::optional<MarkMenuChoice>& chosen) {
            if (!self) return;
            if (chosen == MarkMenuChoice::passes) {
                self->dialogs_.showVoltaPassStepper(pair, global);
                return;
            }
            if (chosen == MarkMenuChoice::deleteIt)
                self->page_.applyOutcome(handleVoltaDelete(*self->page_.song(), pair));
            self->focusIfMounted();
        });
}

void PageSheetMenus::showEndInsertPanel(QPoint global) {
    QWidget* ctx = context();
    if (!ctx) return;
    const CvStrings strings(page_.settingsNow().language);
    // Starts at 1, as does the panel below; the two must agree, because confirming without
    // touching the stepper uses this value as it stands.
    auto count = std::make_shared<int>(1);
    CvPopupOptions<bool> options;
    options.passthroughOutsideTaps = true;
    // The popup has no entries, so the panel built here is its entire content. Confirming closes
    // it with true through the choose callback, and the panel receives dismiss for leaving without
    // a result.
    options.headerBuilder = [strings, count](std::function<void(const bool&)> choose,
                                             std::function<void()> dismiss) {
        return new EndInsertRmkPanel(
            strings, 1, [count](int n) { *count = n; }, [choose] { choose(true); }, dismiss);
    };
    QPointer<PageSheetMenus> self(this);
    CvPopupMenu::show<bool>(ctx, {}, anchorFor(ctx, global), CvSurface::sheet(), std::move(options))
        .then(this, [self, count](const std::optional<bool>& confirmed) {
            // Both an empty optional and false differ from true, so only an explicit confirmation
            // inserts lines.
            if (!self || confirmed != true) return;
            self->page_.applyOutcome(insertLinesAtEnd(*self->page_.song(), *count));
        });
}

} // namespace cv

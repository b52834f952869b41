/*
 * Holds the table of tour steps and turns a step's anchor ids into rectangles and menu pictures
 * for a given window. The lookups build on each other: tutorialStepRect joins the results of
 * tutorialAnchorRect, which picks one view per id from those that tutorialVisibleRect accepts. Ids
 * below the sheet are also measured against the sheet's own rectangle. Nothing is cached except
 * the table, so each call reflects what is registered and visible at that moment, and a missing
 * target is an ordinary result, returned as nullopt or an empty list.
 */
#include "dialogs/tour/tutorial_steps.h"

#include "dialogs/help/help_controller.h"
#include "dialogs/tour/tutorial_mark.h"
#include "i18n/cv_strings.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

#include <array>
#include <cmath>

namespace cv {

namespace {

const QString kTutorialSheet = QStringLiteral("sheet");
// The dot matters: the id "sheet" itself must not count as a part inside the sheet.
const QString kSheetPrefix = QStringLiteral("sheet.");

// Rectangles whose tops differ by no more than this lie in one row.
constexpr double kRowTolerance = 0.5;

// Turns a CvStrings member into a plain function, the type TutorialStep stores. The text is thus
// fetched when a card is built, from the strings passed in then, and not when the table is made.
template <QString (CvStrings::*member)() const> QString text(const CvStrings& t) {
    return (t.*member)();
}

QStringList ids(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out << QLatin1String(n);
    return out;
}

// The window a registered view is drawn in: a widget's own, an item's through the first shown view.
const QWidget* tutorialWindowOf(const HelpArea& area) {
    if (const QWidget* w = area.widget()) return w->window();
    // An item without a scene, or whose scene has no visible view, has no window and falls through
    // to null.
    if (const QGraphicsObject* item = area.item(); item && item->scene())
        for (const QGraphicsView* view : item->scene()->views())
            if (view->isVisible()) return view->window();
    return nullptr;
}

std::optional<QRectF> tutorialSheetRect(const HelpController& help, const QWidget* window) {
    for (const HelpArea& area : help.areasFor(kTutorialSheet))
        if (auto rect = tutorialVisibleRect(area, window)) return rect;
    return std::nullopt;
}

// The views below `root`, itself first, depth first with the children in order.
TutorialMenuSource* firstMenuSource(QWidget* root) {
    // The interface is not a QObject, so qobject_cast cannot find it; dynamic_cast crosses over
    // from the widget to its other base.
    if (auto* source = dynamic_cast<TutorialMenuSource*>(root)) return source;
    for (QObject* child : root->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            if (TutorialMenuSource* source = firstMenuSource(w)) return source;
    return nullptr;
}

} // namespace

// The table is built on the first call and lives until the program ends, so the span stays valid
// for a running tour. The array size must match the entries: with one too few, the last step would
// be blank.
std::span<const TutorialStep> tutorialSteps() {
    static const std::array<TutorialStep, 12> steps{{
        {.intro = true, .title = text<&CvStrings::tutWelcomeTitle>, .body = text<&CvStrings::tutWelcomeBody>},
        {.anchors = ids({"tt.play", "tt.loop", "tt.repeat"}),
         .title = text<&CvStrings::tutTransportTitle>,
         .body = text<&CvStrings::tutTransportBody>},
        {.anchors = ids({"tt.midi", "tt.instrument", "tt.autochord"}),
         .title = text<&CvStrings::tutMidiTitle>,
         .body = text<&CvStrings::tutMidiBody>},
        {.anchors = ids({"tt.mode"}),
         .title = text<&CvStrings::topGroupMode>,
         .body = text<&CvStrings::tutDisplayBody>},
        {.anchors = ids({"tt.barsperline", "tt.raster", "tt.zoom", "tt.tempo"}),
         .title = text<&CvStrings::tutLayoutTitle>,
         .body = text<&CvStrings::tutLayoutBody>},
        {.anchors = ids({"tt.pdf"}),
         .title = text<&CvStrings::tutPdfTitle>,
         .body = text<&CvStrings::tutPdfBody>},
        {.anchors = ids({"st"}),
         .title = text<&CvStrings::tutSongToolbarTitle>,
         .body = text<&CvStrings::tutSongToolbarBody>},
        {.anchors = ids({"sheet.headbar"}),
         .title = text<&CvStrings::tutHeaderTitle>,
         .body = text<&CvStrings::tutHeaderBody>},
        {.anchors = ids({"sheet.balken", "sheet.notensystem"}),
         .title = text<&CvStrings::tutBarTitle>,
         .body = text<&CvStrings::tutBarBody>},
        {.menu = true,
         .anchors = ids({"menu.transpose"}),
         .title = text<&CvStrings::menuTransposition>,
         .body = text<&CvStrings::tutMenuTransposeBody>},
        {.menu = true,
         .anchors = ids({"menu.bar"}),
         .title = text<&CvStrings::lyricsFlyoutBarLabel>,
         .body = text<&CvStrings::tutMenuBarBody>},
        {.menu = true,
         .anchors = ids({"menu.tools"}),
         .title = text<&CvStrings::menuTools>,
         .body = text<&CvStrings::tutMenuToolsBody>},
    }};
    return steps;
}

std::optional<QRectF> tutorialVisibleRect(const HelpArea& area, const QWidget* window) {
    // The test for a null window comes first because tutorialWindowOf may return null as well, and
    // the two would then compare as equal.
    if (!window || tutorialWindowOf(area) != window) return std::nullopt;
    return area.visibleRect();
}

std::optional<QRectF> tutorialAnchorRect(const HelpController& help, const QString& id,
                                         const QWidget* window) {
    const bool inSheet = id.startsWith(kSheetPrefix);
    std::optional<QRectF> sheet;
    if (inSheet) {
        sheet = tutorialSheetRect(help, window);
        // With no sheet showing there is nothing to measure its parts against, so none of them can
        // be a target.
        if (!sheet) return std::nullopt;
    }
    std::optional<QRectF> best;
    for (const HelpArea& area : help.areasFor(id)) {
        const std::optional<QRectF> rect = tutorialVisibleRect(area, window);
        if (!rect || rect->isEmpty()) continue;
        // Bars scrolled wholly or partly out of the workspace are no target.
        if (inSheet && !sheet->contains(*rect)) continue;
        // Compares with the best so far. At tops 100.0 and 100.4 both lie in one row, so a left of
        // 50 beats a left of 80; a top of 99.0 wins over either, whatever its left edge.
        if (!best || rect->top() < best->top() - kRowTolerance ||
            (std::abs(rect->top() - best->top()) <= kRowTolerance && rect->left() < best->left()))
            best = rect;
    }
    return best;
}

std::optional<QRectF> tutorialStepRect(const HelpController* help, const TutorialStep& step,
                                       const QWidget* window) {
    if (!help || step.anchors.isEmpty()) return std::nullopt;
    std::optional<QRectF> target;
    bool sheetStep = false;
    for (const QString& id : step.anchors) {
        sheetStep = sheetStep || id.startsWith(kSheetPrefix);
        // Anchors that cannot be seen are left out, and the rest still form a target: spans from
        // 10 to 40 and from 50 to 90 in one row join into 10 to 90, gap included.
        if (const auto rect = tutorialAnchorRect(*help, id, window))
            target = target ? target->united(*rect) : *rect;
    }
    // The fallback applies only when no anchor at all was found, and it still gives nothing if the
    // sheet itself is not visible.
    if (!target && sheetStep) return tutorialSheetRect(*help, window);
    return target;
}

QList<QWidget*> tutorialMenus(const HelpController* help, const TutorialStep& step, const QWidget* window) {
    QList<QWidget*> out;
    if (!help || !step.menu) return out;
    for (const QString& id : step.anchors) {
        for (const HelpArea& area : help->areasFor(id)) {
            // Views are taken in the order areasFor lists them, not by position as in
            // tutorialAnchorRect, and one with an empty rectangle counts here too.
            if (!tutorialVisibleRect(area, window)) continue;
            // Only the first visible view of the anchor counts, whether or not it gives a picture.
            if (QWidget* view = area.widget())
                if (TutorialMenuSource* source = firstMenuSource(view))
                    if (QWidget* picture = source->tutorialMenu()) out << picture;
            // Ends the search for this anchor even if the view was a graphics item, had no menu
            // source or returned no picture, so an anchor adds at most one picture.
            break;
        }
    }
    return out;
}

} // namespace cv

/*
 * Turns one keyboard step of bar marking into a new selection. barMarkStep computes the marking
 * from the selected bars, the stored anchor and head and the current bar; the result is written to
 * the document's selection and the page state, then published through the page's selection
 * effects, and last the new head is scrolled into view.
 */
#include "sheet/view/page_bar_select.h"

#include "buses/tool_mode_controllers.h"
#include "sheet/interaction/bar_marking_keys.h"
#include "sheet/interaction/selection_rules.h"
#include "sheet/view/page_selection.h"
#include "sheet/view/page_sheet.h"

#include <QGraphicsObject>
#include <QGraphicsView>
#include <algorithm>

namespace cv {

PageBarSelect::PageBarSelect(PageSheet& page) : QObject(&page), page_(page) {}

bool PageBarSelect::noteEditMode() const {
    const NoteEditModeController* m = page_.inputs().noteEditMode;
    return m && m->active();
}

void PageBarSelect::startBarMarkMove(int direction, bool extend) {
    PageState& st = page_.state();
    EditDocument& doc = page_.document();
    const Song& song = *page_.song();
    const std::optional<BarMarking> marking =
        barMarkStep(song,
                    BarMarkInputs{.selectedBars = doc.selection().bars,
                                  .anchor = st.barMarkAnchor,
                                  .head = st.barMarkHead,
                                  .currentBar = currentBarOf(doc.selection(), doc.currentBar(), song)},
                    direction, extend);
    // Without a marking nothing has been touched yet, so selection, anchor and head stay as they
    // were.
    if (!marking) return;
    Selection& sel = doc.selection();
    SelectionEffects effects = clearForBarMarking(sel, noteEditMode());
    QList<int> bars(marking->marked.begin(), marking->marked.end());
    // The selection gets its bars in ascending order, whatever order the marking lists them in.
    std::sort(bars.begin(), bars.end());
    sel.bars = bars;
    sel.note.reset();
    sel.repeatBars.clear();
    doc.setCurrentBar(marking->cursor);
    // Head and anchor are kept because the next step reads them back as its starting point.
    st.barMarkHead = marking->cursor;
    st.barMarkAnchor = marking->anchor;
    effects.changed = true;
    effects.publishChords = true;
    effects.focusSheet = true;
    page_.selection().apply(effects);
    scrollBarIntoView(marking->cursor);
}

void PageBarSelect::scrollBarIntoView(int bar) {
    auto* view = qobject_cast<QGraphicsView*>(page_.inputs().focusWidget.data());
    auto* item = qobject_cast<QGraphicsObject*>(page_.barView(bar));
    // Scrolling is skipped unless the focus widget is a graphics view and the bar has an item in a
    // scene.
    if (!view || !item || !item->scene()) return;
    view->ensureVisible(item, 8, 8);
}

} // namespace cv

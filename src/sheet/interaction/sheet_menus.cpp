/*
 * Decides what a secondary press on the sheet opens and what the bar menu contains, without
 * drawing or changing anything. A hit description and the song give the target. For a bar menu,
 * the song, selection and clipboard size are first condensed into a context, from which the rows
 * are built, with a ready operation request in each entry row. Helpers resolve the bars a choice
 * acts on and read typed counts.
 */
#include "sheet/interaction/sheet_menus.h"

#include "model/multi_rest.h"
#include "sheet/interaction/selection_rules.h"

#include <algorithm>

namespace cv {

// The tests run from modes to places: note edit mode answers before an active volta tool, and both
// before any hit on the sheet. After that the bracket strip comes before the barlines, and those
// before the bar itself.
SheetRightClickTarget sheetRightClickTarget(const Song& song, const SheetRightClickHit& hit) {
    using Kind = SheetRightClickTarget::Kind;
    if (hit.noteEditMode) return {Kind::leaveStepCursor};
    if (hit.voltaToolActive) return {Kind::nothing};
    if (hit.barWithStrip && hit.inBracketStrip) {
        // A strip hit without a volta on that bar does not return; the press is then judged by the
        // unwidened bar below.
        if (VoltaPairPtr pair = voltaContainingBar(song, *hit.barWithStrip))
            return {.kind = Kind::voltaMenu, .volta = std::move(pair)};
    }
    const int n = static_cast<int>(song.bars.size());
    // No bar under the point and an index outside the song are treated alike, which also protects
    // the indexing below.
    if (!hit.bar || *hit.bar < 0 || *hit.bar >= n) return {Kind::endInsertPanel};
    const int c = *hit.bar;
    const Barline own = song.bars[c]->endBarline;
    if (hit.onRightEdge && own != Barline::normal)
        return {.kind = Kind::barlineMenu, .bar = c, .barline = own};
    // A repeat start is stored as the end barline of the bar before it, so a press on the left
    // edge of bar 5 answers with bar 4 when that barline is repeatStart or repeatBoth. Other
    // barlines there fall through to the bar menu. Bar 0 has no predecessor, hence c >= 1.
    if (c >= 1 && hit.onLeftEdge) {
        const Barline before = song.bars[c - 1]->endBarline;
        if (before == Barline::repeatStart || before == Barline::repeatBoth)
            return {.kind = Kind::barlineMenu, .bar = c - 1, .barline = before};
    }
    return {.kind = Kind::barMenu, .bar = c};
}

// Works on a copy, so the selection keeps its own order. A non-empty selection wins even if the
// clicked bar is not part of it: selected 5, 3, 5 with a click on 8 gives 3, 5.
QList<int> barMenuTargets(const Selection& selection, int clickedBar) {
    QList<int> bars = selection.bars;
    if (bars.isEmpty()) return {clickedBar};
    std::sort(bars.begin(), bars.end());
    // unique drops only neighbouring duplicates and therefore relies on the sort above.
    bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
    return bars;
}

BarMenuContext barMenuContext(const Song& song, const Selection& selection, int clickedBar,
                              int clipboardBars) {
    BarMenuContext c;
    c.clickedBar = clickedBar;
    c.selectedBars = static_cast<int>(selection.bars.size());
    c.count = std::max(1, c.selectedBars);
    c.clipboardBars = clipboardBars;
    // For an index outside the song the flags keep their defaults, which gives the menu of a plain
    // visible bar.
    if (clickedBar >= 0 && clickedBar < song.bars.size()) {
        const Bar& bar = *song.bars[clickedBar];
        c.clickedHidden = bar.hidden;
        c.inMultiRest = multiRestHeadOf(song, clickedBar).has_value();
        c.repeatsPrevious = bar.repeatPrevBar;
        c.ownTimeSig = bar.hasOwnTimeSig();
    }
    return c;
}

// Row order is menu order. Several rows share one operation, so the request's extra fields, or the
// state of the bars, tell the variants apart.
QList<BarMenuRow> barMenuRows(const BarMenuContext& c) {
    const auto request = [&c](BarOp op) { return BarOpRequest{.op = op, .clickedBar = c.clickedBar}; };
    QList<BarMenuRow> rows;
    rows << BarMenuRow{.text = BarMenuText::insertBefore,
                       .glyph = BarMenuGlyph::arrowLeft,
                       .request = request(BarOp::insertBefore)};
    rows << BarMenuRow{.text = BarMenuText::insertAfter,
                       .glyph = BarMenuGlyph::arrowRight,
                       .request = request(BarOp::insertAfter)};
    BarOpRequest hide = request(BarOp::toggleHidden);
    // The request names the state wanted, taken from the clicked bar: on a hidden bar `hide` is
    // false and the row reads "show".
    hide.hide = !c.clickedHidden;
    rows << BarMenuRow{.text = c.clickedHidden ? BarMenuText::show : BarMenuText::hide,
                       .count = c.count,
                       .glyph = c.clickedHidden ? BarMenuGlyph::eyeOpen : BarMenuGlyph::eyeCrossed,
                       .request = hide};
    // Being inside a multi-bar rest wins over the selection, so combine is offered only outside
    // one and with at least two bars selected. Both rows send the same operation.
    if (c.inMultiRest) {
        rows << BarMenuRow{.text = BarMenuText::multiRestDissolve,
                           .glyph = BarMenuGlyph::arrowsApart,
                           .request = request(BarOp::multiRest)};
    } else if (c.selectedBars > 1) {
        rows << BarMenuRow{.text = BarMenuText::multiRestCombine,
                           .count = c.selectedBars,
                           .glyph = BarMenuGlyph::arrowsTogether,
                           .request = request(BarOp::multiRest)};
    }
    rows << BarMenuRow{.text = c.repeatsPrevious ? BarMenuText::repeatPrevRemove : BarMenuText::repeatPrev,
                       .glyph = c.repeatsPrevious ? BarMenuGlyph::barRepeatRemove : BarMenuGlyph::barRepeat,
                       .request = request(BarOp::repeatPrev)};
    rows << BarMenuRow{.text = BarMenuText::timeSig,
                       .glyph = BarMenuGlyph::timer,
                       .shortcutW = true,
                       .request = request(BarOp::timeSig)};
    // Offered only for a bar with its own time signature. It shares the operation with the row
    // above and differs by removeTimeSig.
    if (c.ownTimeSig) {
        BarOpRequest remove = request(BarOp::timeSig);
        remove.removeTimeSig = true;
        rows << BarMenuRow{
            .text = BarMenuText::timeSigRemove, .glyph = BarMenuGlyph::timerOff, .request = remove};
    }
    rows << BarMenuRow{.text = BarMenuText::copy,
                       .count = c.count,
                       .glyph = BarMenuGlyph::copy,
                       .request = request(BarOp::copy)};
    rows << BarMenuRow{.text = BarMenuText::delete_,
                       .count = c.count,
                       .glyph = BarMenuGlyph::bin,
                       .request = request(BarOp::delete_)};
    // The row stays in the menu with an empty clipboard, disabled and with count 0, so the rows
    // below keep their place.
    rows << BarMenuRow{.text = BarMenuText::pasteOverwrite,
                       .count = c.clipboardBars,
                       .glyph = BarMenuGlyph::paste,
                       .enabled = c.clipboardBars > 0,
                       .request = request(BarOp::pasteOverwrite)};
    // Dividers and the header carry no request, so `request` must be checked before it is read.
    rows << BarMenuRow{.kind = BarMenuRow::Kind::divider, .enabled = false};
    rows << BarMenuRow{.text = BarMenuText::clearNotes,
                       .glyph = BarMenuGlyph::backspace,
                       .request = request(BarOp::clearNotes)};
    rows << BarMenuRow{.kind = BarMenuRow::Kind::divider, .enabled = false};
    rows << BarMenuRow{.kind = BarMenuRow::Kind::header, .text = BarMenuText::sectionLine, .enabled = false};
    rows << BarMenuRow{.text = BarMenuText::insertLineBefore,
                       .glyph = BarMenuGlyph::alignTop,
                       .request = request(BarOp::insertLineBefore)};
    rows << BarMenuRow{.text = BarMenuText::insertLineAfter,
                       .glyph = BarMenuGlyph::alignBottom,
                       .request = request(BarOp::insertLineAfter)};
    return rows;
}

// The count belongs to the end of a repeat, so a pure repeatStart does not offer it.
bool barlineMenuHasRepeatCount(Barline barline) {
    return barline == Barline::repeatEnd || barline == Barline::repeatBoth;
}

// With max 99, " 12 " gives 12, "150" gives 99, and "0" or an empty field gives 1. A number too
// large for an int fails to parse and so also gives 1, not max.
int countFromText(const QString& text, int max) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n <= 0) return 1;
    return std::min(n, max);
}

} // namespace cv

#pragma once
// The sheet's own context menus as data: which menu a secondary press opens (volta, barline, bar
// menu or the panel that appends lines), the bar menu's rows with their counts, enabled states,
// glyphs and the operation each asks for, the barline and volta menus' rows, and the count fields'
// reading of what was typed.

#include "model/song.h"
#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/selection.h"

#include <QList>
#include <QString>
#include <optional>

namespace cv {

// What lies under a secondary press.
struct SheetRightClickHit {
    bool noteEditMode = false;
    bool voltaToolActive = false;
    std::optional<int> barWithStrip; // bar under the point with the hit band widened 17 up
    bool inBracketStrip = false;     // in the volta bracket strip of that bar's line
    std::optional<int> bar;          // bar under the point, no widening
    bool onRightEdge = false;        // of `bar`
    bool onLeftEdge = false;         // of `bar`
};
struct SheetRightClickTarget {
    enum class Kind { leaveStepCursor, nothing, voltaMenu, endInsertPanel, barlineMenu, barMenu };
    Kind kind = Kind::nothing;
    int bar = 0;        // barline menu: the bar whose end barline it is; bar menu: the clicked bar
    VoltaPairPtr volta; // volta menu
    Barline barline = Barline::normal;
};
SheetRightClickTarget sheetRightClickTarget(const Song& song, const SheetRightClickHit& hit);

// The bar menu.
enum class BarMenuText {
    insertBefore,
    insertAfter,
    show,
    hide,
    multiRestDissolve,
    multiRestCombine,
    repeatPrevRemove,
    repeatPrev,
    timeSig,
    timeSigRemove,
    copy,
    delete_,
    pasteOverwrite,
    clearNotes,
    sectionLine,
    insertLineBefore,
    insertLineAfter,
};
enum class BarMenuGlyph {
    none,
    arrowLeft,
    arrowRight,
    eyeOpen,
    eyeCrossed,
    arrowsApart,    // turned a quarter
    arrowsTogether, // turned a quarter
    barRepeat,
    barRepeatRemove,
    timer,
    timerOff,
    copy,
    bin,
    paste,
    backspace,
    alignTop,
    alignBottom,
};
struct BarMenuRow {
    enum class Kind { entry, divider, header };
    Kind kind = Kind::entry;
    BarMenuText text = BarMenuText::copy;
    int count = 0; // the number a counted label names
    BarMenuGlyph glyph = BarMenuGlyph::none;
    bool shortcutW = false; // shows the time-signature key "W"
    bool enabled = true;
    std::optional<BarOpRequest> request;
};
struct BarMenuContext {
    int clickedBar = 0;
    int count = 1;         // selected bars, 1 when none is selected
    int selectedBars = 0;  // selected bars, 0 when none
    int clipboardBars = 0; // bars in the clipboard
    bool clickedHidden = false;
    bool inMultiRest = false;
    bool repeatsPrevious = false;
    bool ownTimeSig = false;
};
BarMenuContext barMenuContext(const Song& song, const Selection& selection, int clickedBar,
                              int clipboardBars);
QList<BarMenuRow> barMenuRows(const BarMenuContext& context);

// The bars a bar-menu choice acts on: the selected bars in ascending order, else the clicked bar.
QList<int> barMenuTargets(const Selection& selection, int clickedBar);

// The barline and volta menus answer one of these.
enum class MarkMenuChoice { deleteIt, repeatCount, passes };
// Whether the barline menu offers the repeat count.
bool barlineMenuHasRepeatCount(Barline barline);

// What a count field reads from its text: digits only; not a number or 0 or less counts 1, more than
// `max` counts `max`.
int countFromText(const QString& text, int max);
inline constexpr int kMaxBarCount = 99;
inline constexpr int kMaxLineCount = 999;

} // namespace cv

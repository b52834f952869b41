#pragma once
// What whole bars contain: clearing chord blocks or notes, hiding and showing, display modes,
// chord blocks turned into text blocks on the sheet and back, the bar clipboard, one-bar repeats.

#include "model/offset.h"
#include "sheet/edit/edit_outcome.h"
#include "sheet/edit/time_sig_ops.h"

#include <functional>
#include <optional>

namespace cv {

// Page request: the application-wide clipboard takes these bars (the chord blocks it held go).
struct CopyBarsToClipboard {
    QList<BarPtr> bars;
};

EditOutcome clearBars(const Song& song, QList<int> bars);
EditOutcome clearManualNotesForBars(const Song& song, const QList<int>& bars);
EditOutcome setBarsHidden(const Song& song, const QList<int>& bars, bool hidden);
EditOutcome toggleSelectedBarsHidden(const Song& song, const Selection& selection);
EditOutcome applyModeAction(const Song& song, const QList<int>& bars, ChordAction action);

// The page position a text linked to (bar, beat) takes by default, from the page's line layout.
using LinkedTextPlacement = std::function<std::optional<Offset>(int bar, double beat)>;
EditOutcome hideAndMakeTextblocks(const Song& song, const QList<ChordRef>& refs,
                                  const LinkedTextPlacement& place);
QList<ChordRef> chordRefsForBars(const Song& song, const QList<int>& bars);
// The song in which the chord a removed text block stood for shows in print again.
SongPtr restoreLinkedChord(const SongPtr& song, const FreeTextAnnotation& removed);

EditOutcome copyBarsToClipboard(const Song& song, const QList<int>& bars);
EditOutcome pasteBarsOverwrite(const Song& song, const Selection& selection,
                               const QList<BarPtr>& clipboardBars);

// A chord action on the selected bars (the chord selection is not used).
EditOutcome handleBarAction(const Song& song, const Selection& selection, ChordAction action,
                            const QList<BarPtr>& clipboardBars, const LinkedTextPlacement& place);

EditOutcome toggleBarRepeat(const Song& song, int bar);

// The sheet's copy, cut and paste with bars selected (cutting from the keyboard removes the bars).
// With only chord slots selected they answer nothing: the chord clipboard serves those.
EditOutcome clipCopyBars(const Song& song, const Selection& selection);
EditOutcome clipCutBars(const Song& song, const Selection& selection);
EditOutcome clipPasteBars(const Song& song, const Selection& selection, const QList<BarPtr>& clipboardBars);

// The entries of the bar context menu. The targets are the selected bars, else the clicked bar.
enum class BarOp {
    insertBefore,
    insertAfter,
    toggleHidden,
    multiRest,
    repeatPrev,
    timeSig,
    copy,
    delete_,
    pasteOverwrite,
    clearNotes,
    insertLineBefore,
    insertLineAfter
};
struct BarOpRequest {
    BarOp op = BarOp::copy;
    int clickedBar = 0;
    bool hide = true;           // toggleHidden: the state to set
    bool removeTimeSig = false; // timeSig: remove the bar's own signature instead of asking for one
};
// Page request: the time-signature dialog for the bar.
struct OpenTimeSigDialog {
    int bar = 0;
};
// Page request: the change cuts content; ask, then apply the plan to the song of that moment.
struct ConfirmTimeSigCut {
    int bar = 0;
    std::optional<TimeSig> sig;
    TimeSigPlan plan;
};
EditOutcome handleBarOp(const Song& song, const Selection& selection, const BarOpRequest& request,
                        const QList<BarPtr>& clipboardBars);

} // namespace cv

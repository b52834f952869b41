// The page controller's operations: how it commits an outcome, the bar operations its chord menu
// hands over to, and the host its lines hand their bars.

#include "buses/noten_ablage.h"
#include "page/page_bar_host.h"
#include "page/page_sheet.h"
#include "sheet/edit/chord_ops.h"
#include "sheet/edit/commit_ops.h"

namespace cv {

void PageSheet::applyOutcome(const EditOutcome& outcome) {
    document_->apply(outcome);
    onOutcomeApplied(outcome);
}

ChordMenuDelegates PageSheet::chordMenuDelegates() {
    QPointer<PageSheet> self(this);
    // A chord turned into a text box stands where a text linked to its beat stands by default.
    const LinkedTextPlacement place = [self](int bar, double beat) -> std::optional<Offset> {
        if (!self) return std::nullopt;
        const auto at = self->geometry().linkedTextDefault(bar, beat);
        return at ? std::optional(Offset{at->x(), at->y()}) : std::nullopt;
    };
    ChordMenuDelegates d;
    d.barAction = [self, place](const Song& song, const Selection& selection, ChordAction action) {
        const QList<BarPtr> clipboard =
            self && self->inputs_.clipboard ? self->inputs_.clipboard->takte() : QList<BarPtr>();
        return handleBarAction(song, selection, action, clipboard, place);
    };
    d.hideAndMakeTextblocks = [place](const Song& song, const QList<ChordRef>& refs) {
        return hideAndMakeTextblocks(song, refs, place);
    };
    d.clearManualNotes = clearManualNotesForBars;
    d.modeAction = applyModeAction;
    d.pasteBarsOverwrite = pasteBarsOverwrite;
    return d;
}

LineHost& PageSheet::barHost() {
    return *barHost_;
}

} // namespace cv

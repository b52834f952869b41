#pragma once
// The two generic commits: a changed bar list, and one bar edited in a bar view; plus the one-bar
// repeat that a typed "%" turns a bar into.

#include "sheet/edit/edit_outcome.h"

#include <QSet>

namespace cv {

// The page shows the product-word celebration over this bar (once, until a chord field of the
// bar opens again).
struct CelebrateProductWord {
    int bar = 0;
};

// Installs `bars` as one normalised change; chord references of `focusBar` past its new slot count
// are dropped.
EditOutcome commitMultiBarChange(const Song& song, QList<BarPtr> bars, int focusBar, bool pushUndo = true);

struct UpdateBarContext {
    bool chordResizing = false; // a chord length drag pushed its one undo entry at its start
    QSet<int> celebratedBars;   // bars that already showed the celebration
};

// Bar `bar` edited in its bar view becomes `newBar`.
EditOutcome updateBar(const Song& song, int bar, const BarPtr& newBar, const UpdateBarContext& context = {});

// Turns bar `bar` into a repeat of the previous bar (`on`), or back.
EditOutcome setBarRepeat(const Song& song, int bar, bool on);

} // namespace cv

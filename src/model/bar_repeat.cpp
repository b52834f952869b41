/*
 * Decides whether a bar can repeat an earlier one, and turns chord edits into changes of the bar's
 * repeat flag.
 */
#include "model/bar_repeat.h"

#include "model/bar_rules.h"
#include "model/chord_syntax.h"
#include "model/multi_rest.h"

#include <algorithm>

namespace cv {

namespace {
const QString repeatSign = QStringLiteral("%");

bool hasNonBlankChord(const Bar& bar) {
    return std::any_of(bar.chordBars.begin(), bar.chordBars.end(),
                       [](const ChordBar& c) { return !c.chord.trimmed().isEmpty(); });
}
} // namespace

std::optional<BarRepeatBlock> barRepeatBlockReason(const Song& song, int bar) {
    if (!validBar(song, bar)) return BarRepeatBlock::outOfRange;
    if (bar == 0) return BarRepeatBlock::firstBar;
    const Bar& b = *song.bars[bar];
    if (isCoveredByMultiRest(song, bar) || (b.multiRestCount && *b.multiRestCount >= 2)) {
        return BarRepeatBlock::inMultiRest;
    }
    // Skips a chain of repeats to the bar that holds the chords: with bars 3 and 4 repeating, bar
    // 5 is checked against bar 2.
    int source = bar - 1;
    while (source >= 0 && song.bars[source]->repeatPrevBar)
        --source;
    // source is -1 when the chain reaches the start, so that test must come before the index.
    if (source < 0 || !hasNonBlankChord(*song.bars[source])) return BarRepeatBlock::nothingToRepeat;
    return std::nullopt;
}

BarPtr applyBarRepeatRules(const BarPtr& newBar, const BarPtr& oldBar) {
    const bool typedRepeat = std::any_of(newBar->chordBars.begin(), newBar->chordBars.end(),
                                         [](const ChordBar& c) { return c.chord.trimmed() == repeatSign; });
    // One repeat sign among several blocks is enough, and the chords in the other blocks are
    // dropped.
    if (typedRepeat) return newBar->copyWith({.chordBars = QList<ChordBar>{}, .repeatPrevBar = true});
    // Blank blocks do not end a repeat, so newBar then keeps its own flag.
    if (oldBar && oldBar->repeatPrevBar && hasNonBlankChord(*newBar)) {
        return newBar->copyWith({.repeatPrevBar = false});
    }
    return newBar;
}

bool istGueltigeAkkordEingabe(const QString& text) {
    return text == repeatSign || ChordSyntax::isValid(text);
}

} // namespace cv

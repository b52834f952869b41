/*
 * Builds edit outcomes for changed bars without touching the document: each result carries a new
 * song plus a selection fix that runs once that song is installed. updateBar hands over to
 * setBarRepeat when a slot holds "%", and otherwise commits the edited bar and looks for a newly
 * typed product word.
 */
#include "sheet/edit/commit_ops.h"

#include "model/bar_repeat.h"
#include "model/bar_rules.h"

namespace cv {

namespace {

const QString kProductWord = QStringLiteral("Corvantis");

} // namespace

EditOutcome commitMultiBarChange(const Song& song, QList<BarPtr> bars, int focusBar, bool pushUndo) {
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = std::move(bars)}), true);
    o.pushUndo = pushUndo;
    // Slots are counted in the installed song, because normalising may have changed the bar after
    // this outcome was built.
    o.selection = [focusBar](Selection& s, const Song& installed) {
        if (!validBar(installed, focusBar)) return;
        s.trimChordsOfBar(focusBar, static_cast<int>(installed.bars[focusBar]->chordBars.size()));
    };
    return o;
}

EditOutcome updateBar(const Song& song, int bar, const BarPtr& newBar, const UpdateBarContext& context) {
    if (!validBar(song, bar) || !newBar) return EditOutcome::nothing();
    // One "%" in any slot, spaces around it ignored, decides the whole edit: the other slots of
    // `newBar` are discarded.
    for (const ChordBar& c : newBar->chordBars) {
        if (c.chord.trimmed() == QLatin1String("%")) {
            EditOutcome o = setBarRepeat(song, bar, true);
            o.currentBar = bar;
            return o;
        }
    }
    const BarPtr& oldBar = song.bars[bar];
    QList<BarPtr> bars = song.bars;
    bars[bar] = applyBarRepeatRules(newBar, oldBar);
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars}), true);
    o.pushUndo = !context.chordResizing;
    o.currentBar = bar;

    if (!context.celebratedBars.contains(bar)) {
        for (qsizetype j = 0; j < newBar->chordBars.size(); ++j) {
            const ChordBar& c = newBar->chordBars[j];
            if (c.chord != kProductWord) continue;
            // The same text at the same index and start counts as old, so editing another slot
            // does not celebrate again.
            const bool isNew = j >= oldBar->chordBars.size() || oldBar->chordBars[j].chord != c.chord ||
                               oldBar->chordBars[j].startBeat != c.startBeat;
            if (isNew) {
                o.effects << CelebrateProductWord{bar};
                break;
            }
        }
    }

    const int oldCount = static_cast<int>(oldBar->chordBars.size());
    const int newCount = static_cast<int>(newBar->chordBars.size());
    if (newCount < oldCount) {
        o.selection = [bar, newCount](Selection& s, const Song&) { s.trimChordsOfBar(bar, newCount); };
    }
    return o;
}

EditOutcome setBarRepeat(const Song& song, int bar, bool on) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    // Only switching on can be refused.
    if (on) {
        if (const auto reason = barRepeatBlockReason(song, bar)) {
            return EditOutcome::refused(QStringLiteral("labelForBarRepeatBlock"), {enumName(*reason)});
        }
    }
    Bar::Changes changes{.repeatPrevBar = on};
    // A repeating bar holds no slots of its own. Switching off leaves the list alone, so earlier
    // chords do not come back.
    if (on) changes.chordBars = QList<ChordBar>{};
    QList<BarPtr> bars = song.bars;
    bars[bar] = bars[bar]->copyWith(changes);
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars}), true);
    if (on) o.selection = [bar](Selection& s, const Song&) { s.dropChordsOfBar(bar); };
    return o;
}

} // namespace cv

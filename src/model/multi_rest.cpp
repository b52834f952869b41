/*
 * Derives the span of multi-bar rests from the count stored in their first bar, checks whether a
 * run of bars may become one, and removes rests whose bars hold music. multiRestLengthIn does the
 * span calculation for a list of bars, and the content check and the dissolving build on it.
 * Questions about which rest covers a bar go to the song's bar table instead.
 */
#include "model/multi_rest.h"

#include "model/bar_rules.h"
#include "model/song_bar_table.h"

namespace cv {

namespace {

// A stored count of 1 or less does not make a head, so such a bar neither starts a rest nor cuts
// one short.
bool isHeadCount(const Bar& bar) {
    return bar.multiRestCount.has_value() && *bar.multiRestCount > 1;
}

bool hasContent(const Bar& bar) {
    return !bar.notes.isEmpty() || !bar.chordBars.isEmpty();
}

bool inRange(qsizetype i, qsizetype lo, qsizetype hi) {
    return i >= lo && i <= hi;
}

// Both ends of a segment are inclusive. The second segment's bounds are optional and may be read
// only after hasSecondSegment.
bool endingCovers(const VoltaEnding& e, int bar) {
    if (inRange(bar, e.firstBar, e.lastBar)) return true;
    return e.hasSecondSegment() && inRange(bar, *e.firstBar2, *e.lastBar2);
}

} // namespace

std::optional<int> multiRestLengthIn(const QList<BarPtr>& bars, int index) {
    if (!validBar(bars, index) || !isHeadCount(*bars[index])) return std::nullopt;
    // 64-bit, so that a huge stored count cannot overflow when the index is added.
    qint64 a = *bars[index]->multiRestCount;
    // A count of 8 at index 5 of 10 bars is cut to 5.
    if (index + a > bars.size()) a = bars.size() - index;
    for (qint64 j = index + 1; j < index + a; ++j) {
        if (isHeadCount(*bars[j])) {
            a = j - index;
            break;
        }
    }
    // A head directly followed by another head is cut to 1 and is no rest.
    if (a < 2) return std::nullopt;
    return static_cast<int>(a);
}

std::optional<int> multiRestLengthAt(const Song& song, int index) {
    return multiRestLengthIn(song.bars, index);
}

std::optional<int> multiRestHeadOf(const Song& song, int bar) {
    if (!validBar(song, bar)) return std::nullopt;
    // A negative entry in the table stands for a bar outside of rests.
    const int head = songBarTable(song).restHeads[bar];
    if (head < 0) return std::nullopt;
    return head;
}

bool isCoveredByMultiRest(const Song& song, int bar) {
    const auto head = multiRestHeadOf(song, bar);
    return head.has_value() && *head != bar;
}

std::optional<MultiRestBlock> multiRestBlockReason(const Song& song, int first, int count) {
    if (count < 2) return MultiRestBlock::tooShort;
    // Has to come before the loop, which indexes the bars unchecked; the sum is 64-bit for the
    // same reason as in multiRestLengthIn.
    if (first < 0 || qint64(first) + count > song.bars.size()) return MultiRestBlock::outOfRange;
    const int last = first + count - 1;
    for (int i = first; i <= last; ++i) {
        const Bar& bar = *song.bars[i];
        if (!bar.isBlankForMultiRest()) return MultiRestBlock::notBlank;
        if (bar.hidden) return MultiRestBlock::hidden;
        if (isHeadCount(bar) || isCoveredByMultiRest(song, i)) return MultiRestBlock::alreadyMultiRest;
        if (i > first) {
            // The first bar may carry what starts the rest.
            if (bar.hasOwnTimeSig()) return MultiRestBlock::timeSigChange;
            if (bar.sectionLabel) return MultiRestBlock::sectionLabel;
            if (bar.segnoMarker || bar.codaMarker) return MultiRestBlock::marker;
            if (bar.leadingRepeat) return MultiRestBlock::barline;
        }
        if (i < last) {
            // The last bar may carry what ends the rest.
            if (bar.endBarline != Barline::normal) return MultiRestBlock::barline;
            if (bar.jumpInstruction) return MultiRestBlock::jumpInstruction;
            if (bar.fineMarker) return MultiRestBlock::marker;
            if (bar.breakAfter) return MultiRestBlock::lineBreak;
        }
    }
    for (const VoltaPairPtr& group : song.voltaPairs) {
        for (const VoltaEndingPtr& ending : group->endings) {
            for (int j = first; j <= last; ++j) {
                if (endingCovers(*ending, j)) return MultiRestBlock::volta;
            }
        }
    }
    return std::nullopt;
}

bool multiRestHoldsContent(const QList<BarPtr>& bars, int head) {
    const auto span = multiRestLengthIn(bars, head);
    if (!span) return false;
    for (int j = head; j < head + *span; ++j)
        if (hasContent(*bars[j])) return true;
    return false;
}

QList<BarPtr> dissolveDirtyMultiRests(const QList<BarPtr>& bars) {
    QList<BarPtr> result = bars; // shares the data until the first replacement
    bool changed = false;
    for (int i = 0; i < bars.size(); ++i) {
        if (!multiRestHoldsContent(bars, i)) continue;
        // Writing to result detaches it from bars, so the caller's list keeps its entries and the
        // loop goes on testing the original bars.
        result[i] = bars[i]->copyWith({.clearMultiRest = true});
        changed = true;
    }
    return changed ? result : bars;
}

} // namespace cv

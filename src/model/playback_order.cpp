/*
 * Unfolds a song's written bars into the order in which they sound. One loop moves a bar cursor:
 * at each bar it opens a repeat, tests the volta ending, appends the bar, then checks Fine, the
 * repeat end and the jump instruction in that order. The current pass, the count of arrivals at
 * each repeat end and the flags left by the last jump decide what a bar does when it is reached
 * again.
 */
#include "model/playback_order.h"

#include "model/bar_rules.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace cv {

namespace {

struct VoltaInfo {
    // Points into the song's volta groups, so it is valid only while the song lives; null where no
    // ending covers the bar.
    const VoltaEnding* ending = nullptr;
    bool isLast = false;
};

// Per bar, the first ending (groups and endings in order) whose segments cover it.
QList<VoltaInfo> voltaInfoPerBar(const Song& song) {
    const int n = static_cast<int>(song.bars.size());
    QList<VoltaInfo> info(n);
    const auto mark = [&](const VoltaEnding& e, bool isLast, int from, int to) {
        // Clipped to the song's bars, so an ending that reaches past them marks only bars that
        // exist.
        for (int i = std::max(from, 0); i <= std::min(to, n - 1); ++i) {
            if (!info[i].ending) info[i] = {&e, isLast};
        }
    };
    for (const VoltaPairPtr& group : song.voltaPairs) {
        for (qsizetype k = 0; k < group->endings.size(); ++k) {
            const VoltaEnding& e = *group->endings[k];
            const bool isLast = k == group->endings.size() - 1;
            mark(e, isLast, e.firstBar, e.lastBar);
            if (e.hasSecondSegment()) mark(e, isLast, *e.firstBar2, *e.lastBar2);
        }
    }
    return info;
}

std::optional<int> firstBarWith(const Song& song, bool Bar::*flag) {
    for (int i = 0; i < song.bars.size(); ++i) {
        if ((*song.bars[i]).*flag) return i;
    }
    return std::nullopt;
}

} // namespace

qint64 playbackStepLimit(qsizetype barCount) {
    return 64 * qint64(barCount) + 128;
}

// Example: in four otherwise plain bars with Fine on bar 1 and dcAlFine on bar 3, the order is 0 1
// 2 3 0 1 and `jumps` maps 4 to daCapo.
PlaybackExpansion expandPlaybackOrderDetailed(const Song& song) {
    PlaybackExpansion result;
    const int n = static_cast<int>(song.bars.size());
    if (n == 0) return result;

    const std::optional<int> segno = firstBarWith(song, &Bar::segnoMarker);
    const std::optional<int> coda = firstBarWith(song, &Bar::codaMarker);
    const QList<VoltaInfo> voltas = voltaInfoPerBar(song);

    int c = 0;
    qint64 steps = 0;
    const qint64 limit = playbackStepLimit(n);
    int repeatStart = -1; // none
    int pass = 1;
    bool afterJump = false, alFine = false, alCoda = false, inCoda = false;
    QHash<int, int> repeatEndsReached;
    QSet<int> takenJumps;
    const auto record = [&](PlaybackJump jump) {
        // Has to run before the next bar is appended: the size is then the position that bar will
        // take.
        result.jumps.insert(static_cast<int>(result.order.size()), jump);
    };

    while (c < n) {
        if (++steps > limit) {
            result.abgebrochen = true;
            return result;
        }
        // A repeat end sets repeatStart to its target before going back, so the pass is not reset
        // there and the second pass can choose its own ending.
        if (repeatStartsAt(song.bars, c) && repeatStart != c) {
            repeatStart = c;
            pass = 1;
        }
        // Volta endings: before a D.C. or D.S. by pass, after it only the last ending of each group.
        if (const VoltaInfo& v = voltas[c]; v.ending) {
            const bool sounds =
                afterJump ? v.isLast : (v.ending->passes.isEmpty() || v.ending->passes.contains(pass));
            if (!sounds) {
                ++c;
                continue;
            }
        }
        result.order << c;
        const Bar& bar = *song.bars[c];
        if (alFine && bar.fineMarker) return result;

        if (!afterJump && closesRepeat(bar.endBarline)) {
            // With repeatCount 3 the first two arrivals go back, for passes 2 and 3, and the third
            // goes on.
            const int reached = ++repeatEndsReached[c];
            const int total = bar.repeatCount > 1 ? bar.repeatCount : 2;
            if (reached < total) {
                // In the coda the search stops at the coda's bar, so that its repeats do not lead
                // back into the main part.
                const int lowerBound = inCoda && coda ? *coda : 0;
                int target = lowerBound;
                for (int i = c; i >= lowerBound; --i) {
                    if (repeatStartsAt(song.bars, i)) {
                        target = i;
                        break;
                    }
                }
                record(PlaybackJump::wiederholung);
                repeatStart = target;
                pass = reached + 1;
                c = target;
                continue;
            }
            pass = 1;
        }

        // A repeat end that still goes back has left this round already, so a D.C. on the same bar
        // waits for the last pass.
        if (bar.jumpInstruction) {
            const JumpInstruction jump = *bar.jumpInstruction;
            if (jump == JumpInstruction::toCoda) {
                if (alCoda && coda) {
                    record(PlaybackJump::zurCoda);
                    // Repeats at or after the coda count afresh.
                    for (auto it = repeatEndsReached.begin(); it != repeatEndsReached.end();) {
                        it = it.key() >= *coda ? repeatEndsReached.erase(it) : std::next(it);
                    }
                    // With afterJump cleared, repeats and endings chosen by pass work again in the
                    // coda.
                    afterJump = false;
                    repeatStart = -1;
                    pass = 1;
                    inCoda = true;
                    alCoda = false;
                    c = *coda;
                    continue;
                }
            } else if (!takenJumps.contains(c)) {
                const bool daCapo = jump == JumpInstruction::dc || jump == JumpInstruction::dcAlFine ||
                                    jump == JumpInstruction::dcAlCoda;
                const std::optional<int> target = daCapo ? std::optional<int>(0) : segno;
                // Without a segno a D.S. has no target, and play goes on to the next bar.
                if (target) {
                    // Each jump bar is taken once; otherwise a plain D.C. would be met again and
                    // loop until the step limit.
                    takenJumps.insert(c);
                    alFine = jump == JumpInstruction::dcAlFine || jump == JumpInstruction::dsAlFine;
                    alCoda = jump == JumpInstruction::dcAlCoda || jump == JumpInstruction::dsAlCoda;
                    record(daCapo ? PlaybackJump::daCapo : PlaybackJump::dalSegno);
                    afterJump = true;
                    pass = 1;
                    c = *target;
                    continue;
                }
            }
        }
        ++c;
    }
    return result;
}

QList<int> expandPlaybackOrder(const Song& song) {
    return expandPlaybackOrderDetailed(song).order;
}

} // namespace cv

#include "audio/playback/chord_voicing.h"

#include "model/chord_tones.h"
#include "model/number_format.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace cv {
namespace {

constexpr int kStackFloor = 58; // B flat below middle C

// One close-position stack: the class at `rotation` on the lowest key at or above `lowest`,
// each following class (circularly) on the lowest key strictly above the one before.
QList<int> closed(const QList<int>& classes, qsizetype rotation, int lowest) {
    const qsizetype n = classes.size();
    QList<int> keys;
    keys.reserve(n);
    int key = lowest + mod12(classes[rotation % n] - lowest);
    keys.append(key);
    for (qsizetype i = 1; i < n; ++i) {
        const int pc = classes[(rotation + i) % n];
        int next = key + mod12(pc - key);
        if (next <= key) next += 12;
        keys.append(next);
        key = next;
    }
    return keys;
}

// Summed distance of each note to the nearest previous note, plus the top notes' distance
// again, which favours a smooth top line.
int movement(const QList<int>& candidate, const QList<int>& prevUpper) {
    int cost = 0;
    for (int k : candidate) {
        int best = std::numeric_limits<int>::max();
        for (int p : prevUpper)
            best = std::min(best, std::abs(k - p));
        cost += best;
    }
    return cost + std::abs(candidate.last() - prevUpper.last());
}

QList<int> voiceLead(const QList<int>& pitchClasses, const std::optional<QList<int>>& prevUpper) {
    QList<int> classes;
    for (int pc : pitchClasses)
        classes.append(mod12(pc));
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    if (classes.isEmpty()) return {};

    const bool hasPrev = prevUpper && !prevUpper->isEmpty();
    QList<int> best;
    int bestCost = std::numeric_limits<int>::max();
    for (qsizetype r = 0; r < classes.size(); ++r) {
        QList<int> stack = closed(classes, r, kStackFloor);
        const int cost = hasPrev ? movement(stack, *prevUpper) : std::abs(stack[stack.size() / 2] - 64);
        if (cost < bestCost) { // a later rotation must be strictly cheaper
            bestCost = cost;
            best = std::move(stack);
        }
    }
    return best;
}

QList<int> drop2(QList<int> voicing) {
    if (voicing.size() < 3) return voicing;
    std::sort(voicing.begin(), voicing.end());
    voicing[voicing.size() - 2] -= 12;
    std::sort(voicing.begin(), voicing.end());
    return voicing;
}

} // namespace

ChordVoicing voiceChord(ChordVoicingStyle style, const QList<int>& tones, std::optional<int> bassPc,
                        const std::optional<QList<int>>& prevUpper) {
    ChordVoicing v;
    if (!tones.isEmpty()) {
        switch (style) {
        case ChordVoicingStyle::block:
            for (int pc : tones)
                v.upper.append(mod12(pc) + 60);
            break;
        case ChordVoicingStyle::smooth:
            v.upper = voiceLead(tones, prevUpper);
            break;
        case ChordVoicingStyle::rich:
            v.upper = drop2(voiceLead(tones, prevUpper));
            break;
        }
    }
    if (bassPc) v.keys.append(mod12(*bassPc) + 48);
    v.keys.append(v.upper);
    return v;
}

QList<std::optional<QList<int>>> barChordVoicings(const QList<ChordBar>& blocks, ChordVoicingStyle style,
                                                  std::optional<QList<int>>& carried) {
    QList<std::optional<QList<int>>> row;
    row.reserve(blocks.size());
    for (const ChordBar& cb : blocks) {
        std::optional<QList<int>> entry;
        if (style != ChordVoicingStyle::block && !cb.isNoChord()) {
            const QList<int> tones = ChordTones::tones(cb.chord).value_or(QList<int>{});
            if (!tones.isEmpty()) {
                entry = voiceChord(style, tones, std::nullopt, carried).upper;
                carried = entry;
            }
        }
        row.append(entry);
    }
    return row;
}

QList<QList<std::optional<QList<int>>>> songChordVoicings(const Song& song, ChordVoicingStyle style) {
    QList<QList<std::optional<QList<int>>>> out;
    out.reserve(song.bars.size());
    std::optional<QList<int>> carried;
    for (const BarPtr& bar : song.bars)
        out.append(barChordVoicings(bar->chordBars, style, carried));
    return out;
}

} // namespace cv

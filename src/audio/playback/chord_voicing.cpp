#include "audio/playback/chord_voicing.h"

#include "model/chord_tones.h"
#include "model/number_format.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace cv {
namespace {

constexpr int kStackFloor = 58; // B flat below middle C

// At most the twelve pitch classes: the stacks are built and weighed on the stack, as a song's
// voicings are all computed again after a chord edit early in it.
struct VoicingStack {
    std::array<int, 12> keys{};
    qsizetype size = 0;
};

// One close-position stack: the class at `rotation` on the lowest key at or above `lowest`,
// each following class (circularly) on the lowest key strictly above the one before.
VoicingStack closed(const VoicingStack& classes, qsizetype rotation, int lowest) {
    const qsizetype n = classes.size;
    VoicingStack stack;
    int key = lowest + mod12(classes.keys[rotation % n] - lowest);
    stack.keys[stack.size++] = key;
    for (qsizetype i = 1; i < n; ++i) {
        const int pc = classes.keys[(rotation + i) % n];
        int next = key + mod12(pc - key);
        if (next <= key) next += 12;
        stack.keys[stack.size++] = next;
        key = next;
    }
    return stack;
}

// Summed distance of each note to the nearest previous note, plus the top notes' distance
// again, which favours a smooth top line.
int movement(const VoicingStack& candidate, const QList<int>& prevUpper) {
    int cost = 0;
    for (qsizetype i = 0; i < candidate.size; ++i) {
        int best = std::numeric_limits<int>::max();
        for (int p : prevUpper)
            best = std::min(best, std::abs(candidate.keys[i] - p));
        cost += best;
    }
    return cost + std::abs(candidate.keys[candidate.size - 1] - prevUpper.last());
}

QList<int> voiceLead(const QList<int>& pitchClasses, const std::optional<QList<int>>& prevUpper) {
    // After these steps `classes` holds the distinct pitch classes in ascending order.
    std::array<bool, 12> present{};
    for (int pc : pitchClasses)
        present[std::size_t(mod12(pc))] = true;
    VoicingStack classes;
    for (int pc = 0; pc < 12; ++pc)
        if (present[std::size_t(pc)]) classes.keys[classes.size++] = pc;
    if (classes.size == 0) return {};

    const bool hasPrev = prevUpper && !prevUpper->isEmpty();
    VoicingStack best;
    int bestCost = std::numeric_limits<int>::max();
    for (qsizetype r = 0; r < classes.size; ++r) {
        const VoicingStack stack = closed(classes, r, kStackFloor);
        const int cost = hasPrev ? movement(stack, *prevUpper) : std::abs(stack.keys[stack.size / 2] - 64);
        if (cost < bestCost) { // a later rotation must be strictly cheaper
            bestCost = cost;
            best = stack;
        }
    }
    return QList<int>(best.keys.begin(), best.keys.begin() + best.size);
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

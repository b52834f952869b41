/*
 * Builds songs in layers: plain bars are made first, single bars are then replaced by changed
 * copies, and songOf puts the list into a Song together with other fields such as voltas. The
 * functions are inline so that several test sources can include them.
 */
#pragma once
// Small song fixtures shared by the tests: bars, chord blocks, notes and rests, songs.

#include "model/song.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace cv::test {

// A count of 0 gives an empty list, the usual way to an empty song.
inline QList<BarPtr> plainBars(int count) {
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i)
        bars << Bar::make();
    return bars;
}

// `count` plain bars with the given bars changed.
inline QList<BarPtr> barsWith(int count, const QList<std::pair<int, Bar::Changes>>& changes) {
    // Changes are applied in the order given, so a bar listed twice gets both. Each index must be
    // below count, as nothing checks it here.
    QList<BarPtr> bars = plainBars(count);
    for (const auto& [index, c] : changes)
        bars[index] = bars[index]->copyWith(c);
    return bars;
}

inline ChordBar chord(const char* text, double start = 0.0, double length = 4.0, double preExtension = 0.0) {
    return ChordBar{.startBeat = start,
                    .lengthBeats = length,
                    .chord = QString::fromUtf8(text),
                    .preExtension = preExtension};
}
// Takes the beats first and the text as a QString, unlike the overload above.
inline ChordBar chord(double start, double length, const QString& text) {
    return ChordBar{.startBeat = start, .lengthBeats = length, .chord = text};
}

inline Note note(double start, double length, std::optional<int> pitch = 71,
                 BowToNext bow = BowToNext::none) {
    return Note{.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .bowToNext = bow};
}
inline Note rest(double start, double length, BowToNext bow = BowToNext::none) {
    // No pitch is set on a rest.
    return Note{.startBeat = start, .lengthBeats = length, .isRest = true, .bowToNext = bow};
}

// A volta group from its endings as given.
inline VoltaPairPtr voltaGroup(const QList<VoltaEnding>& endings) {
    QList<VoltaEndingPtr> ptrs;
    for (const VoltaEnding& e : endings)
        ptrs << VoltaEnding::make(e);
    return VoltaPair::make(ptrs);
}

inline Bar::Changes jumpAt(JumpInstruction j) {
    return {.jumpInstruction = j};
}

inline SongPtr songOf(QList<BarPtr> bars, SongFields fields = {}) {
    // Replaces any bars already set in fields.
    fields.bars = std::move(bars);
    return Song::make(std::move(fields));
}

} // namespace cv::test

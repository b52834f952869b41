#pragma once
// Small song fixtures shared by the model tests.

#include "model/song.h"

#include <QList>
#include <QString>
#include <functional>

namespace cv::test {

inline QList<BarPtr> plainBars(int count) {
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i)
        bars << Bar::make();
    return bars;
}

// `count` plain bars with the given bars changed.
inline QList<BarPtr> barsWith(int count, const QList<std::pair<int, Bar::Changes>>& changes) {
    QList<BarPtr> bars = plainBars(count);
    for (const auto& [index, c] : changes)
        bars[index] = bars[index]->copyWith(c);
    return bars;
}

inline ChordBar chord(const char* text, double start = 0.0, double length = 4.0) {
    return ChordBar{.startBeat = start, .lengthBeats = length, .chord = QString::fromUtf8(text)};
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
    fields.bars = std::move(bars);
    return Song::make(std::move(fields));
}

} // namespace cv::test

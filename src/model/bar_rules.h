#pragma once
// The rules every layer asks about bar indices and repeat barlines, spelt once: whether an index names a
// bar, which barlines open and close a repeated passage, and where a repeated passage begins.

#include "model/bar.h"

#include <QList>
#include <optional>

namespace cv {

// An index from a file, the interface or arithmetic names a bar of `bars` only inside 0 .. size - 1.
inline bool validBar(const QList<BarPtr>& bars, qint64 bar) {
    return bar >= 0 && bar < bars.size();
}

// The bars after this barline repeat (a start repeat, also as half of a double repeat).
constexpr bool opensRepeat(Barline b) {
    return b == Barline::repeatStart || b == Barline::repeatBoth;
}
constexpr bool opensRepeat(std::optional<Barline> b) {
    return b && opensRepeat(*b);
}

// The bars before this barline repeat (an end repeat, also as half of a double repeat).
constexpr bool closesRepeat(Barline b) {
    return b == Barline::repeatEnd || b == Barline::repeatBoth;
}

// A repeated passage begins at `bar`: it has a start repeat of its own, or the barline before it opens
// one.
inline bool repeatStartsAt(const QList<BarPtr>& bars, qint64 bar) {
    if (!validBar(bars, bar)) return false;
    return bars[bar]->leadingRepeat || (bar > 0 && opensRepeat(bars[bar - 1]->endBarline));
}

} // namespace cv

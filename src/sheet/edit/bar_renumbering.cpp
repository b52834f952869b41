/*
 * Applies a bar index map to single indices, lists and sets; the single forms answer "none"
 * themselves without asking the map.
 */
#include "sheet/edit/bar_renumbering.h"

namespace cv {

std::optional<int> renumberedBar(std::optional<int> bar, const BarIndexMap& map) {
    return bar ? map(*bar) : std::nullopt;
}

int renumberedBarOrNone(int bar, const BarIndexMap& map) {
    if (bar < 0) return bar;
    return map(bar).value_or(-1);
}

QList<int> renumberedBars(const QList<int>& bars, const BarIndexMap& map) {
    QList<int> out;
    for (int b : bars) {
        // The duplicate check is on new indices: if old bars 4 and 5 both map to 3, one 3 remains.
        if (const auto m = map(b); m && !out.contains(*m)) out << *m;
    }
    return out;
}

QSet<int> renumberedBars(const QSet<int>& bars, const BarIndexMap& map) {
    QSet<int> out;
    for (int b : bars) {
        if (const auto m = map(b)) out.insert(*m);
    }
    return out;
}

} // namespace cv

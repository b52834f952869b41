#pragma once
// How a reference to a bar follows an insertion or deletion of bars: the operation hands out a map
// from each old bar index to its new one (none: the bar is gone), and every holder of a bar index
// (the document's selection, the page's cursors, hovers and editors) moves it through these rules.

#include <QList>
#include <QSet>
#include <functional>
#include <optional>

namespace cv {

// Where each old bar index went; none when its bar was deleted.
using BarIndexMap = std::function<std::optional<int>(int)>;

// A bar index after the change: none when it was none or its bar is gone.
std::optional<int> renumberedBar(std::optional<int> bar, const BarIndexMap& map);
// A bar index with -1 for none (-1 stays, a bar that is gone becomes -1).
int renumberedBarOrNone(int bar, const BarIndexMap& map);
// Bars that are gone drop out; the others keep their order, each once.
QList<int> renumberedBars(const QList<int>& bars, const BarIndexMap& map);
QSet<int> renumberedBars(const QSet<int>& bars, const BarIndexMap& map);

// A reference with a `bar` field (a chord slot, a note, a marker, the step cursor): it moves with
// its bar and is none when the bar is gone; the rest of it stays.
template <typename Ref>
std::optional<Ref> renumberedRef(const std::optional<Ref>& ref, const BarIndexMap& map) {
    if (!ref) return std::nullopt;
    const std::optional<int> bar = map(ref->bar);
    if (!bar) return std::nullopt;
    Ref moved = *ref;
    moved.bar = *bar;
    return moved;
}

template <typename Ref> QList<Ref> renumberedRefs(const QList<Ref>& refs, const BarIndexMap& map) {
    QList<Ref> out;
    for (const Ref& r : refs) {
        if (const auto moved = renumberedRef(std::optional<Ref>(r), map)) out << *moved;
    }
    return out;
}

} // namespace cv

/*
 * Builds the immutable volta groups and answers where their brackets start, what labels they carry
 * and how often the first ending is played. Objects come out of the `make` functions as shared
 * pointers to const, so an edit copies the ending, then the group, and leaves holders of the old
 * pointers undisturbed. Changing the pass count also touches the bars, so that function returns
 * group and bars together, and a caller has to store both to keep them in step.
 */
#include "model/volta.h"

#include "model/bar_rules.h"

#include <algorithm>

namespace cv {

VoltaEndingPtr VoltaEnding::make(VoltaEnding fields) {
    return std::make_shared<const VoltaEnding>(std::move(fields));
}

VoltaEndingPtr VoltaEnding::copyWith(QList<int> newPasses) const {
    VoltaEnding r = *this;
    r.passes = std::move(newPasses);
    return make(std::move(r));
}

VoltaPairPtr VoltaPair::make(QList<VoltaEndingPtr> endings) {
    return std::make_shared<const VoltaPair>(VoltaPair{std::move(endings)});
}

VoltaPairPtr VoltaPair::make(int volta1FirstBar, int volta1LastBar, int volta2FirstBar, int volta2LastBar,
                             SecondSegments s) {
    return make(
        {VoltaEnding::make({volta1FirstBar, volta1LastBar, s.volta1FirstBar2, s.volta1LastBar2, {1}}),
         VoltaEnding::make({volta2FirstBar, volta2LastBar, s.volta2FirstBar2, s.volta2LastBar2, {2}})});
}

VoltaPairPtr VoltaPair::copyWith(QList<VoltaEndingPtr> newEndings) const {
    return make(std::move(newEndings));
}

// An empty group answers 0 / none rather than failing.
int VoltaPair::volta1FirstBar() const {
    return endings.isEmpty() ? 0 : endings.first()->firstBar;
}

std::optional<int> VoltaPair::volta1FirstBar2() const {
    return endings.isEmpty() ? std::nullopt : endings.first()->firstBar2;
}

// With a single ending the answer is the first ending's bar, so equal results for both getters do
// not prove that two endings exist.
int VoltaPair::volta2FirstBar() const {
    if (endings.size() >= 2) return endings[1]->firstBar;
    return volta1FirstBar();
}

std::optional<int> VoltaPair::volta2FirstBar2() const {
    if (endings.size() >= 2) return endings[1]->firstBar2;
    return volta1FirstBar2();
}

// An unset firstBar2 equals no bar number, so it needs no separate check.
bool VoltaPair::isSegmentStart(int bar) const {
    return std::any_of(endings.begin(), endings.end(),
                       [bar](const VoltaEndingPtr& e) { return e->firstBar == bar || e->firstBar2 == bar; });
}

// Both ends count as inside, and both must be set before they are dereferenced.
bool VoltaPair::isContinuationSegment(int bar) const {
    return std::any_of(endings.begin(), endings.end(), [bar](const VoltaEndingPtr& e) {
        return e->hasSecondSegment() && bar >= *e->firstBar2 && bar <= *e->lastBar2;
    });
}

// Passes {3, 1} give "1.,3.", {1, 2, 3} give "1.–3.", and an empty list falls back to `number`. A
// repeated pass breaks the run: {1, 1} gives "1.,1.".
QString voltaEndingLabel(const QList<int>& passes, int number) {
    const QString stop = QStringLiteral(".");
    if (passes.isEmpty()) return QString::number(number) + stop;
    QList<int> sorted = passes;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() == 1) return QString::number(sorted.first()) + stop;
    bool run = true;
    // Widened to 64 bits so that adding 1 to the largest int cannot overflow.
    for (qsizetype i = 1; i < sorted.size() && run; ++i)
        run = qint64(sorted[i]) == qint64(sorted[i - 1]) + 1;
    if (run) {
        return QString::number(sorted.first()) + stop + QChar(0x2013) + QString::number(sorted.last()) + stop;
    }
    QStringList parts;
    for (int p : sorted)
        parts << QString::number(p) + stop;
    return parts.join(QLatin1Char(','));
}

// Counts the entries, not the highest pass: {1, 3} gives 2.
int firstEndingPassCount(const VoltaPair& group) {
    if (group.endings.isEmpty() || group.endings.first()->passes.isEmpty()) return 1;
    return static_cast<int>(group.endings.first()->passes.size());
}

// A count of 3 gives the first ending passes {1, 2, 3}, the second {4}, and the closing bar of the
// first ending a repeatCount of 4. Counts below 1 are raised to 1.
std::pair<VoltaPairPtr, QList<BarPtr>> voltaWithFirstEndingPassCount(const VoltaPairPtr& group,
                                                                     const QList<BarPtr>& bars, int count) {
    count = std::max(count, 1);
    if (!group || group->endings.isEmpty()) return {group, bars};
    QList<int> firstPasses;
    for (int p = 1; p <= count; ++p)
        firstPasses << p;
    QList<VoltaEndingPtr> endings = group->endings;
    endings[0] = endings[0]->copyWith(firstPasses);
    if (endings.size() >= 2) endings[1] = endings[1]->copyWith({count + 1});
    const int b = endings[0]->definitiveLastBar();
    QList<BarPtr> newBars = bars;
    // A bar number that fails the check leaves the bars as they were, while the group still gets
    // its new passes.
    if (validBar(newBars, b)) newBars[b] = newBars[b]->copyWith({.repeatCount = count + 1});
    return {group->copyWith(std::move(endings)), std::move(newBars)};
}

} // namespace cv

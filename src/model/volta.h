#pragma once
// Volta groups (first and second endings over a repeat) and their bracket labels and pass counts.

#include "model/bar.h"

#include <QList>
#include <memory>
#include <optional>
#include <utility>

namespace cv {

struct VoltaEnding;
using VoltaEndingPtr = std::shared_ptr<const VoltaEnding>;

// One ending (bracket) of a volta group; equality is identity.
struct VoltaEnding {
    int firstBar = 0;
    int lastBar = 0;
    std::optional<int> firstBar2; // continuation bracket after a line break
    std::optional<int> lastBar2;
    QList<int> passes; // passes through the repeat (from 1) that play this ending; empty = not stated

    static VoltaEndingPtr make(VoltaEnding fields);
    VoltaEndingPtr copyWith(QList<int> newPasses) const;

    bool hasSecondSegment() const { return firstBar2.has_value() && lastBar2.has_value(); }
    int definitiveLastBar() const { return hasSecondSegment() ? *lastBar2 : lastBar; }
};

struct VoltaPair;
using VoltaPairPtr = std::shared_ptr<const VoltaPair>;

// A volta group; equality is identity. The getters expect at least one ending.
struct VoltaPair {
    QList<VoltaEndingPtr> endings;

    static VoltaPairPtr make(QList<VoltaEndingPtr> endings);

    struct SecondSegments {
        std::optional<int> volta1FirstBar2;
        std::optional<int> volta1LastBar2;
        std::optional<int> volta2FirstBar2;
        std::optional<int> volta2LastBar2;
    };
    // Two endings from four bar numbers, with passes [1] and [2].
    static VoltaPairPtr make(int volta1FirstBar, int volta1LastBar, int volta2FirstBar, int volta2LastBar,
                             SecondSegments segments = {});

    VoltaPairPtr copyWith(QList<VoltaEndingPtr> newEndings) const;

    int volta1FirstBar() const;
    std::optional<int> volta1FirstBar2() const;
    int volta2FirstBar() const;
    std::optional<int> volta2FirstBar2() const;

    bool isSegmentStart(int bar) const;
    bool isContinuationSegment(int bar) const;
};

// The label at the start of an ending's bracket ("1.", "1.–3.", "1.,3.").
QString voltaEndingLabel(const QList<int>& passes, int number);

// Passes of the group's first ending: 1 when none are stated.
int firstEndingPassCount(const VoltaPair& group);

// The group and bars after giving the first ending `count` passes; the passage's repeat count follows.
std::pair<VoltaPairPtr, QList<BarPtr>> voltaWithFirstEndingPassCount(const VoltaPairPtr& group,
                                                                     const QList<BarPtr>& bars, int count);

} // namespace cv

#pragma once
// A page for the bar-mutation dispatcher that writes down what it was asked to do.

#include "sheet/edit/bar_mutation_dispatcher.h"

#include <QStringList>

namespace cv::test {

struct BarMutationPageLog final : BarMutationPage {
    QStringList calls;
    void moveBarMarking(int direction) override { calls << QStringLiteral("mark %1").arg(direction); }
    void openHeaderSettings() override { calls << QStringLiteral("header"); }
    void openHarmonyAnalysis() override { calls << QStringLiteral("harmony"); }
    void openArrangementCheck() override { calls << QStringLiteral("arrangement"); }
};

} // namespace cv::test

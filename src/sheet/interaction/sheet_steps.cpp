/*
 * Steps and clamps the sheet's small number fields with integer functions that keep no state, so
 * any call order works.
 */
#include "sheet/interaction/sheet_steps.h"

#include <algorithm>

namespace cv {

int clampTimeSigNumerator(int num) {
    return std::clamp(num, kTimeSigNumeratorMin, kTimeSigNumeratorMax);
}

int timeSigDenominatorUp(int den) {
    if (den <= 0) return 1;
    // Tested before doubling, so 8 and 12 both end at 16 and a huge value cannot overflow.
    if (den >= kTimeSigDenominatorMax / 2) return kTimeSigDenominatorMax;
    return den * 2;
}

int timeSigDenominatorDown(int den) {
    return den > 1 ? den / 2 : 1;
}

int repeatCountStart(int stored) {
    return stored > 1 ? clampRepeatCount(stored) : kRepeatCountMin;
}

int clampRepeatCount(int count) {
    return std::clamp(count, kRepeatCountMin, kRepeatCountMax);
}

int voltaPassesStart(int stored) {
    // 0 or less gives 1; 12 passes come back as 8.
    return stored > 0 ? clampVoltaPasses(stored) : kVoltaPassesMin;
}

int clampVoltaPasses(int passes) {
    return std::clamp(passes, kVoltaPassesMin, kVoltaPassesMax);
}

QString voltaPassesLabel(int passes) {
    if (passes <= 1) return QStringLiteral("1.");
    return QStringLiteral("1.\u2013%1.").arg(passes);
}

} // namespace cv

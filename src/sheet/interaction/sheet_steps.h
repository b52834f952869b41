#pragma once
// The bounds of the small number steppers of the sheet and its dialogs: time-signature parts,
// repeat counts and the passes of a first ending. Every step is kept inside its bounds.

#include <QString>

namespace cv {

inline constexpr int kTimeSigNumeratorMin = 1;
inline constexpr int kTimeSigNumeratorMax = 32;
inline constexpr int kTimeSigDenominatorMax = 16;
inline constexpr int kRepeatCountMin = 2;
inline constexpr int kRepeatCountMax = 99;
inline constexpr int kVoltaPassesMin = 1;
inline constexpr int kVoltaPassesMax = 8;

// The numerator kept between 1 and 32.
int clampTimeSigNumerator(int num);
// One step up from a denominator: doubled, but never past 16 (12 gives 16, not 24); 1 from none.
int timeSigDenominatorUp(int den);
// One step down: halved (whole-number division), never below 1.
int timeSigDenominatorDown(int den);

// The count a repeat stepper starts from: the stored one when above 1, else 2.
int repeatCountStart(int stored);
int clampRepeatCount(int count);

// The passes a volta stepper starts from: the stored number when above 0, else 1.
int voltaPassesStart(int stored);
int clampVoltaPasses(int passes);
// "1." for one pass, "1.–k." for k passes.
QString voltaPassesLabel(int passes);

} // namespace cv

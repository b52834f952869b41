#pragma once
// The two small dialogs of a time-signature change at a bar: picking numerator and denominator, and
// the question whether to cut the content that would no longer fit.

#include "i18n/cv_strings.h"
#include "model/song_bar_table.h"
#include "platform/async_result.h"
#include "sheet/edit/time_sig_ops.h"

#include <QList>
#include <optional>

class QWidget;

namespace cv {

inline constexpr int kTimeSigDialogMaxWidth = 330;
inline constexpr int kTimeSigCutDialogMaxWidth = 380;
// Overflowing bars the cut question names one by one; the rest it only counts.
inline constexpr int kTimeSigCutListed = 3;

// Steppers start at `num`/`den`; the answer is the chosen signature, none when cancelled or closed
// by a click beside the dialog. `barNumber` counts from 1.
AsyncResult<std::optional<TimeSig>> showTimeSigDialog(QWidget* context, const CvStrings& strings,
                                                      int barNumber, int num, int den);

// True: cut and set. False or none (a click beside it): leave the song as it is.
AsyncResult<std::optional<bool>> showTimeSigCutDialog(QWidget* context, const CvStrings& strings,
                                                      const QList<TimeSigOverflow>& overflow);

} // namespace cv

#pragma once
// How a line shares its width among its bars, and the facts about its bars that decide it: bar lengths
// alone for chord charts, and for lines that show notes or a staff a balance towards the bars that hold
// more distinct note starts (and repeat signs), within bounds of the plain share.

#include "page/line_inputs.h"
#include "settings/app_settings.h"

#include <QList>

namespace cv {

// slotSpans[i], or 1 for a bar outside the list.
int slotSpanOf(const LineData& line, int i);
// Local indices of the bars that head a slot: every bar but those a multi-bar rest covers.
QList<int> slotHeadsOf(const LineData& line);

// Some bar shows a five-line staff.
bool lineHasStaff(const LineData& line, const AppSettings& settings);
// Some bar shows notation without rhythm slashes.
bool lineShowsNotes(const LineData& line, const AppSettings& settings);
// Some plain bar (not part of a multi-bar rest) has lyrics.
bool lineHasVisibleLyrics(const LineData& line);
// Height of the lyrics row under the bars; 0 when it is not shown.
double lyricsZoneHeight(const LineData& line, const AppSettings& settings);

// Distinct start beats of the bar's notes (else of its chord blocks), plus 2.
double barDemand(const LineData& line, const Bar& bar, int i);

// One width per slot head, together `available` wide.
QList<double> computeSlotWidths(const LineData& line, const AppSettings& settings, const QList<int>& heads,
                                double available);
// One width per bar of the line: the slot widths on the heads, 0 for the bars a multi-bar rest covers.
QList<double> computeBarWidths(const LineData& line, const AppSettings& settings, double available);
// 0, then the running sums of the widths: one more entry than widths.
QList<double> barLeftsOf(const QList<double>& widths);

} // namespace cv

#pragma once
// Time-signature changes at a bar: the bars they reach, the content that no longer fits, and the
// cut the user confirmed.

#include "model/song_bar_table.h"
#include "sheet/edit/edit_outcome.h"

#include <QList>
#include <optional>

namespace cv {

// One bar of the scope whose content runs past the new length.
struct TimeSigOverflow {
    int bar = 0;    // counted from 1
    int chords = 0; // chord blocks ending past the new length
    int notes = 0;  // notes and rests ending past it
    friend bool operator==(const TimeSigOverflow&, const TimeSigOverflow&) = default;
};

// From `bar` up to the bar before the next one with a time signature of its own.
QList<int> timeSigScope(const Song& song, int bar);
QList<TimeSigOverflow> timeSigOverflow(const Song& song, const QList<int>& bars, double length);
// The bar with chord blocks and notes cut to `length` beats.
BarPtr barCutTo(const Bar& bar, double length);

// What a change at a bar would do, before the user is asked: `sig` none removes the bar's own
// time signature. None for a bar outside the song or a signature without positive parts.
struct TimeSigPlan {
    double length = 0.0;
    QList<int> scope;
    QList<TimeSigOverflow> overflow; // not empty: the page asks before cutting
};
std::optional<TimeSigPlan> planTimeSigChange(const Song& song, int bar, std::optional<TimeSig> sig);

// The change itself, on the song of the moment (the user may have been asked meanwhile).
EditOutcome applyTimeSigChange(const Song& song, int bar, std::optional<TimeSig> sig,
                               const TimeSigPlan& plan);

} // namespace cv

#pragma once
// The keyboard step cursor of note edit mode as plain rules: its stops in a bar, where the arrows take
// it, the pitch a note placed at it gets (with the pending accidental of that very position), the
// accidental cycle, what Enter does there (place, select, replace) and how a triplet is entered member
// by member, and where the cursor stands behind a note.

#include "model/song.h"

#include <QList>
#include <optional>
#include <set>

namespace cv {

struct StepCursor {
    int bar = 0;
    double beat = 0;
    int step = 0; // 0 the middle staff line, +1 one diatonic step up
    friend bool operator==(const StepCursor&, const StepCursor&) = default;
};

// An accidental waiting at one position of the cursor: -1 flat, 0 natural, +1 sharp.
struct PendingAccidental {
    int accidental = 0;
    int bar = 0;
    double beat = 0;
    int step = 0;
    friend bool operator==(const PendingAccidental&, const PendingAccidental&) = default;
};

inline constexpr int kCursorLowestStep = -10;
inline constexpr int kCursorHighestStep = 12;

// 12 in the bass clef, else 0.
int clefStepOffsetOf(const Song& song);
// The highest step a placed note's pitch is taken from: 8 in the treble clef, 9 in the bass clef.
int maxNoteStepOf(const Song& song);

// The accidental of `pending` when it was set at exactly this bar, step and beat (within 1e-4).
std::optional<int> pendingAccidentalAt(const std::optional<PendingAccidental>& pending, int bar, int step,
                                       double beat);

// The stops of a bar, ascending: 0, every grid point below the bar end and every note start, each
// rounded to 1/96 beat. A grid finer than 1/96 beat gives no further stops; 0 or less gives none.
QList<double> cursorStops(const Song& song, int bar, double gridBeats);

// The column grid of the arrows: 0.25 beat with Shift, else one grid step of the settings (an
// unoffered subdivision counts as the default 2).
double cursorGridBeats(bool fine, double subdivisionsPerBeat);

// The cursor after one arrow press (column -1, 0, +1; staff delta); bars change by one at most.
StepCursor movedCursor(const Song& song, const StepCursor& cursor, int columnDelta, bool fine, int staffDelta,
                       double subdivisionsPerBeat);

// The pitch a note placed on (bar, step, beat) gets: the pending accidental there on the step's
// natural, else the key (when accidentals follow the key) and the chord sounding there.
int resolvePlacedPitch(const Song& song, int bar, int step, double beat, bool keyBasedAccidentals,
                       const std::optional<PendingAccidental>& pending);

// The accidental key at the cursor: none -> sharp -> flat -> natural -> sharp, skipping once the one
// that gives the pitch the cursor resolves to already.
struct AccidentalCycle {
    PendingAccidental pending;
    int auditionPitch = 0;
};
AccidentalCycle cycledCursorAccidental(const Song& song, const StepCursor& cursor, bool keyBasedAccidentals,
                                       const std::optional<PendingAccidental>& current);

// The cursor behind a note of `start` and `length` in `bar`: past the bar end beat 0 of the next bar
// that is not hidden (the bar's last position when there is none); the step stays.
StepCursor advanceCursor(const Song& song, int bar, int step, double length, double start);
// Behind the latest-ending note of the last bar that has notes, on step 0; none without notes.
std::optional<StepCursor> lastManualNoteCursor(const Song& song);

// What Enter does at the cursor (without triplet entry).
struct CursorEnterPlan {
    enum class Kind { nothing, place, select, replace };
    Kind kind = Kind::nothing;
    Note note;                        // place, replace: the note to put in
    int noteIndex = 0;                // select: the note found at the cursor
    std::optional<double> resizeTo;   // select: the length it takes
    std::optional<StepCursor> cursor; // place: the cursor behind the new note
};
CursorEnterPlan planCursorEnter(const Song& song, const StepCursor& cursor, double activeNoteValue,
                                bool keyBasedAccidentals, const std::optional<PendingAccidental>& pending);

// The triplet under construction, as its controller holds it.
struct TripletUnderConstruction {
    std::optional<int> bar;
    double startBeat = 0;
    std::set<int> filled;
    double noteValue = 0;
    bool active() const { return !filled.empty() && filled.size() < 3; }
};

// One member of a triplet at the cursor.
struct TripletEnterPlan {
    enum class Kind { nothing, finished, place };
    Kind kind = Kind::nothing; // finished: no free slot was left; the triplet ends, nothing placed
    Note note;
    bool startsTriplet = false;     // the controller starts (bar, base value, start) with slot 0
    bool resetOtherBar = false;     // a triplet in another bar is dropped first
    std::optional<int> slot;        // continuing: the slot that is filled
    bool completes = false;         // the third member: the controller resets, the ratio goes back to 1
    double baseValue = 0;           // the triplet's base value
    std::optional<StepCursor> next; // the cursor afterwards
};
TripletEnterPlan planTripletEnter(const Song& song, const StepCursor& cursor, double activeNoteValue,
                                  const TripletUnderConstruction& triplet, int pitch);

} // namespace cv

/*
 * Turns a song, a cursor position and a few settings into new positions and plans, without
 * changing the song or keeping state between calls. Movement picks from a bar's sorted stops;
 * pitch comes from the staff step plus either a pending accidental or the key and the sounding
 * chord. The Enter planners build on that pitch and return what the caller is to carry out. A
 * pending accidental counts only at the position it was set for, so moving the cursor away makes
 * it ineffective without clearing it.
 */
#include "sheet/interaction/step_cursor_rules.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "model/song_bounds.h"
#include "model/song_geometry.h"
#include "sheet/engrave/step_cursor.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr double kStopsPerBeat = 96.0;

// Puts grid points and note starts on one raster, so a grid point and a note start that differ
// only by floating-point noise become the same double and the set keeps one stop. Thirds fit
// exactly: 1/3 beat is 32/96.
double roundTo96(double beat) {
    return std::round(beat * kStopsPerBeat) / kStopsPerBeat;
}

// Both edges are shifted down by the tolerance, so a beat a hair before a boundary belongs to the
// later chord: with blocks at 0-2 and 2-4, 1.99999 finds the second. A no-chord block gives null
// just as a gap does. The pointer refers into the bar and must not outlive its chord list.
const ChordBar* soundingChordAt(const Bar& bar, double beat) {
    for (const ChordBar& c : bar.chordBars) {
        if (c.startBeat - kBeatEps <= beat && beat < c.startBeat + c.lengthBeats - kBeatEps)
            return c.isNoChord() ? nullptr : &c;
    }
    return nullptr;
}

int naturalOfStep(const Song& song, int step) {
    return midiFromStaffStep(std::clamp(step, kCursorLowestStep, maxNoteStepOf(song)),
                             clefStepOffsetOf(song));
}

} // namespace

int clefStepOffsetOf(const Song& song) {
    return song.clef == Clef::bass ? kBassClefStepOffset : 0;
}

int maxNoteStepOf(const Song& song) {
    return song.clef == Clef::bass ? 9 : 8;
}

// A pending natural comes back as 0, which is a set value and differs from nullopt; callers must
// test presence, not truth of the number.
std::optional<int> pendingAccidentalAt(const std::optional<PendingAccidental>& pending, int bar, int step,
                                       double beat) {
    if (!pending || pending->bar != bar || pending->step != step || std::abs(pending->beat - beat) > kBeatEps)
        return std::nullopt;
    return pending->accidental;
}

QList<double> cursorStops(const Song& song, int bar, double gridBeats) {
    if (!validBar(song.bars, bar)) return {};
    const double length = barLengthInBeatsAt(song, bar);
    // The set sorts and merges duplicates; seeding it with 0 means a valid bar never yields an
    // empty list.
    std::set<double> stops{0.0};
    if (gridBeats > 0) {
        // Stops are 1/96 beat apart at the finest, so a finer grid adds nothing: this also bounds the
        // loop whatever grid comes in.
        const double grid = std::max(gridBeats, 1.0 / kStopsPerBeat);
        const double count = std::min(std::ceil(length / grid), std::ceil(length * kStopsPerBeat) + 1);
        // Each point is computed from its index, so rounding errors do not add up. Four beats with
        // a grid of 0.5 give 0 to 3.5; the check below drops a point that rounding up the count
        // would put on the bar end.
        for (int i = 0; i < int(count); ++i) {
            const double b = i * grid;
            if (b < length - kBeatEps) stops.insert(roundTo96(b));
        }
    }
    for (const Note& n : song.bars[bar]->notes) {
        if (n.startBeat >= -kBeatEps && n.startBeat < length - kBeatEps) stops.insert(roundTo96(n.startBeat));
    }
    return {stops.begin(), stops.end()};
}

double cursorGridBeats(bool fine, double subdivisionsPerBeat) {
    if (fine) return 0.25;
    return 1.0 / boundedGridSubdivisions(subdivisionsPerBeat).value_or(2.0);
}

StepCursor movedCursor(const Song& song, const StepCursor& cursor, int columnDelta, bool fine, int staffDelta,
                       double subdivisionsPerBeat) {
    StepCursor next = cursor;
    const double grid = cursorGridBeats(fine, subdivisionsPerBeat);
    if (columnDelta < 0) {
        const QList<double> stops = cursorStops(song, cursor.bar, grid);
        // The stops ascend, so the last one assigned is the nearest below: from 0.75 with stops 0,
        // 0.5 and 1 the cursor goes to 0.5.
        std::optional<double> below;
        for (const double s : stops) {
            if (s < cursor.beat - kBeatEps) below = s;
        }
        if (below) {
            next.beat = *below;
        } else if (cursor.bar <= 0) {
            next.bar = 0;
            next.beat = 0;
        } else {
            // Going left enters the previous bar at its last stop, for example 3.5 in a four-beat
            // bar on a half-beat grid.
            next.bar = cursor.bar - 1;
            const QList<double> before = cursorStops(song, next.bar, grid);
            next.beat = before.isEmpty() ? 0.0 : before.last();
        }
    } else if (columnDelta > 0) {
        const QList<double> stops = cursorStops(song, cursor.bar, grid);
        const auto above =
            std::find_if(stops.begin(), stops.end(), [&](double s) { return s > cursor.beat + kBeatEps; });
        // Rightwards, the next bar is entered at 0; in the last bar the cursor stays on the final
        // stop.
        if (above != stops.end()) {
            next.beat = *above;
        } else if (validBar(song.bars, cursor.bar + 1)) {
            next.bar = cursor.bar + 1;
            next.beat = 0;
        } else if (!stops.isEmpty()) {
            next.beat = stops.last();
        }
    }
    if (staffDelta != 0)
        next.step = std::clamp(cursor.step + staffDelta, kCursorLowestStep, kCursorHighestStep);
    return next;
}

int resolvePlacedPitch(const Song& song, int bar, int step, double beat, bool keyBasedAccidentals,
                       const std::optional<PendingAccidental>& pending) {
    // The cursor may stand higher than notes are allowed to: on step 12 in the treble clef the
    // pitch is taken from step 8.
    const int clamped = std::clamp(step, kCursorLowestStep, maxNoteStepOf(song));
    const int clef = clefStepOffsetOf(song);
    // The pending accidental belongs to the cursor's own step, which may lie beyond the clamp.
    if (const std::optional<int> acc = pendingAccidentalAt(pending, bar, step, beat))
        return midiFromStaffStep(clamped, clef) + *acc;
    const ChordBar* chord = validBar(song.bars, bar) ? soundingChordAt(*song.bars[bar], beat) : nullptr;
    return pitchForStaffStepInChord(clamped, chord ? ChordTones::tones(chord->chord) : std::nullopt, clef,
                                    keyBasedAccidentals ? song.keySigFlats : 0,
                                    keyBasedAccidentals ? song.keySigSharps : 0,
                                    chord ? ChordTones::preferFlat(chord->chord) : true)
        .pitch;
}

AccidentalCycle cycledCursorAccidental(const Song& song, const StepCursor& cursor, bool keyBasedAccidentals,
                                       const std::optional<PendingAccidental>& current) {
    // This natural uses the same clamp as resolvePlacedPitch, which keeps the comparison of the
    // two pitches below valid at the staff's extremes.
    const int natural = naturalOfStep(song, cursor.step);
    const int resolved =
        resolvePlacedPitch(song, cursor.bar, cursor.step, cursor.beat, keyBasedAccidentals, current);
    const std::optional<int> now = pendingAccidentalAt(current, cursor.bar, cursor.step, cursor.beat);
    const auto after = [](std::optional<int> a) { return !a || *a == 0 ? 1 : *a == 1 ? -1 : 0; };
    int next = after(now);
    // If the key makes a natural of 65 sound as 66, a first press on sharp would change nothing,
    // so it goes on to flat, 64. Once an accidental is pending here, the resolved pitch already
    // contains it and the next one always differs, so nothing is skipped.
    if (natural + next == resolved) next = after(next);
    return {PendingAccidental{next, cursor.bar, cursor.beat, cursor.step}, natural + next};
}

StepCursor advanceCursor(const Song& song, int bar, int step, double length, double start) {
    // Length and start swap places between the two signatures; both are doubles, so a mix-up would
    // compile.
    const auto [b, beat] = stepCursorAdvance(song, bar, start, length);
    return {b, beat, step};
}

std::optional<StepCursor> lastManualNoteCursor(const Song& song) {
    for (int b = int(song.bars.size()) - 1; b >= 0; --b) {
        const QList<Note>& notes = song.bars[b]->notes;
        if (notes.isEmpty()) continue;
        const Note* last = &notes.first();
        for (const Note& n : notes) {
            // Ends are compared, not starts: a note at 0 lasting 4 beats beats one at 3 lasting
            // 0.5. On equal ends the earlier list entry stays.
            if (n.startBeat + n.lengthBeats > last->startBeat + last->lengthBeats) last = &n;
        }
        return advanceCursor(song, b, 0, last->lengthBeats, last->startBeat);
    }
    return std::nullopt;
}

CursorEnterPlan planCursorEnter(const Song& song, const StepCursor& cursor, double activeNoteValue,
                                bool keyBasedAccidentals, const std::optional<PendingAccidental>& pending) {
    CursorEnterPlan plan;
    if (!validBar(song.bars, cursor.bar)) return plan;
    const QList<Note>& notes = song.bars[cursor.bar]->notes;
    Note placed;
    placed.startBeat = cursor.beat;
    placed.lengthBeats = activeNoteValue;
    placed.pitchMidi =
        resolvePlacedPitch(song, cursor.bar, cursor.step, cursor.beat, keyBasedAccidentals, pending);
    placed.forcedAcc = pendingAccidentalAt(pending, cursor.bar, cursor.step, cursor.beat);

    // Stops are rounded to 1/96 beat and can lie up to about 0.0052 from the real note start, so
    // kBeatEps would be too narrow. The window of 0.01 still stays below one raster step of about
    // 0.0104.
    const auto found = std::find_if(notes.begin(), notes.end(), [&](const Note& n) {
        return std::abs(n.startBeat - cursor.beat) < 0.01;
    });
    if (found == notes.end()) {
        plan.kind = CursorEnterPlan::Kind::place;
        plan.note = placed;
        plan.cursor = advanceCursor(song, cursor.bar, cursor.step, activeNoteValue, cursor.beat);
        return plan;
    }
    const Note& n = *found;
    const int index = int(found - notes.begin());
    const bool triplet = n.tupletRatio.has_value();
    // A note without a pitch counts as being on the cursor's step.
    const bool sameStep =
        !n.pitchMidi || staffStepFromMidi(*n.pitchMidi, clefStepOffsetOf(song)) == cursor.step;
    if (!n.isRest && sameStep) {
        plan.kind = CursorEnterPlan::Kind::select;
        plan.noteIndex = index;
        if (!triplet) plan.resizeTo = activeNoteValue;
        return plan;
    }
    // A rest also arrives here, whatever its step, and is replaced by the new note. The plan's
    // cursor stays unset.
    if (!triplet) {
        plan.kind = CursorEnterPlan::Kind::replace;
        plan.note = placed;
        return plan;
    }
    // A triplet member on another step keeps its place in the triplet, when the active value fits it.
    if (std::abs(activeNoteValue - 3.0 * n.lengthBeats / 2.0) >= 0.001) {
        // A member of 1/3 beat belongs to base value 0.5, so an active value of 1 does not fit and
        // the member is only selected, without a new length.
        plan.kind = CursorEnterPlan::Kind::select;
        plan.noteIndex = index;
        return plan;
    }
    plan.kind = CursorEnterPlan::Kind::replace;
    // Copying the old member preserves its start, length, index and ratio; only what belongs to
    // the new pitch is overwritten, and the bow is not carried over.
    plan.note = n;
    plan.note.isRest = false;
    plan.note.bowToNext = BowToNext::none;
    plan.note.pitchMidi = placed.pitchMidi;
    plan.note.forcedAcc = placed.forcedAcc;
    return plan;
}

TripletEnterPlan planTripletEnter(const Song& song, const StepCursor& cursor, double activeNoteValue,
                                  const TripletUnderConstruction& triplet, int pitch) {
    TripletEnterPlan plan;
    if (!validBar(song.bars, cursor.bar)) return plan;
    const double length = barLengthInBeatsAt(song, cursor.bar);
    const bool continuing = triplet.active() && triplet.bar == cursor.bar;
    // A running triplet keeps its own base value even if the active value has changed since. Three
    // members fill two base values: for 1, each lasts 2/3 beat.
    const double a = continuing ? triplet.noteValue : activeNoteValue;
    const double member = 2.0 * a / 3.0;
    plan.baseValue = a;
    plan.note.lengthBeats = member;
    plan.note.pitchMidi = pitch;
    plan.note.tupletRatio = 3;
    const auto cursorAt = [&](double beat) {
        // The cursor stays in this bar: a triplet ending at beat 4 of a four-beat bar leaves it
        // just short of 4.
        return StepCursor{cursor.bar, std::clamp(beat, 0.0, std::max(0.0, length - kBeatEps)), cursor.step};
    };
    if (continuing) {
        // The lowest free slot is filled, regardless of the cursor's beat.
        int slot = -1;
        for (int s = 0; s < 3; ++s) {
            if (!triplet.filled.contains(s)) {
                slot = s;
                break;
            }
        }
        if (slot < 0) {
            plan.kind = TripletEnterPlan::Kind::finished;
            return plan;
        }
        plan.kind = TripletEnterPlan::Kind::place;
        plan.slot = slot;
        plan.note.startBeat = triplet.startBeat + slot * member;
        plan.note.tupletIndex = slot;
        std::set<int> filled = triplet.filled;
        filled.insert(slot);
        plan.completes = filled.size() >= 3;
        std::optional<int> free;
        for (int s = 0; s < 3 && !free; ++s) {
            if (!filled.contains(s)) free = s;
        }
        // With base value 1 and only slot 1 filled, slot 0 is placed and the cursor goes to slot
        // 2, at start + 4/3; a complete triplet sends it to start + 2.
        plan.next = cursorAt(plan.completes || !free ? triplet.startBeat + 2.0 * a
                                                     : triplet.startBeat + *free * member);
        return plan;
    }
    // The whole triplet must fit: base value 1 at beat 3 would need beat 5, so a four-beat bar
    // yields nothing.
    if (cursor.beat + 2.0 * a > length + kBeatEps) return plan;
    plan.kind = TripletEnterPlan::Kind::place;
    plan.startsTriplet = true;
    plan.resetOtherBar = triplet.active() && triplet.bar != cursor.bar;
    plan.note.startBeat = cursor.beat;
    plan.note.tupletIndex = 0;
    plan.next = cursorAt(cursor.beat + member);
    return plan;
}

} // namespace cv

/*
 * Turns a pointer position over one bar into a beat, a staff step, a note index and finally one
 * action or preview. Horizontal positions go through the bar's spacing to a beat: the raw beat
 * finds what lies under the pointer, while the grid-snapped beat says where a new note goes.
 * Previews and clicks share these helpers, so a change to hit testing or snapping moves both
 * together. The functions keep no state and work from their arguments alone; the caller has to
 * carry out the returned action and remember a triplet between taps.
 */
#include "sheet/interaction/staff_click_rules.h"

#include "model/auto_chord_notes.h"
#include "model/beat_tolerance.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "sheet/edit/note_place_rules.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Half-open range moved back by the tolerance, so a beat on the border belongs to the later block:
// with two notes of length 1 at 0 and 1, beat 1 falls to the second even when rounding left it a
// hair below 1.
bool covers(double start, double length, double beat) {
    return start - kBeatEps <= beat && beat < start + length - kBeatEps;
}

// A clamp whose bounds may not invert: callers pass lo <= hi.
double clampInto(double v, double lo, double hi) {
    return std::min(std::max(v, lo), hi);
}

int pc(int pitch) {
    // The remainder keeps the sign of a negative pitch, hence the second round: -1 gives -1, then
    // 11.
    return ((pitch % 12) + 12) % 12;
}

double gridOf(const StaffClickBar& b) {
    // Without a positive subdivision the grid is a whole beat, so the snapping functions never
    // divide by zero.
    return b.effectiveSubdivisions > 0 ? 1 / b.effectiveSubdivisions : 1;
}

// The beat under a head centre at dx from beat 0, and the grid.
double beatUnder(const StaffClickBar& b, double dx) {
    // The limit is taken in display pixels because the spacing need not be linear in beats; the
    // floor of 0 keeps the clamp range from inverting.
    const double maxDx = std::max(0.0, b.spacing.effBeat(b.barLength) * b.pxPerBeat);
    return b.spacing.beatFrom(clampInto(dx, 0, maxDx), b.pxPerBeat);
}

// The last place a note may start: one grid step before the end, but never before beat 0 (a grid
// coarser than the bar would otherwise invert the range).
double lastStart(const StaffClickBar& b) {
    // A 4-beat bar on a half-beat grid gives 3.5; a 1-beat grid in a half-beat bar gives 0.
    return std::max(0.0, b.barLength - gridOf(b));
}

bool samePitch(const Note& a, const Note& b) {
    return a.pitchMidi == b.pitchMidi;
}

bool carriesAutoNotes(const ChordBar& c) {
    const QString t = c.chord.trimmed();
    return !c.isNoChord() && t != QStringLiteral("/") && !t.isEmpty();
}

} // namespace

// Takes the lowest free slot, so a gap is filled before later slots. No value means all three are
// filled, which tripletTap answers by finishing the triplet.
std::optional<int> TripletUnderWay::nextSlot() const {
    for (int s = 0; s < 3; ++s) {
        if (!filledSlots.contains(s)) return s;
    }
    return std::nullopt;
}

double rawBeatFromX(const StaffClickBar& b, double x) {
    return beatUnder(b, x - b.left);
}

double snapBeat(const StaffClickBar& b, double x) {
    const double beat = beatUnder(b, x - b.left - 12.5);
    const double g = gridOf(b);
    // On a half-beat grid 1.3 becomes 2.6 steps, rounds to 3 and gives 1.5. In a 4-beat bar 3.9
    // rounds to 4 and is pulled back to 3.5.
    return clampInto(std::round(beat / g) * g, 0, lastStart(b));
}

double softSnapBeat(const StaffClickBar& b, double x) {
    const double beat = beatUnder(b, x - b.left - 12.5);
    const double g = gridOf(b);
    // Beat 1.3 with the grid point at 1.5 moves by 0.15 of the 0.2 between them, to 1.33.
    return clampInto(beat + (std::round(beat / g) * g - beat) * 0.15, 0, lastStart(b));
}

int staffStep(const StaffClickBar& b, double y) {
    // y grows downwards, so steps above the middle line are positive. A step is 4.5 high: 10 above
    // the line is 2.22 and rounds to 2.
    return std::clamp(static_cast<int>(std::lround((b.middleY - y) / 4.5)), -10, 12);
}

double softStaffStep(const StaffClickBar& b, double y) {
    const double v = clampInto((b.middleY - y) / 4.5, -10.0, 12.0);
    // 10 above the line is 2.22 and is drawn to about 2.09. Clamping comes first, so the result
    // stays inside the same bounds as staffStep.
    return v + (std::round(v) - v) * 0.6;
}

// The result points into b.chordBars and is valid only while that list lives unchanged.
const ChordBar* spellingChordAt(const StaffClickBar& b, double beat) {
    for (const ChordBar& c : b.chordBars) {
        if (!covers(c.startBeat, c.lengthBeats, beat)) continue;
        return c.isNoChord() ? nullptr : &c;
    }
    return nullptr;
}

DiatonicPreview diatonicPreview(const StaffClickBar& b, QPointF pointer) {
    if (!b.modeB) return {};
    const int s = staffStep(b, pointer.y());
    // The chord is looked up at the snapped beat, not under the raw pointer, so that near a chord
    // change the pitch is spelt by the block in which the note will start. Without a chord there
    // are no tones and flats are preferred.
    const ChordBar* chord = spellingChordAt(b, snapBeat(b, pointer.x()));
    const std::optional<QList<int>> tones = chord ? ChordTones::tones(chord->chord) : std::nullopt;
    const bool preferFlat = chord ? ChordTones::preferFlat(chord->chord) : true;
    const bool keyBased = b.accidentalMode == AccidentalDisplayMode::keyBased;
    const int sharps = keyBased ? b.keySharps : 0;
    const int flats = keyBased ? b.keyFlats : 0;
    const StaffPitch sp = pitchForStaffStepInChord(s, tones, b.clefStepOffset, flats, sharps, preferFlat);
    DiatonicPreview out;
    out.pitch = sp.pitch;
    // In key-based display the glyph is worked out again from the finished pitch and the key;
    // otherwise the one found along with the pitch is kept.
    out.accidental =
        keyBased ? keyAwareStaffPosition(sp.pitch, tones, preferFlat, b.keyFlats, b.clefStepOffset).glyph
                 : sp.glyph;
    out.isChordTone = tones && tones->contains(pc(sp.pitch));
    return out;
}

double noteHeadYInLayer(int clefStepOffset, bool modeB, std::optional<int> pitch, double middleY,
                        std::optional<int> overrideStep, double vScale) {
    if (!modeB) return middleY;
    if (!pitch) return middleY + 4.5 * vScale;
    // A given step wins over the one derived from the pitch. The scale stretches only the distance
    // from the middle line, which itself stays put.
    const int s = overrideStep ? *overrideStep : staffStepFromMidi(*pitch, clefStepOffset);
    return middleY - s * 4.5 * vScale;
}

double spelledNoteHeadY(const StaffClickBar& b, const Note& note) {
    if (!b.modeB) return b.middleY;
    if (!note.pitchMidi) return b.middleY + 4.5;
    const int pitch = *note.pitchMidi;
    int s = 0;
    if (note.forcedAcc) {
        // Taking the forced accidental off the pitch gives the staff position the note is written
        // on: 61 with +1 sits where 60 does, with -1 where 62 does.
        s = staffStepFromMidi(pitch - *note.forcedAcc, b.clefStepOffset);
    } else {
        // Spelt by the chord block sounding there; empty and N.C. blocks are passed over.
        const ChordBar* chord = nullptr;
        for (const ChordBar& c : b.chordBars) {
            if (c.chord.trimmed().isEmpty() || c.isNoChord()) continue;
            if (covers(c.startBeat, c.lengthBeats, note.startBeat)) {
                chord = &c;
                break;
            }
        }
        const std::optional<QList<int>> tones = chord ? ChordTones::tones(chord->chord) : std::nullopt;
        const bool preferFlat = chord ? ChordTones::preferFlat(chord->chord) : true;
        s = b.accidentalMode == AccidentalDisplayMode::keyBased
                ? keyAwareStaffPosition(pitch, tones, preferFlat, b.keyFlats, b.clefStepOffset).step
                : staffPositionForChordTone(pitch, preferFlat, b.clefStepOffset).step;
    }
    return b.middleY - s * 4.5;
}

// Two passes: a note that covers the beat wins at once, and only when none does are triplet
// members searched for the nearest one. Callers rely on -1 for no hit, and a rest can be returned
// too.
int hitTestNote(const StaffClickBar& b, double beat) {
    for (int i = 0; i < b.notes.size(); ++i) {
        if (covers(b.notes[i].startBeat, b.notes[i].lengthBeats, beat)) return i;
    }
    // Triplet members are narrow: a click just beside one still takes it.
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < b.notes.size(); ++i) {
        const Note& n = b.notes[i];
        if (!n.tupletRatio) continue;
        double d = 0;
        if (beat < n.startBeat) {
            d = n.startBeat - beat;
        } else if (beat >= n.startBeat + n.lengthBeats) {
            d = beat - (n.startBeat + n.lengthBeats);
        }
        // For a member from 1 to 1.333, beat 1.4 is 0.067 away and counts, 1.45 is 0.117 away and
        // does not. At equal distance the earlier member stays.
        if (d < 0.1 && (best < 0 || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool pointerOnNote(const StaffClickBar& b, int i, QPointF pointer) {
    if (i < 0 || i >= b.notes.size()) return false;
    const Note& n = b.notes[i];
    // Without a pitch there is no head height to compare, so the column alone decides.
    if (!n.pitchMidi) return true;
    const int s = staffStep(b, pointer.y());
    bool anyAtBeat = false;
    for (const StepAtBeat& slot : b.occupiedSlots) {
        if (std::abs(slot.beat - n.startBeat) >= kBeatEps) continue;
        anyAtBeat = true;
        // One step either way still counts as on the head.
        if (std::abs(slot.step - s) <= 1) return true;
    }
    // When no drawn piece starts at the note's beat, its height cannot be judged and the note
    // counts as hit.
    return !anyAtBeat;
}

double tieSourceAnchorBeat(const StaffClickBar& b, const Note& note) {
    return lastPieceStart(b.resolved, note);
}

std::optional<int> kompassTargetNoteIdx(const StaffClickBar& b) {
    // An index outside the list is ignored and the cursor beat gets its turn; a valid selection
    // wins over the cursor.
    if (b.selectedNoteIndex && *b.selectedNoteIndex >= 0 && *b.selectedNoteIndex < b.notes.size())
        return b.selectedNoteIndex;
    if (b.cursorBeat) {
        for (int i = 0; i < b.notes.size(); ++i) {
            if (covers(b.notes[i].startBeat, b.notes[i].lengthBeats, *b.cursorBeat)) return i;
        }
    }
    return std::nullopt;
}

bool keyboardDrivesKompass(const StaffClickBar& b) {
    return b.noteEditMode && (b.cursorHidden || b.cursorBeat.has_value());
}

int autoChordIdxAtBeat(const StaffClickBar& b, double beat) {
    for (int i = 0; i < b.chordBars.size(); ++i) {
        const ChordBar& c = b.chordBars[i];
        // The first block covering the beat settles the answer; a later one is not tried when this
        // one carries no automatic notes.
        if (covers(c.startBeat, c.lengthBeats, beat)) return carriesAutoNotes(c) ? i : -1;
    }
    return -1;
}

std::optional<int> autoRootPitch(const QString& chord, int clefStepOffset) {
    const QList<std::optional<int>> pitches =
        autoChordStackPitches(chord, clefStepOffset, AutoChordNotesMode::root);
    if (pitches.isEmpty()) return std::nullopt;
    // The entry is itself optional, so a list that is not empty can still yield no root.
    return pitches.first();
}

QString tieFeedbackName(TieFeedback f) {
    switch (f) {
    case TieFeedback::ok:
        return QStringLiteral("_TieFeedback.ok");
    case TieFeedback::alreadyTied:
        return QStringLiteral("_TieFeedback.alreadyTied");
    case TieFeedback::noSuccessor:
        return QStringLiteral("_TieFeedback.noSuccessor");
    case TieFeedback::successorIsRest:
        return QStringLiteral("_TieFeedback.successorIsRest");
    case TieFeedback::inBeamGroup:
        return QStringLiteral("_TieFeedback.inBeamGroup");
    case TieFeedback::pitchMismatch:
        return QStringLiteral("_TieFeedback.pitchMismatch");
    }
    return {};
}

// Judges a bow from n to the following note of its bar or, failing that, to the first note of the
// next bar. The order of the tests matters: an existing tie is reported before anything that would
// forbid a new one.
TieFeedback tieVerdict(const Note& n, const std::optional<Note>& following,
                       const std::optional<Note>& nextFirst) {
    const std::optional<Note> g = following ? following : nextFirst;
    // Only a neighbour in the same bar can leave a gap; the 0.01 swallows rounding in triplet
    // lengths. A gap is later reported like a rest.
    const bool gap = following && following->startBeat - (n.startBeat + n.lengthBeats) > 0.01;
    if (n.bowToNext == BowToNext::tie && g && !g->isRest && samePitch(n, *g) && !gap)
        return TieFeedback::alreadyTied;
    if (!g) return TieFeedback::noSuccessor;
    if (g->isRest || gap) return TieFeedback::successorIsRest;
    // Optional pitches are compared, so two notes without a pitch count as equal.
    if (samePitch(n, *g)) {
        if (!following) return TieFeedback::ok; // the bow would cross the barline
        if (n.lengthBeats >= 0.9999 || following->lengthBeats >= 0.9999) return TieFeedback::ok;
        // Two half-beat notes at 1 and 1.5 share beat 1 and give inBeamGroup; at 1.5 and 2 they
        // lie in different beats and give ok.
        return std::trunc(n.startBeat) == std::trunc(following->startBeat) ? TieFeedback::inBeamGroup
                                                                           : TieFeedback::ok;
    }
    return TieFeedback::pitchMismatch;
}

ShiftPreview shiftPreviewAt(const StaffClickBar& b, QPointF pointer) {
    ShiftPreview out;
    const double r = rawBeatFromX(b, pointer.x());
    const int i = hitTestNote(b, r);
    const auto headY = [&](std::optional<int> pitch) {
        return noteHeadYInLayer(b.clefStepOffset, b.modeB, pitch, b.middleY);
    };
    if (i < 0) {
        // With no note under the pointer the automatic notes of a chord block take over. The hint
        // is set before the arc is tried, so it also shows when the mode is not root or the root
        // cannot be read.
        const int c = autoChordIdxAtBeat(b, r);
        if (c < 0) return out;
        out.hint = true;
        if (b.autoChordNotesMode != AutoChordNotesMode::root) return out;
        const ChordBar& block = b.chordBars[c];
        const std::optional<int> root = autoRootPitch(block.chord, b.clefStepOffset);
        if (!root) return out;
        const bool nextCounts = c + 1 < b.chordBars.size() && carriesAutoNotes(b.chordBars[c + 1]);
        TieArcPreview arc;
        arc.verdict = block.bowToNext != BowToNext::none ? TieFeedback::alreadyTied
                      : nextCounts                       ? TieFeedback::ok
                                                         : TieFeedback::noSuccessor;
        arc.x1 = b.xOf(block.startBeat) + 7;
        arc.y1 = headY(root);
        // The 7 leads from a note's x to its head centre. Without a following block that carries
        // automatic notes, a stub 12 wide stands in for the arc.
        arc.x2 = nextCounts ? b.xOf(b.chordBars[c + 1].startBeat) + 7 : arc.x1 + 12;
        arc.y2 = arc.y1;
        if (nextCounts) {
            if (const auto nextRoot = autoRootPitch(b.chordBars[c + 1].chord, b.clefStepOffset))
                arc.y2 = headY(nextRoot);
        }
        out.arc = arc;
        return out;
    }
    const Note& n = b.notes[i];
    if (n.isRest) return out;
    const std::optional<Note> f = i + 1 < b.notes.size() ? std::optional<Note>(b.notes[i + 1]) : std::nullopt;
    const bool hasSuccessor = f || b.nextFirstNote;
    TieArcPreview arc;
    arc.verdict = tieVerdict(n, f, b.nextFirstNote);
    arc.x1 = b.xOf(tieSourceAnchorBeat(b, n)) + 7;
    arc.y1 = headY(n.pitchMidi);
    // Ends on the next note's head, half a beat's width on for a bow into the next bar, or after a
    // stub of 12 when nothing follows. In the last two cases both ends stay at one height.
    arc.x2 = f ? b.xOf(f->startBeat) + 7 : hasSuccessor ? arc.x1 + 0.5 * b.pxPerBeat : arc.x1 + 12;
    arc.y2 = f ? headY(f->pitchMidi) : arc.y1;
    out.arc = arc;
    out.hint = true;
    return out;
}

ClickAction clickAction(const StaffClickBar& b, std::optional<QPointF> pointer, const StaffModifiers& mods,
                        const ClickSettings& settings) {
    if (!pointer) return ClickNothing{};
    const QPointF p = *pointer;
    // Comes before the Shift test, so during triplet entry a click with Shift is a triplet tap
    // too; only Option leads past it.
    if ((settings.activeTupletRatio == 3 || settings.tripletHere) && !mods.option) return ClickTripletTap{};
    if (mods.shift && !b.noteEditMode) {
        // One Shift press toggles at most one bow by mouse; a second click before Shift goes up does
        // nothing rather than placing a note under a pointer that asks for a bow.
        if (mods.shiftConsumed) return ClickNothing{};
        const double beat = rawBeatFromX(b, p.x());
        const int i = hitTestNote(b, beat);
        // The toggle names a beat rather than an index, so it can go out without a note there, as
        // over the chord blocks for which shiftPreviewAt draws an arc.
        if (i < 0) return ClickToggleTie{beat};
        const Note& n = b.notes[i];
        if (n.isRest) return ClickNothing{};
        // Taking a bow away needs no permission; only a new one has to pass bowMayBeSet.
        if (n.bowToNext != BowToNext::none) return ClickToggleTie{beat};
        const bool last = i == b.notes.size() - 1;
        const std::optional<Note> next = last ? b.nextFirstNote : std::optional<Note>(b.notes[i + 1]);
        if (bowMayBeSet(last, next, n, b.barLength)) return ClickToggleTie{beat};
        return ClickNothing{};
    }
    if (mods.option) {
        const int i = hitTestNote(b, rawBeatFromX(b, p.x()));
        // A hit uses the note's own start, which the grid may not contain: a triplet member at
        // 1.333 would be missed by the snapped 1.5.
        return ClickRemoveAt{i < 0 ? snapBeat(b, p.x()) : b.notes[i].startBeat};
    }
    const DiatonicPreview d = diatonicPreview(b, p);
    if (b.modeB) {
        const int i = hitTestNote(b, rawBeatFromX(b, p.x()));
        if (i >= 0) {
            const Note& n = b.notes[i];
            // A member lasts two thirds of its written value, so 1.5 times its length restores it:
            // 0.333 gives 0.5. When that is the active value, the new note takes over the member's
            // beat, length and slot and only the pitch comes from the pointer.
            if (n.tupletRatio && !n.isRest &&
                std::abs(settings.activeNoteValue - 1.5 * n.lengthBeats) < 0.001) {
                Note member;
                member.startBeat = n.startBeat;
                member.lengthBeats = n.lengthBeats;
                member.tupletRatio = n.tupletRatio;
                member.tupletIndex = n.tupletIndex;
                member.pitchMidi = d.pitch;
                return ClickAddNote{member};
            }
            // The tap needs the pointer on the note's own step. At another height in the same
            // column the click falls through and adds a note at the snapped beat.
            if (settings.canTapNote && !n.isRest &&
                (!n.pitchMidi || staffStepFromMidi(*n.pitchMidi, b.clefStepOffset) == staffStep(b, p.y())))
                return ClickNoteTap{i};
        }
    }
    Note note;
    note.startBeat = snapBeat(b, p.x());
    note.lengthBeats = settings.activeNoteValue;
    note.pitchMidi = b.modeB ? d.pitch : std::nullopt;
    return ClickAddNote{note};
}

TripletStep tripletTap(const StaffClickBar& b, QPointF pointer, double activeNoteValue,
                       const std::optional<TripletUnderWay>& here, bool activeElsewhere) {
    TripletStep out;
    // Once begun, a triplet keeps its own span even if the active note value has changed since.
    const double span = here ? here->span : activeNoteValue;
    out.span = span;
    Note member;
    // Three members share the time of two written values: a span of 0.5 gives 0.333 each and 1
    // beat in all.
    member.lengthBeats = 2 * span / 3;
    member.pitchMidi = b.modeB ? diatonicPreview(b, pointer).pitch : std::nullopt;
    member.tupletRatio = 3;
    if (here) {
        out.start = here->startBeat;
        const std::optional<int> s = here->nextSlot();
        // With all slots filled nothing is added; the answer only closes the build-up.
        if (!s) {
            out.buildUp = TripletStep::BuildUp::finish;
            return out;
        }
        member.startBeat = here->slotBeat(*s);
        member.tupletIndex = *s;
        out.add = member;
        out.slot = *s;
        out.buildUp =
            here->filledSlots.size() + 1 >= 3 ? TripletStep::BuildUp::finish : TripletStep::BuildUp::addSlot;
        return out;
    }
    const double start = snapBeat(b, pointer.x());
    // The whole triplet must fit, not just its first member. In a 4-beat bar with span 1, start 2
    // reaches 4 and fits, start 2.5 reaches 4.5 and returns with nothing to add and the build-up
    // kept.
    if (start + 2 * span > b.barLength + kBeatEps) return out; // the triplet does not fit
    member.startBeat = start;
    member.tupletIndex = 0;
    out.add = member;
    out.start = start;
    out.buildUp = TripletStep::BuildUp::startHere;
    out.resetOtherBar = activeElsewhere;
    return out;
}

QList<double> tripletRollbackBeats(const TripletUnderWay& t) {
    QList<double> beats;
    if (t.resumed) return beats;
    // The set is sorted, so walking it backwards gives the last slot first: start 1, span 0.5 and
    // slots 0 and 1 give 1.333, then 1. The formula has to agree with slotBeat, or the beats would
    // miss the notes that were added.
    for (auto it = t.filledSlots.rbegin(); it != t.filledSlots.rend(); ++it)
        beats << t.startBeat + t.span * 2.0 / 3.0 * *it;
    return beats;
}

bool tripletNeedsRollback(const TripletUnderWay& t, int activeTupletRatio, double activeNoteValue) {
    return activeTupletRatio != 3 || std::abs(activeNoteValue - t.span) >= kBeatEps;
}

DoubleTapAction doubleTapAction(const StaffClickBar& b, QPointF at) {
    if (!b.modeB) return ClickNothing{};
    const int i = hitTestNote(b, rawBeatFromX(b, at.x()));
    // Off any note the snapped beat and the hard step go out, the same pair that a single click
    // places by.
    if (i < 0) return DoubleTapAuto{snapBeat(b, at.x()), staffStep(b, at.y())};
    return DoubleTapNote{i};
}

std::optional<int> hoverNoteAt(const StaffClickBar& b, std::optional<QPointF> pointer) {
    if (!pointer || !b.modeB) return std::nullopt;
    const int i = hitTestNote(b, rawBeatFromX(b, pointer->x()));
    // hitTestNote checks only the column; pointerOnNote adds the height, so the empty staff above
    // or below a head reports nothing.
    if (i < 0 || !pointerOnNote(b, i, *pointer)) return std::nullopt;
    return i;
}

std::optional<int> hoverPitchAt(const StaffClickBar& b, std::optional<QPointF> pointer, bool commandHeld) {
    if (!pointer || !b.modeB || !commandHeld) return std::nullopt;
    return diatonicPreview(b, *pointer).pitch;
}

} // namespace cv

/*
 * Builds the outcome of each note edit from a song it only reads: the operations copy the bars
 * they touch with copyWith and hand the new list to commitMultiBarChange. Staff clicks and dotting
 * both go through placeNoteInBar, which either commits the note in its bar or lets placeCrossBar
 * split it at the barline; both ways cut the overlapped notes first and then drop bows that no
 * longer hold. Selection changes travel as callbacks that run later on the installed song, and
 * requests to the page travel as effects. Beats are quarter notes counted from the start of the
 * bar, except in barsWithManualNotesClearedInSpan, which counts from the start of the song.
 */
#include "sheet/edit/note_ops.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/chord_tones.h"
#include "model/model_enums.h"
#include "model/pitch.h"
#include "model/song_geometry.h"
#include "sheet/edit/commit_ops.h"
#include "sheet/edit/multi_rest_ops.h"
#include "sheet/edit/normalize.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Smallest remainder of a cut note or chord block that is kept. It sits just under a quarter beat,
// so that a sixteenth that comes out slightly short through rounding still survives.
constexpr double kShortestPiece = 0.2499;
constexpr double kShortestCrossBarPart = 0.25;
// A rest cut at the barline to less than this is not placed.
constexpr double kShortestRest = 0.0625;
// Half a beat less a rounding margin: an eighth can be dotted, a sixteenth cannot.
constexpr double kShortestDottable = 0.499999;
constexpr double kShortestDotResult = 0.125;
constexpr int kLowestClickStep = -10;

bool validNote(const Song& song, const std::optional<NoteRef>& ref) {
    return ref && validBar(song, ref->bar) && ref->note >= 0 && ref->note < song.bars[ref->bar]->notes.size();
}

double endOf(const Note& n) {
    return n.startBeat + n.lengthBeats;
}

// Both ends are shifted down by kBeatEps, so a beat a hair before a boundary belongs to the item
// that starts there, and two adjoining items do not both claim it.
bool holds(double start, double length, double beat) {
    return start - kBeatEps <= beat && beat < start + length - kBeatEps;
}

std::optional<int> noteAtBeat(const QList<Note>& notes, double beat) {
    for (int i = 0; i < notes.size(); ++i) {
        if (holds(notes[i].startBeat, notes[i].lengthBeats, beat)) return i;
    }
    return std::nullopt;
}

std::optional<int> chordAtBeat(const QList<ChordBar>& chords, double beat) {
    for (int i = 0; i < chords.size(); ++i) {
        if (holds(chords[i].startBeat, chords[i].lengthBeats, beat)) return i;
    }
    return std::nullopt;
}

// Works back from any member to the beat where its group begins, which relies on all members
// having the same length. A member of length 1/3 with index 2 at beat 1.667 gives 1.667 - 2/3 =
// 1.0.
double groupStartOf(const Note& n) {
    return n.startBeat - n.tupletIndex.value_or(0) * n.lengthBeats;
}

Note withStartAndLength(const Note& n, double start, double length) {
    return n.copyWith({.lengthBeats = length, .startBeat = start});
}

int clefOffset(const Song& song) {
    return song.clef == Clef::bass ? kBassClefStepOffset : 0;
}

// A note operation on one bar's notes, committed with the bows of that bar (and the next) cleaned.
EditOutcome commitNotes(const Song& song, int bar, QList<Note> notes, bool sanitizeNext = false) {
    QList<BarPtr> bars = song.bars;
    bars[bar] = bars[bar]->copyWith({.notes = std::move(notes)});
    const BarLengthFn length = barLengthsOf(song);
    // Runs after the new notes are in place, because it compares neighbours in the list. It also
    // checks the bow that leads into this bar from the bar before.
    sanitizeTieFlags(bars, bar, length);
    if (sanitizeNext && validBar(bars, bar + 1)) sanitizeTieFlags(bars, bar + 1, length);
    return commitMultiBarChange(song, bars, bar);
}

bool blankChord(const ChordBar& c) {
    return c.isNoChord() || c.isSlash() || c.chord.trimmed().isEmpty();
}

// A placement always ends the chord and bar selection.
void clearChordSelectionOnPlace(EditOutcome& o) {
    // The earlier callback is wrapped, not replaced, and runs after the clearing, so whatever it
    // selects stays selected. It may be empty, hence the check.
    auto inner = std::move(o.selection);
    o.selection = [inner](Selection& s, const Song& installed) {
        s.clearChordsAndBars();
        if (inner) inner(s, installed);
    };
}

// Splits a note that runs over the barline into a tied head and tail. In 4/4 a note at beat 3 with
// length 2 becomes a head of 1 beat and a tail of 1 beat at the start of the next bar.
EditOutcome placeCrossBar(const Song& song, int bar, const Note& note, double barLength) {
    const double head = barLength - note.startBeat;
    const double tail = note.lengthBeats - head;
    // A start this close to the barline leaves no room for a usable head, so nothing is placed at
    // all.
    if (head < kShortestCrossBarPart - 1e-9) return EditOutcome::nothing();
    const int next = bar + 1;
    if (tail < kShortestCrossBarPart - 1e-9 || !validBar(song, next) || song.bars[next]->hidden) {
        // With no usable tail the note is cut to end at the barline. This calls back into
        // placeNoteInBar, but the shortened note no longer crosses the line, so the recursion
        // stops there.
        return placeNoteInBar(song, bar, withStartAndLength(note, note.startBeat, head));
    }
    const Note headNote = note.copyWith({.bowToNext = BowToNext::tie, .lengthBeats = head});
    // A tail longer than the next bar ends at that bar's end, like a note cut at the song's end.
    const double tailLength = std::min(tail, barLengthInBeatsAt(song, next));
    // The tail takes over the pitch alone; a tuplet slot, forced accidental or bow of the original
    // stays with the head.
    const Note tailNote{.startBeat = 0.0, .lengthBeats = tailLength, .pitchMidi = note.pitchMidi};

    QList<ChordBar> chords = song.bars[bar]->chordBars;
    if (const auto slot = chordAtBeat(chords, note.startBeat)) {
        ChordBar& c = chords[*slot];
        // The chord block under the head grows past its own barline to cover the tail as well. A
        // block at beat 2 of a 4-beat bar with a tail of 1 needs 4 - 2 + 1 = 3 beats; a longer
        // block is left alone.
        const double needed = barLength - c.startBeat + tailLength;
        if (c.lengthBeats < needed - kBeatEps) c = c.copyWith({.lengthBeats = needed});
    }
    const Bar& nextBar = *song.bars[next];
    // The next bar gives up the stretch under the tail, so its own chord blocks do not overlap the
    // block extended from this bar.
    Bar::Changes nextChanges{.chordBars = chordBarsAfterCrossBarCut(nextBar.chordBars, tailLength),
                             .notes = notesWithOverlapCut(nextBar.notes, tailNote)};
    if (nextBar.showNotation != BarShowNotation::on) nextChanges.showNotation = BarShowNotation::on;

    QList<BarPtr> bars = song.bars;
    bars[bar] = bars[bar]->copyWith(
        {.chordBars = chords, .notes = notesWithOverlapCut(song.bars[bar]->notes, headNote)});
    bars[next] = bars[next]->copyWith(nextChanges);
    const BarLengthFn length = barLengthsOf(song);
    // Both bars must already hold their new notes here: the head's tie is checked against the
    // first note of the next bar and would be judged by the old one otherwise.
    sanitizeTieFlags(bars, bar, length);
    sanitizeTieFlags(bars, next, length);
    return commitMultiBarChange(song, bars, bar);
}

} // namespace

QList<Note> notesWithOverlapCut(const QList<Note>& notes, const Note& note) {
    const double a = note.startBeat;
    const double b = endOf(note);
    const auto overlaps = [&](const Note& x) {
        return endOf(x) > a + kBeatEps && x.startBeat < b - kBeatEps;
    };
    std::optional<double> ownGroup;
    if (note.tupletRatio) ownGroup = groupStartOf(note);

    QList<double> removedGroups;
    for (const Note& x : notes) {
        if (!x.tupletRatio || !overlaps(x)) continue;
        const double g = groupStartOf(x);
        // A note that fills a slot of an existing tuplet must not destroy that tuplet, so a group
        // with the same start and ratio is spared.
        if (ownGroup && std::abs(*ownGroup - g) < kBeatEps && x.tupletRatio == note.tupletRatio) continue;
        removedGroups << g;
    }
    // Matches by group start, so members that do not touch the new note go as well; a partial
    // tuplet would no longer fill its span.
    const auto inRemovedGroup = [&](const Note& x) {
        return std::any_of(removedGroups.begin(), removedGroups.end(),
                           [&](double g) { return std::abs(groupStartOf(x) - g) < kBeatEps; });
    };

    QList<Note> out;
    for (const Note& x : notes) {
        if (x.tupletRatio && inRemovedGroup(x)) continue;
        // A plain note with the same start is replaced whole, even if it is longer: a 1-beat note
        // placed on a 4-beat one leaves no 3-beat remainder. Dotting relies on this when it
        // shortens a note in place.
        if (!x.tupletRatio && std::abs(x.startBeat - a) < kBeatEps) continue;
        if (!overlaps(x)) {
            out << x;
            continue;
        }
        const bool startsBefore = x.startBeat < a - kBeatEps;
        const bool endsAfter = endOf(x) > b + kBeatEps;
        if (!startsBefore && !endsAfter) continue; // wholly inside the new note
        if (x.tupletRatio) continue;               // a member of the new note's own group
        // The pieces keep the other fields of the old note, its bow included, so callers have to
        // run sanitizeTieFlags on the result.
        if (startsBefore && a - x.startBeat >= kShortestPiece)
            out << withStartAndLength(x, x.startBeat, a - x.startBeat);
        if (endsAfter && endOf(x) - b >= kShortestPiece) out << withStartAndLength(x, b, endOf(x) - b);
    }
    out << note;
    // The new note was appended last. Bow checks and followNoteForTie take the next list entry as
    // the next note in time, so the order by start beat has to be restored.
    std::stable_sort(out.begin(), out.end(),
                     [](const Note& l, const Note& r) { return l.startBeat < r.startBeat; });
    return out;
}

// Blocks from `tailEnd` on stay, a block reaching past it keeps its remainder, and the rest are
// dropped. With a tail end of 1, a block at 0..4 becomes 1..4.
QList<ChordBar> chordBarsAfterCrossBarCut(const QList<ChordBar>& chords, double tailEnd) {
    QList<ChordBar> out;
    for (const ChordBar& c : chords) {
        const double end = c.startBeat + c.lengthBeats;
        if (c.startBeat >= tailEnd - kBeatEps) {
            out << c;
        } else if (end > tailEnd + kBeatEps && end - tailEnd >= kShortestPiece) {
            out << c.copyWith({.lengthBeats = end - tailEnd, .startBeat = tailEnd});
        }
    }
    return out;
}

QList<BarPtr> barsWithManualNotesClearedInSpan(const Song& song, const QList<BarPtr>& bars, double from,
                                               double to) {
    if (!(to > from + 1e-6)) return bars;
    QList<BarPtr> out = bars;
    // The song's time signature holds until a bar brings its own, which then carries on to the
    // bars after it. Bar starts are summed from these lengths, so even bars outside the span have
    // to be walked.
    TimeSig sig{song.timeSigDenominator, song.timeSigNumerator};
    double barStart = 0.0;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const Bar& bar = *bars[i];
        if (bar.hasOwnTimeSig()) sig = {*bar.timeSigDenominator, *bar.timeSigNumerator};
        // Length in quarter notes: 6/8 gives 6 * 4 / 8 = 3. A zero denominator counts as an empty
        // bar instead of dividing by zero.
        const double length = sig.den != 0 ? sig.num * 4.0 / sig.den : 0.0;
        if (barStart < to && barStart + length > from && !bar.notes.isEmpty()) {
            QList<Note> kept;
            for (const Note& n : bar.notes) {
                const double abs = barStart + n.startBeat;
                // Only the start decides: a note that begins before the span and sounds into it is
                // kept. The margin on both bounds puts a start that is rounded just below `from`
                // inside, and one just below `to` outside.
                if (!(abs >= from - 1e-6 && abs < to - 1e-6)) kept << n;
            }
            if (kept.size() != bar.notes.size()) out[i] = bars[i]->copyWith({.notes = kept});
        }
        barStart += length;
    }
    return out;
}

// A note past the barline is split, whereas a rest is cut at the line, since a rest has no tie to
// carry it over.
EditOutcome placeNoteInBar(const Song& song, int bar, const Note& note, bool setAsAnchor) {
    if (!validBar(song, bar) || song.bars[bar]->hidden) return EditOutcome::nothing();
    const double barLength = barLengthInBeatsAt(song, bar);
    EditOutcome o;
    Note placed = note;
    if (endOf(note) > barLength + kBeatEps) {
        if (!note.isRest) {
            o = placeCrossBar(song, bar, note, barLength);
            o.currentBar = bar;
            clearChordSelectionOnPlace(o);
            return o;
        }
        placed = withStartAndLength(note, note.startBeat, barLength - note.startBeat);
        if (placed.lengthBeats < kShortestRest) {
            o.currentBar = bar;
            clearChordSelectionOnPlace(o);
            return o;
        }
    }
    o = commitNotes(song, bar, notesWithOverlapCut(song.bars[bar]->notes, placed));
    o.currentBar = bar;
    if (setAsAnchor) {
        const auto trim = std::move(o.selection);
        const double start = placed.startBeat;
        // The note is looked up by its start beat in the installed song because the overlap cut
        // can add or remove entries before it, so no index known earlier would be reliable.
        o.selection = [trim, bar, start](Selection& s, const Song& installed) {
            trim(s, installed);
            const QList<Note>& notes = installed.bars[bar]->notes;
            for (int i = 0; i < notes.size(); ++i) {
                if (std::abs(notes[i].startBeat - start) < kBeatEps) {
                    s.note = NoteRef{bar, i};
                    s.noteMoved = false;
                    break;
                }
            }
        };
        o.effects << NotePlacedAsAnchor{};
    }
    // Wrapped last and therefore run first: the chord selection is cleared, then the commit's own
    // callback runs, then the anchor note is selected.
    clearChordSelectionOnPlace(o);
    return o;
}

EditOutcome addManualNote(const Song& song, int bar, const Note& note, bool noteEditActive) {
    if (!validBar(song, bar) || song.bars[bar]->hidden) return EditOutcome::nothing();
    Note placed = note;
    if (note.pitchMidi) {
        const int offset = clefOffset(song);
        const int highest = song.clef == Clef::bass ? 9 : 8;
        const int step = staffStepFromMidi(*note.pitchMidi, offset);
        if (step < kLowestClickStep || step > highest) {
            const int clamped = std::clamp(step, kLowestClickStep, highest);
            // The pitch now belongs to another staff step, so a forced accidental meant for the
            // old one is cleared with it.
            placed = note.copyWith({.pitchMidi = midiFromStaffStep(clamped, offset), .clearForcedAcc = true});
        }
    }
    EditOutcome o = placeNoteInBar(song, bar, placed, noteEditActive);
    // Put in front so that the pitch request precedes the effects placeNoteInBar has added.
    if (placed.pitchMidi && !placed.isRest) o.effects.prepend(AuditionPitch{*placed.pitchMidi});
    o.effects << ReclaimSheetFocus{};
    return o;
}

EditOutcome removeManualNoteAt(const Song& song, int bar, double beat, const RestPieceLookup& restPieceAt) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    // The swallowing of a rest has priority; a note is removed only when that did not handle the
    // beat.
    EditOutcome swallowed = swallowRestAt(song, bar, beat, restPieceAt);
    if (swallowed.handled) return swallowed;

    const QList<Note>& notes = song.bars[bar]->notes;
    const auto index = noteAtBeat(notes, beat);
    if (!index) return EditOutcome::nothing();
    const Note removed = notes[*index];
    QList<Note> rest = notes;
    rest.removeAt(*index);
    EditOutcome o = commitNotes(song, bar, rest);

    // Lets note entry go on in the opened triplet. With members of 1/3 beat from beat 1, removing
    // the middle one gives a group start of 1.0 and filled slots 0 and 2.
    if (removed.tupletRatio == 3 && removed.tupletIndex) {
        const double m = removed.lengthBeats;
        const double g = removed.startBeat - *removed.tupletIndex * m;
        QList<int> filled;
        for (const Note& n : rest) {
            if (n.tupletRatio == 3 && n.tupletIndex &&
                std::abs(n.startBeat - (g + *n.tupletIndex * m)) < kBeatEps) {
                filled << *n.tupletIndex;
            }
        }
        if (filled.isEmpty()) {
            o.effects << TupletReset{};
        } else {
            // The base value is 1.5 times a member, as three members take the time of two plain
            // notes: 1/3 * 1.5 = 0.5, an eighth.
            o.effects << TupletRefill{bar, filled, g, 1.5 * m};
        }
    }
    return o;
}

std::optional<Note> followNoteForTie(const Song& song, int bar, int noteIndex) {
    if (!validBar(song, bar)) return std::nullopt;
    const QList<Note>& notes = song.bars[bar]->notes;
    if (noteIndex < 0 || noteIndex >= notes.size()) return std::nullopt;
    if (noteIndex + 1 < notes.size()) return notes[noteIndex + 1];
    if (validBar(song, bar + 1) && !song.bars[bar + 1]->notes.isEmpty())
        return song.bars[bar + 1]->notes.first();
    return std::nullopt;
}

// Without a note at the beat the toggle applies to the chord block there; a rest stops it instead
// of falling through to the chord.
EditOutcome toggleTieAt(const Song& song, int bar, double beat) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    QList<Note> notes = song.bars[bar]->notes;
    const auto index = noteAtBeat(notes, beat);
    if (!index) return toggleAutoChordBowAt(song, bar, beat);
    const Note& n = notes[*index];
    if (n.isRest) return EditOutcome::nothing();
    BowToNext bow = BowToNext::none;
    if (n.bowToNext == BowToNext::none) {
        const auto follow = followNoteForTie(song, bar, *index);
        const bool slur = follow && !follow->isRest && follow->pitchMidi && n.pitchMidi &&
                          *follow->pitchMidi != *n.pitchMidi;
        // A slur needs a following note of another pitch. All other cases get a tie, even with
        // nothing after the note, and the clean-up in commitNotes then decides whether it stays.
        bow = slur ? BowToNext::slur : BowToNext::tie;
    }
    notes[*index] = n.copyWith({.bowToNext = bow});
    return commitNotes(song, bar, notes, true);
}

EditOutcome toggleAutoChordBowAt(const Song& song, int bar, double beat) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    QList<ChordBar> chords = song.bars[bar]->chordBars;
    const auto slot = chordAtBeat(chords, beat);
    if (!slot || blankChord(chords[*slot])) return EditOutcome::nothing();
    const ChordBar& c = chords[*slot];
    BowToNext bow = BowToNext::none;
    if (c.bowToNext == BowToNext::none) {
        std::optional<ChordBar> next;
        // Only the directly following block counts, in this bar or at the start of the next. If it
        // is blank or absent no bow is set, but an existing bow can still be removed because that
        // path never gets here.
        if (*slot + 1 < chords.size()) {
            next = chords[*slot + 1];
        } else if (validBar(song, bar + 1) && !song.bars[bar + 1]->chordBars.isEmpty()) {
            next = song.bars[bar + 1]->chordBars.first();
        }
        if (!next || blankChord(*next)) return EditOutcome::nothing();
        bow = next->chord == c.chord ? BowToNext::tie : BowToNext::slur;
    }
    chords[*slot] = c.copyWith({.bowToNext = bow});
    QList<BarPtr> bars = song.bars;
    bars[bar] = bars[bar]->copyWith({.chordBars = chords});
    return commitMultiBarChange(song, bars, bar);
}

std::optional<int> noteEndingAt(const Song& song, int bar, double beat) {
    if (!validBar(song, bar)) return std::nullopt;
    const QList<Note>& notes = song.bars[bar]->notes;
    std::optional<int> best;
    for (int i = 0; i < notes.size(); ++i) {
        const double end = endOf(notes[i]);
        // The strict comparison keeps the earlier of two notes with the same end. Notes still
        // sounding at the beat are passed over.
        if (end <= beat + 1e-6 && (!best || end > endOf(notes[*best]))) best = i;
    }
    return best;
}

EditOutcome dotNote(const Song& song, const DotTarget& target) {
    std::optional<NoteRef> ref;
    bool fromCursor = false;
    bool anchor = false;
    // The selected note wins over the one ending at the step cursor, and that one over the hovered
    // note. Only a selected note is selected again after the change.
    if (validNote(song, target.selected)) {
        ref = target.selected;
        anchor = true;
    } else if (const auto i = target.cursor ? noteEndingAt(song, target.cursor->first, target.cursor->second)
                                            : std::nullopt) {
        ref = NoteRef{target.cursor->first, *i};
        fromCursor = true;
    } else if (validNote(song, target.hovered)) {
        ref = target.hovered;
    }
    if (!ref) return EditOutcome::nothing();
    const Note& n = song.bars[ref->bar]->notes[ref->note];
    if (n.tupletRatio) return EditOutcome::nothing();

    // A length in this list counts as already dotted and loses its dot: 1.5 goes back to 1, 0.75
    // to 0.5.
    static constexpr double kDotted[] = {6.0, 3.0, 1.5, 0.75, 0.375};
    const bool dotted = std::any_of(std::begin(kDotted), std::end(kDotted),
                                    [&](double d) { return std::abs(n.lengthBeats - d) < 1e-6; });
    double length = 0.0;
    if (dotted) {
        length = n.lengthBeats / 1.5;
    } else {
        if (n.lengthBeats < kShortestDottable) return EditOutcome::nothing();
        length = n.lengthBeats * 1.5;
    }
    const double barLength = barLengthInBeatsAt(song, ref->bar);
    // The dot cannot reach over the barline. A 1-beat note at beat 3 of a 4-beat bar is capped
    // from 1.5 back to 1, which is no change, so the call below does nothing.
    length = std::min(length, barLength - n.startBeat);
    if (length < kShortestDotResult || std::abs(length - n.lengthBeats) < 1e-9) return EditOutcome::nothing();

    EditOutcome o = placeNoteInBar(song, ref->bar, n.copyWith({.lengthBeats = length}), anchor);
    if (fromCursor) {
        // The cursor follows the new end of the note but stays just inside the bar when the note
        // fills it to the barline.
        const double beat = std::clamp(n.startBeat + length, 0.0, std::max(0.0, barLength - kBeatEps));
        o.effects << MoveStepCursor{ref->bar, beat};
    }
    return o;
}

bool preferFlatAt(const Song& song, int bar, double beat) {
    if (!validBar(song, bar)) return true;
    for (const ChordBar& c : song.bars[bar]->chordBars) {
        // A no-chord block has no spelling to offer, so it is skipped; without a usable chord
        // under the beat flats are preferred.
        if (holds(c.startBeat, c.lengthBeats, beat) && !c.isNoChord()) return ChordTones::preferFlat(c.chord);
    }
    return true;
}

EditOutcome cycleForcedAccidental(const Song& song, const AccidentalTarget& target) {
    std::optional<NoteRef> ref = target.selected;
    // While note entry is active a hovered note is ignored, which leaves the key to the step
    // cursor's pending accidental.
    if (!ref && !target.noteEditActive) ref = target.hovered;
    if (!ref) {
        if (!target.hasStepCursor) return EditOutcome::nothing();
        EditOutcome o;
        o.handled = true;
        o.effects << CycleCursorAccidental{};
        return o;
    }
    if (!validNote(song, ref)) return EditOutcome::nothing();
    const Note& n = song.bars[ref->bar]->notes[ref->note];
    if (n.isRest || !n.pitchMidi) return EditOutcome::nothing();

    int staffPitch = 0;
    if (n.forcedAcc) {
        // The natural pitch of the note's staff step. A forced accidental is simply taken off;
        // otherwise the spelling under the current chord tells which step the note is on.
        staffPitch = *n.pitchMidi - *n.forcedAcc;
    } else {
        const bool flat = preferFlatAt(song, ref->bar, n.startBeat);
        staffPitch = midiFromStaffStep(staffPositionForChordTone(*n.pitchMidi, flat).step);
    }
    // The cycle runs sharp, flat, natural and back to sharp; a note without a forced accidental
    // starts at sharp.
    const auto nextOf = [](std::optional<int> acc) { return acc == 1 ? -1 : acc == -1 ? 0 : 1; };
    int acc = nextOf(n.forcedAcc);
    // Skips a step that would not be heard. An unforced 61 spelled as a sharp has staff pitch 60,
    // so sharp gives 61 again and the cycle moves on to flat, 59.
    if (staffPitch + acc == *n.pitchMidi) acc = nextOf(acc);
    const int pitch = staffPitch + acc;

    QList<Note> notes = song.bars[ref->bar]->notes;
    notes[ref->note] = n.copyWith({.forcedAcc = acc, .pitchMidi = pitch});
    QList<BarPtr> bars = song.bars;
    bars[ref->bar] = bars[ref->bar]->copyWith({.notes = notes});
    EditOutcome o = commitMultiBarChange(song, bars, ref->bar);
    o.effects << FlashNoteName{*ref} << AuditionPitch{pitch};
    return o;
}

// Walks outwards from the note while ratio and slot numbers continue without a gap, and returns
// the indices in ascending order. A missing slot ends the walk: with slots 0 and 2 left, starting
// at either one returns just that note.
QList<int> collectTupletGroupIndices(const QList<Note>& notes, int index) {
    if (index < 0 || index >= notes.size()) return {};
    const Note& n = notes[index];
    if (!n.tupletRatio) return {index};
    const int ratio = *n.tupletRatio;
    const int k = n.tupletIndex.value_or(0);
    QList<int> out{index};
    for (int i = index - 1, want = k - 1; i >= 0 && want >= 0; --i, --want) {
        if (notes[i].tupletRatio != ratio || notes[i].tupletIndex.value_or(0) != want) break;
        out.prepend(i);
    }
    // The bound at the last slot keeps the walk from running on into a following group of the same
    // ratio.
    for (int i = index + 1, want = k + 1; i < notes.size() && want <= ratio - 1; ++i, ++want) {
        if (notes[i].tupletRatio != ratio || notes[i].tupletIndex.value_or(0) != want) break;
        out << i;
    }
    return out;
}

} // namespace cv

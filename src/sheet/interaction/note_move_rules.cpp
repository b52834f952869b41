/*
 * Moves, commits and resizes notes on copies of the song's bars, and finds the note or beat a bow
 * applies to. moveSelectedNote lets a moved note overlap its neighbours; commitSelectedNote then
 * cuts those out of its way and puts the cursor behind it. Sorting and cutting can change a note's
 * index, so both return a new reference, which belongs with the returned bars and must replace the
 * old one.
 */
#include "sheet/interaction/note_move_rules.h"

#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "model/song_geometry.h"
#include "sheet/edit/normalize.h"
#include "sheet/edit/note_ops.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cv {

namespace {

const ChordBar* chordCovering(const Bar& bar, double beat) {
    for (const ChordBar& c : bar.chordBars) {
        // The tolerance shifts both ends alike: a beat a hair before a chord's start already
        // belongs to that chord and no longer to the one before. A block marked as no chord counts
        // as a gap.
        if (c.startBeat - kBeatEps <= beat && beat < c.startBeat + c.lengthBeats - kBeatEps)
            return c.isNoChord() ? nullptr : &c;
    }
    return nullptr;
}

bool sounding(const Note& n) {
    return !n.isRest && n.pitchMidi.has_value();
}

// The pitch one staff move gives a sounding note at `start` of `bar`; the pitch itself at the limit.
int movedPitch(const Song& song, int bar, const Note& n, double start, int staffDelta, bool keyBased) {
    const int clef = clefStepOffsetOf(song);
    const ChordBar* chord = chordCovering(*song.bars[bar], n.startBeat);
    const std::optional<QList<int>> tones = chord ? ChordTones::tones(chord->chord) : std::nullopt;
    const bool flat = chord ? ChordTones::preferFlat(chord->chord) : true;
    // The present step is read with the same choice of key-based or chord-based spelling that
    // turns the target step back into a pitch below.
    const int current = keyBased
                            ? keyAwareStaffPosition(*n.pitchMidi, tones, flat, song.keySigFlats, clef).step
                            : staffPositionForChordTone(*n.pitchMidi, flat, clef).step;
    const int target = std::clamp(current + staffDelta, kCursorLowestStep, maxNoteStepOf(song));
    // At the limit the pitch is returned untouched, because converting its step back into a pitch
    // could give a different one.
    if (target == current) return *n.pitchMidi;
    const ChordBar* there = chordCovering(*song.bars[bar], start);
    return pitchForStaffStepInChord(target, there ? ChordTones::tones(there->chord) : std::nullopt, clef,
                                    keyBased ? song.keySigFlats : 0, keyBased ? song.keySigSharps : 0,
                                    there ? ChordTones::preferFlat(there->chord) : true)
        .pitch;
}

bool sameSounding(const Note& a, const Note& b) {
    return sounding(a) && sounding(b) && *a.pitchMidi == *b.pitchMidi;
}

} // namespace

// Notes of a hidden bar are refused too, so they can be neither moved, committed nor resized.
bool noteRefValid(const Song& song, const std::optional<NoteRef>& ref) {
    return ref && validBar(song.bars, ref->bar) && !song.bars[ref->bar]->hidden && ref->note >= 0 &&
           ref->note < song.bars[ref->bar]->notes.size();
}

std::optional<NoteMoveResult> moveSelectedNote(const Song& song, NoteRef ref, int staffDelta, bool wholeGroup,
                                               double beatDelta, bool keyBasedAccidentals) {
    if (!noteRefValid(song, ref)) return std::nullopt;
    const int bar = ref.bar;
    QList<Note> notes = song.bars[bar]->notes;
    const Note selected = notes[ref.note];
    const bool timeMove = std::abs(beatDelta) > 0;
    // Time goes first: with a beat delta other than zero, the staff delta is ignored.
    const bool pitchMove = !timeMove && staffDelta != 0;
    if (!timeMove && !pitchMove) return std::nullopt;

    QList<int> moving{ref.note};
    // A tuplet moves in time only as a whole, which keeps its inner spacing; in pitch a single
    // member may move unless the whole group is asked for.
    if (selected.tupletRatio && (timeMove || wholeGroup)) moving = collectTupletGroupIndices(notes, ref.note);

    // Tied partners follow a pitch move of a plain sounding note.
    std::optional<int> nextInBar, prevInBar;
    bool nextBarPartner = false, prevBarPartner = false;
    if (pitchMove && sounding(selected) && !selected.tupletRatio) {
        if (selected.bowToNext == BowToNext::tie) {
            // The tie of a bar's last note reaches the first note of the next bar. This relies on
            // the notes being stored in time order.
            if (ref.note + 1 < notes.size()) {
                if (sameSounding(notes[ref.note + 1], selected)) nextInBar = ref.note + 1;
            } else if (validBar(song.bars, bar + 1) && !song.bars[bar + 1]->notes.isEmpty()) {
                nextBarPartner = sameSounding(song.bars[bar + 1]->notes.first(), selected);
            }
        }
        // A tie is stored on its left note, so looking back it is the previous note's flag that
        // decides.
        if (ref.note > 0) {
            const Note& p = notes[ref.note - 1];
            if (p.bowToNext == BowToNext::tie && sameSounding(p, selected)) prevInBar = ref.note - 1;
        } else if (bar > 0 && !song.bars[bar - 1]->notes.isEmpty()) {
            const Note& p = song.bars[bar - 1]->notes.last();
            prevBarPartner = p.bowToNext == BowToNext::tie && sameSounding(p, selected);
        }
    }

    double delta = 0;
    if (timeMove) {
        const double length = barLengthInBeatsAt(song, bar);
        double g = notes[moving.first()].startBeat, f = g;
        for (const int i : moving) {
            g = std::min(g, notes[i].startBeat);
            f = std::max(f, notes[i].startBeat + notes[i].lengthBeats);
        }
        delta = beatDelta;
        // The group is stopped at the barlines as one block. In a bar of 4 beats, a group from 1
        // to 3 moved by 2 gets 1, and moved by -2 gets -1.
        if (g + delta < -kBeatEps) delta = -g;
        if (f + delta > length + kBeatEps) delta = length - f;
        // A group already against the barline has nowhere to go, and no change is reported.
        if (std::abs(delta) < kBeatEps) return std::nullopt;
    }

    NoteMoveResult result;
    for (const int i : moving) {
        const Note& n = notes[i];
        Note moved = n;
        moved.startBeat = n.startBeat + delta;
        if (pitchMove) {
            // A forced accidental was chosen for the old pitch and would misspell the new one.
            moved.forcedAcc.reset();
            if (sounding(n))
                moved.pitchMidi = movedPitch(song, bar, n, moved.startBeat, staffDelta, keyBasedAccidentals);
        }
        notes[i] = moved;
    }
    const Note after = notes[ref.note];
    // The partners take over the finished pitch instead of being moved themselves: under another
    // chord the same staff step could give another pitch and break the tie.
    if (pitchMove && sounding(after) && after.pitchMidi != selected.pitchMidi) {
        for (const std::optional<int>& partner : {nextInBar, prevInBar}) {
            if (partner) notes[*partner].pitchMidi = after.pitchMidi;
        }
    }
    // The bar's notes in time order; the selected note is found again by its place in that order.
    QList<int> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted, not notes, so the selected one can be traced: note 0 moved from beat 0
    // to 2, past a note at 1, becomes note 1. The stable sort keeps notes with equal starts in
    // their former order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return notes[a].startBeat < notes[b].startBeat; });
    QList<Note> sorted;
    for (int k = 0; k < order.size(); ++k) {
        sorted << notes[order[k]];
        if (order[k] == ref.note) result.selected = NoteRef{bar, k};
    }

    QList<BarPtr> bars = song.bars;
    bars[bar] = bars[bar]->copyWith({.notes = sorted});
    // Partners across a barline live in other bars, which are copied only when the pitch really
    // changed.
    if (pitchMove && after.pitchMidi != selected.pitchMidi) {
        if (nextBarPartner) {
            QList<Note> next = bars[bar + 1]->notes;
            next.first().pitchMidi = after.pitchMidi;
            bars[bar + 1] = bars[bar + 1]->copyWith({.notes = next});
        }
        if (prevBarPartner) {
            QList<Note> prev = bars[bar - 1]->notes;
            prev.last().pitchMidi = after.pitchMidi;
            bars[bar - 1] = bars[bar - 1]->copyWith({.notes = prev});
        }
    }
    const BarLengthFn lengths = barLengthsOf(song);
    // Ties cross barlines on both sides, so the neighbouring bars are gone through as well.
    sanitizeTieFlags(bars, bar, lengths);
    if (bar > 0) sanitizeTieFlags(bars, bar - 1, lengths);
    if (validBar(bars, bar + 1)) sanitizeTieFlags(bars, bar + 1, lengths);
    result.bars = std::move(bars);
    // Set even when the limit held the pitch, so the note can still be heard; a time move leaves
    // it empty.
    if (pitchMove && sounding(after)) result.auditionPitch = after.pitchMidi;
    return result;
}

NoteCommitResult commitSelectedNote(const Song& song, NoteRef ref) {
    NoteCommitResult result;
    if (!noteRefValid(song, ref)) return result;
    const QList<Note>& notes = song.bars[ref.bar]->notes;
    const Note note = notes[ref.note];
    QList<Note> others = notes;
    // The note is taken out first, so that the cut works on its neighbours and not on the note
    // itself.
    others.removeAt(ref.note);
    const QList<Note> cut = notesWithOverlapCut(others, note);
    // Looked up by value, since the cut may have removed or shifted notes before it.
    const auto at = std::find(cut.begin(), cut.end(), note);
    NoteRef now = ref;
    if (at != cut.end()) now.note = int(at - cut.begin());
    // Any difference is installed: a neighbour shortened by the cut keeps the count and the index.
    if (cut != notes) {
        QList<BarPtr> bars = song.bars;
        bars[ref.bar] = bars[ref.bar]->copyWith({.notes = cut});
        sanitizeTieFlags(bars, ref.bar, barLengthsOf(song));
        result.bars = std::move(bars);
    }
    if (at == cut.end()) return result; // the note itself did not survive: no cursor behind it
    result.selected = now;
    // A rest has no staff position, so the cursor goes to step 0.
    const int step = sounding(note) ? staffStepFromMidi(*note.pitchMidi, clefStepOffsetOf(song)) : 0;
    result.cursor = advanceCursor(song, ref.bar, step, note.lengthBeats, note.startBeat);
    return result;
}

std::optional<Note> resizedNote(const Song& song, NoteRef ref, double lengthBeats) {
    if (!noteRefValid(song, ref)) return std::nullopt;
    const Note& n = song.bars[ref.bar]->notes[ref.note];
    // A note starting at 3.5 in a bar of 4 beats has room for 0.5, so its length may lie between
    // 0.25 and 0.5.
    const double room = barLengthInBeatsAt(song, ref.bar) - n.startBeat;
    if (room < kBeatEps) return std::nullopt;
    // Less room than a quarter beat: the room is the limit both ways.
    const double length = std::clamp(lengthBeats, std::min(0.25, room), room);
    // A change within the tolerance gives none, which spares the caller an edit without effect.
    if (std::abs(length - n.lengthBeats) < kBeatEps) return std::nullopt;
    return n.copyWith({.lengthBeats = length});
}

std::optional<BowTarget> bowTargetOf(const Song& song, const std::optional<NoteRef>& selected,
                                     const std::optional<StepCursor>& cursor) {
    // A valid selected note takes precedence over the cursor; a stale one falls through to it.
    if (noteRefValid(song, selected))
        return BowTarget{selected->bar, song.bars[selected->bar]->notes[selected->note].startBeat,
                         selected->note};
    if (!cursor || !validBar(song.bars, cursor->bar)) return std::nullopt;
    // When no note covers the cursor, the target still names the bar and beat but has no note.
    BowTarget t{cursor->bar, cursor->beat, std::nullopt};
    const QList<Note>& notes = song.bars[cursor->bar]->notes;
    for (int i = 0; i < notes.size(); ++i) {
        // A cursor at beat 1 between notes from 0 to 1 and from 1 to 2 finds the second; where
        // notes overlap, the first in the list is taken.
        if (notes[i].startBeat - kBeatEps <= cursor->beat &&
            cursor->beat < notes[i].startBeat + notes[i].lengthBeats - kBeatEps) {
            t.note = i;
            break;
        }
    }
    return t;
}

} // namespace cv

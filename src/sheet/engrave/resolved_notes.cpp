/*
 * Turns one bar into a flat list of printable pieces. First the written notes, or the chord blocks
 * when there are none, become events, while a cursor tracks the beat up to which the bar is filled
 * and gaps before it become rests. Then the tail is filled, neighbouring generated rests are
 * merged, and the events are split into note values with ties between the parts. The steps depend
 * on that order: merging has to precede splitting, or a long silence would be cut at the seams of
 * its parts.
 */
#include "sheet/engrave/resolved_notes.h"

#include "model/auto_chord_notes.h"
#include "model/beat_tolerance.h"
#include "sheet/engrave/note_values.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Gaps of up to this many beats are left alone, so rounding in the start beats creates no tiny
// rests.
constexpr double kGap = 0.01;

struct Event {
    Note note;
    bool generated = false;
    bool runsOver = false; // the written note ran past the bar's end before it was cut
};

bool inTuplet(const Note& n) {
    return n.tupletRatio.has_value();
}

Note restAt(double start, double length) {
    return Note{.startBeat = start, .lengthBeats = length, .isRest = true};
}

// The length is the sounding one: member 2 of a triplet from beat 1 with members of 1/3 starts at
// 1 2/3.
Note tripletRestAt(double firstStart, int index, double memberLength) {
    Note r = restAt(firstStart + index * memberLength, memberLength);
    r.tupletRatio = 3;
    r.tupletIndex = index;
    return r;
}

bool isStandardValue(double v) {
    return std::any_of(kStandardNoteValues.begin(), kStandardNoteValues.end(),
                       [v](double s) { return std::abs(s - v) < kBeatEps; });
}

// Pass 1 for a bar with notes: the written notes in the bar's order, gaps filled with rests (missing
// leading triplet members with triplet rests).
void addWrittenNotes(const QList<Note>& notes, double usableEnd, double barLength, double& cursor,
                     QList<Event>& events) {
    for (const Note& n : notes) {
        // Notes starting at the usable end or later are dropped, since that stretch belongs to the
        // next bar's anticipation.
        if (n.startBeat >= usableEnd - kBeatEps) continue;
        if (n.startBeat > cursor + kGap) {
            bool filled = false;
            // Missing leading members are filled only for the places a triplet has.
            if (inTuplet(n) && n.tupletIndex && *n.tupletIndex <= 2 && n.lengthBeats > 0) {
                // Works back to where the triplet began and asks which place the cursor stands on.
                // A member with index 2 at beat 2/3 and length 1/3 gives a first start of 0; with
                // the cursor at 0 the place is 0, so rests fill places 0 and 1. A cursor that
                // falls between places gets a plain rest instead.
                const double firstStart = n.startBeat - *n.tupletIndex * n.lengthBeats;
                const double j = (cursor - firstStart) / n.lengthBeats;
                const double whole = std::round(j);
                if (std::abs(j - whole) < kBeatEps && whole >= 0 && whole < *n.tupletIndex) {
                    for (int idx = static_cast<int>(whole); idx < *n.tupletIndex; ++idx) {
                        events << Event{tripletRestAt(firstStart, idx, n.lengthBeats), true};
                    }
                    filled = true;
                }
            }
            if (!filled) events << Event{restAt(cursor, n.startBeat - cursor), true};
        }
        Note written = n;
        written.lengthBeats = std::min(n.lengthBeats, usableEnd - n.startBeat);
        // Compared with the bar's length, not the usable end: in a bar of 4 a note from 3 lasting
        // 2 runs over, while one cut short only by the anticipation does not and gets no tie for
        // it.
        events << Event{written, false, n.startBeat + n.lengthBeats > barLength + kBeatEps};
        cursor = written.startBeat + written.lengthBeats;
    }
}

// Pass 1 for a bar without notes: each chord block as rhythm notes of its chord, or a rest for N.C.
void addChordRhythm(const ResolveInput& in, double usableEnd, double& cursor, QList<Event>& events) {
    const QList<ChordBar>& blocks = in.bar->chordBars;
    for (qsizetype j = 0; j < blocks.size(); ++j) {
        const ChordBar& block = blocks[j];
        double length = block.lengthBeats;
        // Only lengths that are not note values already are snapped, with the room left before the
        // usable end as an argument.
        if (in.chordResizing && !isStandardValue(length)) {
            length = snapToStandardNoteValue(length, usableEnd - block.startBeat, in.gridStep);
        }
        if (block.startBeat > cursor + kGap) events << Event{restAt(cursor, block.startBeat - cursor), true};
        if (block.chord.trimmed().isEmpty()) {
            // an untyped slot shows nothing
        } else if (block.isNoChord() || block.isSlash()) {
            events << Event{restAt(block.startBeat, length), true};
        } else {
            QList<int> voicing;
            // The voicing list may be shorter than the block list; blocks beyond it pass an empty
            // voicing.
            if (in.voicings && j < in.voicings->size()) voicing = in.voicings->at(j);
            // Stacked tones become separate events with the same start and length, which marks
            // them as one chord later on.
            for (const std::optional<int>& pitch :
                 autoChordStackPitches(block.chord, in.clefStepOffset, in.autoChordNotesMode, voicing)) {
                events << Event{Note{.startBeat = block.startBeat, .lengthBeats = length, .pitchMidi = pitch},
                                true};
            }
        }
        // The cursor also passes an untyped slot, so no rest is generated in its place.
        cursor = block.startBeat + length;
    }
}

// Pass 2: neighbouring generated plain rests become one.
QList<Event> mergeGeneratedRests(const QList<Event>& events) {
    QList<Event> merged;
    for (const Event& e : events) {
        const bool plainGeneratedRest = e.generated && e.note.isRest && !inTuplet(e.note);
        // Rests the user wrote and triplet rests stay separate; only generated plain ones are
        // joined, so rests of 1 and 2 beats become one of 3.
        if (plainGeneratedRest && !merged.isEmpty()) {
            Event& prev = merged.last();
            if (prev.generated && prev.note.isRest && !inTuplet(prev.note)) {
                prev.note.lengthBeats += e.note.lengthBeats;
                continue;
            }
        }
        merged << e;
    }
    return merged;
}

} // namespace

QList<ResolvedEntry> resolveBarNotes(const ResolveInput& in) {
    if (!in.bar) return {};
    // The one-bar repeat sign stands for the previous bar's chords and their rhythm: no rhythm notes
    // and no rest under it. Notes of the bar's own still show.
    if (in.bar->repeatPrevBar && in.bar->notes.isEmpty()) return {};
    const double L = in.barLength;
    const double usableEnd = L - in.trailingPreExtensionBeats;
    // Starting after the incoming chord keeps a rest from being put under its sound.
    double cursor = in.incomingContinuation.value_or(0.0);

    // Pass 1: after this, `events` holds the written or rhythm notes with every gap up to the
    // usable end filled.
    QList<Event> events;
    if (!in.bar->notes.isEmpty())
        addWrittenNotes(in.bar->notes, usableEnd, L, cursor, events);
    else
        addChordRhythm(in, usableEnd, cursor, events);

    if (usableEnd > cursor + kGap) {
        if (!events.isEmpty()) {
            const Note last = events.last().note;
            // A triplet that breaks off after its first or second member is completed with triplet
            // rests. With member 0 at beat 3 and length 1/3, rests follow at 3 1/3 and 3 2/3 and
            // the cursor reaches 4; a member that would pass the usable end stops the filling.
            if (inTuplet(last) && last.tupletIndex && (*last.tupletIndex == 0 || *last.tupletIndex == 1)) {
                const double firstStart = last.startBeat - *last.tupletIndex * last.lengthBeats;
                for (int idx = *last.tupletIndex + 1; idx <= 2; ++idx) {
                    const Note r = tripletRestAt(firstStart, idx, last.lengthBeats);
                    if (r.startBeat + r.lengthBeats > usableEnd + kBeatEps) break;
                    events << Event{r, true};
                    cursor = r.startBeat + r.lengthBeats;
                }
            }
        }
        if (usableEnd > cursor + kGap) events << Event{restAt(cursor, usableEnd - cursor), true};
    }

    // Pass 3: glyph pieces.
    QList<ResolvedEntry> out;
    for (const Event& e : mergeGeneratedRests(events)) {
        const Note& n = e.note;
        const double t = n.startBeat;
        // Catches events that were not cut earlier, such as a chord block reaching past the
        // barline.
        const bool cut = t + n.lengthBeats > L + kBeatEps;
        const double u = cut ? L - t : n.lengthBeats;
        // A written note was cut at the usable end already; it still continues into the next bar.
        const bool runsOver = cut || e.runsOver;
        if (inTuplet(n)) {
            // The display length is the written value, 3/2 of the sounding one: a member of 1/3
            // beat prints as 1/2. Triplet members are not split into pieces.
            Note written{.startBeat = t,
                         .lengthBeats = u * 3 / 2,
                         .isRest = n.isRest,
                         .tupletRatio = n.tupletRatio,
                         .tupletIndex = n.tupletIndex};
            if (n.isRest) {
                out << ResolvedEntry{written, false};
            } else {
                written.pitchMidi = n.pitchMidi;
                written.forcedAcc = n.forcedAcc;
                // A tie is carried by the entry's own flag, so only a slur may stay in this field.
                written.bowToNext = n.bowToNext == BowToNext::slur ? BowToNext::slur : BowToNext::none;
                out << ResolvedEntry{written, runsOver || n.bowToNext == BowToNext::tie};
            }
        } else if (n.isRest) {
            for (const Piece& p : decomposeRest(t, u, L, in.beatUnit)) {
                out << ResolvedEntry{restAt(p.start, p.length), false};
            }
        } else {
            const QList<Piece> pieces = decomposeNoteValue(in.syncopationSingleGlyph, t, u, L, in.beatUnit);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const bool last = i + 1 == pieces.size();
                Note piece{.startBeat = pieces[i].start,
                           .lengthBeats = pieces[i].length,
                           .pitchMidi = n.pitchMidi,
                           .forcedAcc = n.forcedAcc};
                if (last && n.bowToNext == BowToNext::slur) piece.bowToNext = BowToNext::slur;
                // Pieces before the last are tied onwards; the last is tied only if the note
                // crosses the barline or has a tie of its own. The slur likewise leaves from the
                // last piece.
                out << ResolvedEntry{piece, !last || runsOver || n.bowToNext == BowToNext::tie};
            }
        }
    }
    return out;
}

// Takes the latest non-rest piece starting strictly inside the note's span and matches by time
// alone, not pitch. The small margins keep out a piece that starts just where the note ends; if
// nothing later is found, the note's own start is returned.
double lastPieceStart(const QList<ResolvedEntry>& pieces, const Note& note) {
    double r = note.startBeat;
    const double end = note.startBeat + note.lengthBeats;
    for (const ResolvedEntry& e : pieces) {
        const double c = e.note.startBeat;
        if (!e.note.isRest && r + 0.0001 < c && c < end - 0.0001) r = c;
    }
    return r;
}

} // namespace cv

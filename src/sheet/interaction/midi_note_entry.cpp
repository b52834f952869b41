/*
 * Finds where keyboard entry begins and writes a recorded key into a copy of the song's bars.
 * placeRecordedKey snaps the key to the grid, clears the span it replaces, then walks from barline
 * to barline and inserts a piece in each mode-B bar with enough room. Positions count in beats
 * from the song's start until a piece is written, whose start counts from its own bar.
 */
#include "sheet/interaction/midi_note_entry.h"

#include "model/bar_rules.h"
#include "model/song_geometry.h"
#include "sheet/edit/normalize.h"
#include "sheet/edit/note_ops.h"

#include <algorithm>
#include <cmath>

namespace cv {

bool barShownInModeB(const Song& song, int bar, SongModus globalModus) {
    return validBar(song.bars, bar) && song.bars[bar]->effectiveModeB(globalModus);
}

std::optional<int> nextModeBBar(const Song& song, int from, SongModus globalModus) {
    for (int b = std::max(from, 0); b < song.bars.size(); ++b) {
        if (barShownInModeB(song, b, globalModus)) return b;
    }
    return std::nullopt;
}

std::optional<StepCursor> stepTimeStartCursor(const Song& song, const Selection& selection,
                                              SongModus globalModus) {
    // A reference to a note that is no longer in the bar is passed over, and the next choice is
    // tried.
    if (selection.note && validBar(song.bars, selection.note->bar) && selection.note->note >= 0 &&
        selection.note->note < song.bars[selection.note->bar]->notes.size()) {
        return StepCursor{selection.note->bar,
                          song.bars[selection.note->bar]->notes[selection.note->note].startBeat, 0};
    }
    std::optional<ChordRef> chord = selection.anchor;
    if (!chord && !selection.chords.isEmpty()) chord = selection.orderedChords().first();
    if (chord && validBar(song.bars, chord->bar)) {
        const QList<ChordBar>& blocks = song.bars[chord->bar]->chordBars;
        // A slot outside the bar's chords still chooses the bar, at its first beat.
        const bool inBar = chord->slot >= 0 && chord->slot < blocks.size();
        return StepCursor{chord->bar, inBar ? blocks[chord->slot].startBeat : 0.0, 0};
    }
    if (selection.bars.isEmpty()) {
        if (const std::optional<StepCursor> last = lastManualNoteCursor(song)) return last;
        if (const std::optional<int> b = nextModeBBar(song, 0, globalModus)) return StepCursor{*b, 0, 0};
        return std::nullopt;
    }
    return StepCursor{*std::min_element(selection.bars.begin(), selection.bars.end()), 0, 0};
}

double recordQuantum(double subdivisionsPerBeat) {
    return subdivisionsPerBeat > 0 ? 1.0 / subdivisionsPerBeat : 0.5;
}

std::optional<RecordedPlacement> placeRecordedKey(const Song& song, const RecordedKey& key,
                                                  double latencyBeats, double quantum,
                                                  std::optional<double> clearFrom, SongModus globalModus) {
    // Written as a negation so that a quantum that is not a number is refused as well.
    if (!(quantum > 0)) return std::nullopt;
    const double q = quantum;
    // Latency moves the start but not the length: a key from 2.1 to 2.6 with latency 0.15 on a
    // grid of 0.25 starts at 2.0 and lasts 0.5.
    const double start = std::round(std::max(0.0, key.start - latencyBeats) / q) * q;
    // A key shorter than half a grid step would round to nothing, so it gets one whole step.
    const double length = std::max(std::round((key.end - key.start) / q) * q, q);
    const double songEnd = barStartBeat(song, int(song.bars.size()));
    if (start >= songEnd) return std::nullopt;
    if (!barShownInModeB(song, barIndexAtBeat(song, start), globalModus)) return std::nullopt;
    const double end = std::min(start + length, songEnd);
    if (!(end > start + 1e-9)) return std::nullopt;

    // With clearFrom 4 and a new note from 6 to 7, the old manual notes from 4 to 7 go, including
    // those in the silent gap.
    QList<BarPtr> bars = barsWithManualNotesClearedInSpan(song, song.bars, clearFrom.value_or(start), end);
    std::optional<int> first;
    double at = start;
    while (at < end - 1e-6) {
        const int bar = barIndexAtBeat(song, at);
        if (!validBar(bars, bar)) break;
        const double barStart = barStartBeat(song, bar);
        const double barEnd = barStart + barLengthInBeatsAt(song, bar);
        const double pieceEnd = std::min(barEnd, end);
        // A piece shorter than the grid is left out and the walk goes on: with bars of 3.5 beats
        // and a grid of 1, a key from 3 to 5 loses its first half beat and starts in the second
        // bar.
        if (barShownInModeB(song, bar, globalModus) && pieceEnd - at >= q - 1e-9) {
            Note n;
            n.startBeat = at - barStart;
            n.lengthBeats = pieceEnd - at;
            n.pitchMidi = key.pitch;
            // In bars of 4 beats a key from 3 to 6 becomes a tied piece of 1 beat and an untied
            // one of 2.
            n.bowToNext = pieceEnd < end - 1e-6 ? BowToNext::tie : BowToNext::none;
            Bar::Changes changes{.notes = notesWithOverlapCut(bars[bar]->notes, n)};
            if (bars[bar]->showNotation != BarShowNotation::on) changes.showNotation = BarShowNotation::on;
            bars[bar] = bars[bar]->copyWith(changes);
            if (!first) first = bar;
        }
        if (!(barEnd > at)) break; // a bar without length: nothing further to walk
        at = pieceEnd;
    }
    // The cleared bars are dropped with the refused key, so a refusal deletes no notes.
    if (!first) return std::nullopt;
    const BarLengthFn lengths = barLengthsOf(song);
    // Clearing can reach bars that received no piece, so the tie flags are gone through in the
    // whole song.
    for (int b = 0; b < bars.size(); ++b)
        sanitizeTieFlags(bars, b, lengths);
    return RecordedPlacement{std::move(bars), *first, end};
}

} // namespace cv

// What a MIDI keyboard writes: keys recorded live are quantised at both edges, split into tied notes
// at a barline, refused outside mode-B bars and past the song, and a take replaces what it passes
// over; step time starts at the selected note, the chord selection, behind the last note or at the
// first mode-B bar.

#include "sheet/interaction/midi_note_entry.h"

#include "sheet/edit/edit_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// A bar without a mode of its own follows the song mode passed in, so the same empty bars accept
// notes under B and refuse them under mode A.
constexpr SongModus B = SongModus::modeB;

// Gives (start, length) pairs, with the start counted from the beginning of that bar, not of the
// song. Pitches are not part of it, so they need their own checks.
QList<std::pair<double, double>> spansOf(const RecordedPlacement& p, int bar) {
    return spans(p.bars[bar]->notes);
}

} // namespace

TEST(RecordedKeys, AreQuantisedAtBothEdges) {
    const SongPtr song = emptySong(4);
    struct Case {
        const char* what;
        double start, end, quantum, latency;
        int bar;
        double noteStart, noteLength;
    };
    // The start, less the latency, snaps to the grid; the length is rounded from the time the key
    // was held, not from the snapped release. Row one: 4.26 / 0.5 = 8.52 rounds to 9, so beat 4.5,
    // which is 0.5 into bar 1; held 0.48 gives one quantum. Row four: 0.25 / 0.5 = 0.5 rounds up
    // to 1, so beat 0.5; held 0.75 is 1.5 quanta, rounded to 2, so length 1.0.
    const Case cases[] = {
        {"4.26 to 4.74 on an eighth grid", 4.26, 4.74, 0.5, 0, 1, 0.5, 0.5},
        {"4.2 to 4.3: one quantum at 4", 4.2, 4.3, 0.5, 0, 1, 0.0, 0.5},
        {"a release before the press: one quantum", 2.1, 1.9, 0.5, 0, 0, 2.0, 0.5},
        {"halves round away from zero", 0.25, 1.0, 0.5, 0, 0, 0.5, 1.0},
        {"the latency comes off the start only", 2.3, 3.3, 0.25, 0.3, 0, 2.0, 1.0},
        {"never before the song", 0.1, 0.6, 0.5, 0.4, 0, 0.0, 0.5},
    };
    for (const Case& c : cases) {
        const std::optional<RecordedPlacement> p =
            placeRecordedKey(*song, {60, c.start, c.end}, c.latency, c.quantum, std::nullopt, B);
        ASSERT_TRUE(p) << c.what;
        // Must be fatal: first() below needs a non-empty list.
        ASSERT_EQ(p->bars[c.bar]->notes.size(), 1) << c.what;
        const Note& n = p->bars[c.bar]->notes.first();
        EXPECT_NEAR(n.startBeat, c.noteStart, 1e-9) << c.what;
        EXPECT_NEAR(n.lengthBeats, c.noteLength, 1e-9) << c.what;
        EXPECT_EQ(n.pitchMidi, 60);
        EXPECT_EQ(p->firstBar, c.bar) << c.what;
        // Writing a note also switches on the notation of its bar.
        EXPECT_EQ(p->bars[c.bar]->showNotation, BarShowNotation::on) << c.what;
    }
    // The argument acts as grid steps per beat; zero falls back to two steps instead of dividing
    // by it.
    EXPECT_DOUBLE_EQ(recordQuantum(2), 0.5);
    EXPECT_DOUBLE_EQ(recordQuantum(4), 0.25);
    EXPECT_DOUBLE_EQ(recordQuantum(0), 0.5);
}

TEST(RecordedKeys, AKeyHeldAcrossABarlineBecomesTwoTiedNotes) {
    const SongPtr song = emptySong(3);
    const std::optional<RecordedPlacement> p =
        placeRecordedKey(*song, {67, 3.5, 5.0}, 0, 0.5, std::nullopt, B);
    ASSERT_TRUE(p);
    // The barline lies at beat 4, so 3.5 to 5.0 splits into 0.5 beats before it and 1 beat after
    // it.
    EXPECT_EQ(spansOf(*p, 0), (QList<std::pair<double, double>>{{3.5, 0.5}}));
    EXPECT_EQ(spansOf(*p, 1), (QList<std::pair<double, double>>{{0, 1}}));
    EXPECT_EQ(p->bars[0]->notes[0].bowToNext, BowToNext::tie);
    EXPECT_EQ(p->bars[1]->notes[0].bowToNext, BowToNext::none);
    EXPECT_EQ(p->firstBar, 0);
    // The end is in song beats, the same unit as the previous end that the take test passes in for
    // its second key.
    EXPECT_DOUBLE_EQ(p->end, 5.0);

    // Past the song's end the note is cut there.
    const std::optional<RecordedPlacement> last =
        placeRecordedKey(*song, {67, 11, 14}, 0, 0.5, std::nullopt, B);
    ASSERT_TRUE(last);
    // Three bars end at beat 12, so the three beats from 11 keep only one, and with no further
    // piece there is nothing to tie to.
    EXPECT_EQ(spansOf(*last, 2), (QList<std::pair<double, double>>{{3, 1}}));
    EXPECT_EQ(last->bars[2]->notes[0].bowToNext, BowToNext::none);
}

TEST(RecordedKeys, RefusedOutsideModeBBarsAndPastTheSong) {
    QList<BarPtr> bars = emptyBars(3);
    bars[1] = Bar::make({.modus = BarModus::modeA});
    const SongPtr song = songWith(bars);
    EXPECT_FALSE(placeRecordedKey(*song, {60, 12.0, 12.5}, 0, 0.5, std::nullopt, B)) << "at the song's end";
    // The bar where the key starts decides: beat 5 lies in bar 1, so the whole key is refused,
    // whereas a key that merely passes through that bar is still written around it.
    EXPECT_FALSE(placeRecordedKey(*song, {60, 5.0, 5.5}, 0, 0.5, std::nullopt, B)) << "a mode-A bar";
    EXPECT_FALSE(placeRecordedKey(*song, {60, 1.0, 1.5}, 0, 0.5, std::nullopt, SongModus::modeA))
        << "inherited mode A";
    // Held over the mode-A bar: the pieces around it are written, the bar itself gets nothing.
    const std::optional<RecordedPlacement> over =
        placeRecordedKey(*song, {60, 3.0, 9.0}, 0, 0.5, std::nullopt, B);
    ASSERT_TRUE(over);
    EXPECT_EQ(spansOf(*over, 0), (QList<std::pair<double, double>>{{3, 1}}));
    EXPECT_TRUE(over->bars[1]->notes.isEmpty());
    EXPECT_EQ(spansOf(*over, 2), (QList<std::pair<double, double>>{{0, 1}}));
    EXPECT_EQ(over->bars[0]->notes[0].bowToNext, BowToNext::none) << "no tie into a bar without the note";
}

TEST(RecordedKeys, ATakeReplacesWhatItPassesOver) {
    QList<BarPtr> bars = emptyBars(2);
    bars[0] = Bar::make({.notes = {note(0, 1, 72), note(1, 1, 74), note(2, 1, 76), note(3, 1, 77)}});
    bars[1] = Bar::make({.notes = {note(0, 2, 79)}});
    const SongPtr song = songWith(bars);
    // The take's first key at beat 1: the note before it stays, the one it covers goes.
    std::optional<RecordedPlacement> p = placeRecordedKey(*song, {60, 1.0, 1.5}, 0, 0.5, std::nullopt, B);
    ASSERT_TRUE(p);
    // With no previous end only the key's own span is cleared. The old note at beat 1 goes whole,
    // leaving 1.5 to 2 empty.
    EXPECT_EQ(spansOf(*p, 0), (QList<std::pair<double, double>>{{0, 1}, {1, 0.5}, {2, 1}, {3, 1}}));
    // The next key at beat 3.5: everything from the last end (1.5) to its end goes, gaps included.
    const SongPtr after = songWith(p->bars);
    p = placeRecordedKey(*after, {62, 3.5, 4.5}, 0, 0.5, 1.5, B);
    ASSERT_TRUE(p);
    // The cleared range is 1.5 to 4.5. The first recorded note ends exactly at 1.5 and stays, as
    // touching is not overlapping.
    EXPECT_EQ(spansOf(*p, 0), (QList<std::pair<double, double>>{{0, 1}, {1, 0.5}, {3.5, 0.5}}));
    // The old two-beat note goes whole, though the new key covers only its first half beat.
    EXPECT_EQ(spansOf(*p, 1), (QList<std::pair<double, double>>{{0, 0.5}}));
    EXPECT_EQ(p->bars[0]->notes[0].pitchMidi, 72);
}

TEST(StepTimeStart, FollowsTheSelectionElseTheSongsLastNote) {
    QList<BarPtr> bars = emptyBars(4);
    bars[0] = Bar::make({.modus = BarModus::modeA});
    // The note runs from beat 1 to 3, so the cursor behind it belongs at beat 3; slot 1 is the F
    // at beat 2.
    bars[2] = Bar::make({.chordBars = {chordAt("C", 0, 2), chordAt("F", 2, 2)}, .notes = {note(1, 2)}});
    const SongPtr song = songWith(bars);
    Selection onNote;
    onNote.note = NoteRef{2, 0};
    Selection onChord;
    onChord.chords = {{2, 1}};
    Selection anchorOutside;
    anchorOutside.anchor = ChordRef{2, 7};
    Selection barsSel;
    // Deliberately unsorted: the lowest bar counts, not the first in the list.
    barsSel.bars = {3, 1};
    struct Case {
        const char* what;
        Selection selection;
        std::optional<StepCursor> cursor;
    };
    const Case cases[] = {
        {"the selected note's start", onNote, StepCursor{2, 1, 0}},
        {"the first selected chord's start", onChord, StepCursor{2, 2, 0}},
        {"a slot outside the bar: beat 0", anchorOutside, StepCursor{2, 0, 0}},
        {"nothing selected: behind the last note", Selection{}, StepCursor{2, 3, 0}},
        {"selected bars: the lowest", barsSel, StepCursor{1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepTimeStartCursor(*song, c.selection, B), c.cursor) << c.what;

    const SongPtr noNotes = songWith({bars[0], Bar::make(), Bar::make()});
    EXPECT_EQ(stepTimeStartCursor(*noNotes, {}, B), (StepCursor{1, 0, 0})) << "the first mode-B bar";
    // Bar 0 is mode A by itself and the other two inherit it, so no bar is left to start in.
    EXPECT_FALSE(stepTimeStartCursor(*noNotes, {}, SongModus::modeA)) << "no mode-B bar";
    EXPECT_EQ(nextModeBBar(*song, 0, B), 1);
    EXPECT_EQ(nextModeBBar(*song, 0, SongModus::modeA), std::nullopt);
}

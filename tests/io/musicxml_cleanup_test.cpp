// The import's clean-up: written-out chords, root lines and multi-bar rests.
#include "io/musicxml_import.h"

#include "model/multi_rest.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// One bar with one chord block over the whole bar and one whole note.
BarPtr rootBar(const QString& chord, int pitch, double chordStart = 0.0, double noteStart = 0.0) {
    // Both lengths are 4 minus the start, so the chord and the note end at beat 4 wherever they
    // begin: a noteStart of 0.5 gives a length of 3.5.
    return Bar::make({.chordBars = {{.startBeat = chordStart, .lengthBeats = 4 - chordStart, .chord = chord}},
                      .notes = {{.startBeat = noteStart, .lengthBeats = 4 - noteStart, .pitchMidi = pitch}}});
}

SongPtr songOf(QList<BarPtr> bars) {
    return Song::make({.bars = std::move(bars)});
}

// Repeats four chords with their roots. The pitches 48, 57, 41 and 55 leave 0, 9, 5 and 7 when
// divided by 12, which are C, A, F and G. Eight bars therefore run through the pattern twice.
QList<BarPtr> rootLine(int n) {
    static const std::pair<const char*, int> chords[] = {{"C", 48}, {"Am7", 57}, {"F", 41}, {"G7", 55}};
    QList<BarPtr> bars;
    for (int i = 0; i < n; ++i)
        bars.append(rootBar(QString::fromLatin1(chords[i % 4].first), chords[i % 4].second));
    return bars;
}

} // namespace

// Pitches are compared by pitch class: 48, 64, 67 gives C, E, G. At 71 the B does not belong to C
// but does to Cmaj7. 50, 60, 64 passes for C/D without a G, so the chord need not be complete,
// while 60, 64 fails although both notes belong to C. A missing chord and "N.C." never match.
TEST(MusicXmlCleanup, WrittenOutChord) {
    const struct {
        QList<int> pitches;
        std::optional<QString> chord;
        bool expected;
    } cases[] = {
        {{48, 64, 67}, QStringLiteral("C"), true},
        {{60, 64, 67, 71}, QStringLiteral("C"), false},
        {{60, 64, 67, 71}, QStringLiteral("Cmaj7"), true},
        {{62, 67, 71}, QStringLiteral("G/D"), true},
        {{50, 54, 57}, QStringLiteral("C/D"), false},
        {{50, 60, 64}, QStringLiteral("C/D"), true}, // the slash bass counts
        {{60, 64}, QStringLiteral("C"), false},
        {{48, 64, 67}, std::nullopt, false},
        {{48, 64, 67}, QStringLiteral("N.C."), false},
        {{-12, 64, 67}, QStringLiteral("C"), true}, // pitch classes of negative pitches
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicXmlImport::istAkkordAusschrift(c.pitches, c.chord), c.expected)
            << c.chord.value_or(QStringLiteral("<none>")).toStdString() << " " << c.pitches.size();
    }
}

// Each note is the root of its chord and starts with it, so all the notes go and the chord blocks
// stay as they were.
TEST(MusicXmlCleanup, RootLineIsDropped) {
    const SongPtr song = songOf(rootLine(8));
    const SongPtr cleaned = MusicXmlImport::ohneAkkordAusschrift(song);
    // A song with nothing to clean comes back as the same pointer, so a different one shows that
    // something was removed. The next test relies on the same rule the other way round.
    ASSERT_NE(cleaned, song);
    // Asserted before the loop, which indexes eight bars.
    ASSERT_EQ(cleaned->bars.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(cleaned->bars[i]->notes.isEmpty());
        EXPECT_EQ(cleaned->bars[i]->chordBars, song->bars[i]->chordBars);
    }
}

TEST(MusicXmlCleanup, MelodiesStay) {
    // Replaces one bar of an otherwise perfect root line of eight, so a case fails or passes
    // because of that bar alone.
    auto withBar = [](int index, const BarPtr& bar) {
        QList<BarPtr> bars = rootLine(8);
        bars[index] = bar;
        return bars;
    };
    const struct {
        const char* what;
        QList<BarPtr> bars;
    } cases[] = {
        {"only 3 roots", rootLine(3)},
        {"a note half a beat after its chord", withBar(5, rootBar(QStringLiteral("C"), 60, 0.0, 0.5))},
        {"a third", withBar(2, rootBar(QStringLiteral("C"), 64))},
        {"a note under N.C.", withBar(0, rootBar(QStringLiteral("N.C."), 60))},
        {"a note under a slash block", withBar(7, rootBar(QStringLiteral("/"), 60))},
        {"no pitched notes",
         {Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 4, .isRest = true}}}), Bar::make()}},
    };
    // One bar that breaks the pattern keeps the whole song: the seven bars that do match keep
    // their notes as well, and the same pointer is returned.
    for (const auto& c : cases) {
        const SongPtr song = songOf(c.bars);
        EXPECT_EQ(MusicXmlImport::ohneAkkordAusschrift(song), song) << c.what;
    }
    // Within 0.01 beat a chord block and a note still match.
    QList<BarPtr> near = rootLine(4);
    // The D block starts at 2.005 and the note 50, also a D, at 2, so they are 0.005 apart. The C
    // block at beat 0 has no note of its own, which does not prevent the clean-up. With four bars
    // this is also one root more than the three refused above.
    near[1] =
        Bar::make({.chordBars = {{.startBeat = 0, .lengthBeats = 2, .chord = QStringLiteral("C")},
                                 {.startBeat = 2.005, .lengthBeats = 1.995, .chord = QStringLiteral("D")}},
                   .notes = {{.startBeat = 2, .lengthBeats = 2, .pitchMidi = 50}}});
    const SongPtr nearSong = songOf(near);
    const SongPtr nearCleaned = MusicXmlImport::ohneAkkordAusschrift(nearSong);
    ASSERT_NE(nearCleaned, nearSong) << "2.005 matches 2";
    for (const BarPtr& bar : nearCleaned->bars)
        EXPECT_TRUE(bar->notes.isEmpty());
}

TEST(MusicXmlCleanup, MultiRests) {
    QList<BarPtr> empty;
    for (int i = 0; i < 6; ++i)
        empty.append(Bar::make());
    const SongPtr six = songOf(empty);
    // The position in the list is the bar the count belongs to. The 4 at bar 1 covers bars 1 to 4,
    // so the 2 at bar 3 is ignored.
    const SongPtr rested =
        MusicXmlImport::applyMultiRests(six, {std::nullopt, 4, std::nullopt, 2, std::nullopt, std::nullopt});
    EXPECT_EQ(rested->bars[1]->multiRestCount, 4);
    EXPECT_FALSE(rested->bars[3]->multiRestCount.has_value()) << "bar 3 lies inside the rest of bar 1";
    // A bar outside the rest is shared with the old song and not copied.
    EXPECT_EQ(rested->bars[0], six->bars[0]);

    QList<BarPtr> withNotes = empty;
    // Bar 3 lies within the four bars from bar 1, so its note blocks the whole rest; it is not
    // shortened to the bars before the note. The shorter list of counts is allowed and leaves the
    // remaining bars without one.
    withNotes[3] = Bar::make({.notes = {{.startBeat = 0, .lengthBeats = 4, .pitchMidi = 60}}});
    const SongPtr blocked = songOf(withNotes);
    EXPECT_EQ(MusicXmlImport::applyMultiRests(blocked, {std::nullopt, 4}), blocked);
    // Eight bars from bar 4 would end at bar 11, but the song has six.
    EXPECT_EQ(
        MusicXmlImport::applyMultiRests(six, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 8}),
        six)
        << "a rest past the song's end is refused";
    // A refused count leaves the next bars free for their own.
    const SongPtr later =
        MusicXmlImport::applyMultiRests(blocked, {std::nullopt, 4, std::nullopt, std::nullopt, 2});
    // Bar 4 would have been covered by the refused rest of bars 1 to 4. It still gets its own
    // count, for bars 4 and 5, so a refused rest must not move the position forward.
    EXPECT_EQ(later->bars[4]->multiRestCount, 2);
}

// Compares the import with multiRestBlockReason for each start and length in a range of songs, so
// a rule added to the model but not followed by the import shows up here without a new case.
TEST(MusicXmlCleanup, MultiRestsFollowTheModelForEveryRun) {
    // One blank bar of each kind that may stand only at some places of a multi-bar rest.
    const QList<BarPtr> kinds = {
        Bar::make(),
        Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4}),
        Bar::make({.sectionLabel = QStringLiteral("B")}),
        Bar::make({.segnoMarker = true}),
        Bar::make({.codaMarker = true}),
        Bar::make({.leadingRepeat = true}),
        Bar::make({.endBarline = Barline::repeatEnd}),
        Bar::make({.jumpInstruction = JumpInstruction::dsAlCoda}),
        Bar::make({.fineMarker = true}),
        Bar::make({.breakAfter = true}),
        Bar::make({.hidden = true}),
        Bar::make({.lyrics = QStringLiteral("la")}),
        Bar::make({.chordBars = {{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("C")}}}),
    };
    QList<SongPtr> songs;
    for (const BarPtr& kind : kinds) {
        // The bar in the middle of blank bars, so that it is the first, an inner and the last bar of some
        // run.
        QList<BarPtr> bars;
        // With the special bar at index 3, a run of three starts with it from bar 3, has it inside
        // from bar 2 and ends with it from bar 1.
        for (int i = 0; i < 7; ++i)
            bars.append(i == 3 ? kind : Bar::make());
        songs.append(songOf(bars));
    }
    QList<BarPtr> blank;
    for (int i = 0; i < 9; ++i)
        blank.append(Bar::make());
    // The next two songs have blank bars throughout, so what blocks a run here must come from the
    // volta brackets and not from a bar. The second one adds a further range at bar 6.
    songs.append(Song::make({.bars = blank, .voltaPairs = {VoltaPair::make(2, 2, 3, 3)}}));
    songs.append(Song::make(
        {.bars = blank,
         .voltaPairs = {VoltaPair::make(1, 1, 2, 2, {.volta2FirstBar2 = 6, .volta2LastBar2 = 6})}}));
    QList<BarPtr> rested = blank;
    // A bar that already carries a rest of its own, for runs that start on it, cross it or stay
    // clear of it.
    rested[4] = rested[4]->copyWith({.multiRestCount = 3});
    songs.append(songOf(rested));

    for (qsizetype s = 0; s < songs.size(); ++s) {
        const SongPtr& song = songs[s];
        const int n = static_cast<int>(song->bars.size());
        for (int first = 0; first < n; ++first) {
            // Goes one past the number of bars, so even a run from bar 0 is tried with a length
            // that does not fit: 8 in a song of seven bars.
            for (int count = 2; count <= n + 1; ++count) {
                // Just long enough to hold the count at first; the entries before it stay empty,
                // so one rest is tried at a time.
                QList<std::optional<int>> counts(first + 1);
                counts[first] = count;
                // No reason to block means that the run is allowed.
                const bool allowed = !multiRestBlockReason(*song, first, count);
                const SongPtr result = MusicXmlImport::applyMultiRests(song, counts);
                // A refused rest has to return the very same song, so comparing the pointers tells
                // whether the count was applied.
                EXPECT_EQ(result != song, allowed)
                    << "song " << s << " first " << first << " count " << count;
                if (allowed) {
                    // A changed song is not enough: the count must stand, in full, on the first
                    // bar of the run.
                    EXPECT_EQ(result->bars[first]->multiRestCount, count);
                }
            }
        }
    }
}

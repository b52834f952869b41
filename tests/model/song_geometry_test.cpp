// Line layout, beats, time signatures, repeated chords and the chord-notes mode of a song.
#include "model/song_geometry.h"

#include "song_builders.h"

#include <gtest/gtest.h>

#include <random>

using namespace cv;
using namespace cv::test;

namespace {

// Builds small songs in memory and compares what the geometry functions answer about them with
// numbers worked out by hand. Several tests walk a table of rows, so a new case is a new row
// there. The functions read a const Song, and the line starts and bar table they hand back are
// kept with the song. That is why some tests compare addresses as well as values: equal values
// show a right answer, equal addresses show that nothing was computed again.
struct LineCase {
    const char* name;
    int bars;
    int barsPerLine = 4;
    std::optional<int> firstLine;
    bool manual = false;
    QList<int> breaksAfter;
    // The count includes the head: {1, 3} covers bars 1, 2 and 3.
    QList<std::pair<int, int>> rests; // head, count
    QList<int> expected;
};

// Replaces the listed bars with changed copies, breaks first, so a bar named in both lists keeps
// its break and gains the rest. Break bars and rest heads index the list directly and must lie
// below c.bars; a rest's count may run past the end.
SongPtr lineSong(const LineCase& c) {
    QList<BarPtr> bars = plainBars(c.bars);
    for (int b : c.breaksAfter)
        bars[b] = bars[b]->copyWith({.breakAfter = true});
    for (auto [head, count] : c.rests)
        bars[head] = bars[head]->copyWith({.multiRestCount = count});
    return songOf(
        bars,
        {.barsPerLine = c.barsPerLine, .firstLineBarsPerLine = c.firstLine, .manualLineBreaks = c.manual});
}

} // namespace

TEST(SongGeometry, LineStarts) {
    const LineCase cases[] = {
        {.name = "ten bars", .bars = 10, .expected = {0, 4, 8}},
        {.name = "eight bars, no start after the last", .bars = 8, .expected = {0, 4}},
        {.name = "one bar", .bars = 1, .expected = {0}},
        {.name = "no bars", .bars = 0, .expected = {}},
        {.name = "first line of two", .bars = 10, .firstLine = 2, .expected = {0, 2, 6}},
        {.name = "break after bar 2", .bars = 10, .breaksAfter = {2}, .expected = {0, 3, 7}},
        {.name = "break after bar 2, manual",
         .bars = 10,
         .manual = true,
         .breaksAfter = {2},
         .expected = {0, 3}},
        {.name = "zero bars per line", .bars = 10, .barsPerLine = 0, .expected = {0}},
        {.name = "rest of 3 at bar 1 is one slot", .bars = 10, .rests = {{1, 3}}, .expected = {0, 6}},
        {.name = "break on the rest's last bar",
         .bars = 10,
         .breaksAfter = {3},
         .rests = {{1, 3}},
         .expected = {0, 4, 8}},
        {.name = "break inside the rest is ignored",
         .bars = 10,
         .breaksAfter = {2},
         .rests = {{1, 3}},
         .expected = {0, 6}},
        {.name = "rest running past the end", .bars = 6, .rests = {{3, 9}}, .expected = {0}},
        {.name = "a first line of zero slots never fills",
         .bars = 6,
         .barsPerLine = 2,
         .firstLine = 0,
         .expected = {0}},
        {.name = "break after the last bar adds nothing", .bars = 4, .breaksAfter = {3}, .expected = {0}},
    };
    for (const LineCase& c : cases) {
        const SongPtr s = lineSong(c);
        EXPECT_EQ(lineStarts(*s), c.expected) << c.name;
        EXPECT_EQ(lineCount(*s), c.expected.size()) << c.name;
    }
}

TEST(SongGeometry, LineStartsAreCachedPerSongObject) {
    const SongPtr s = songOf(plainBars(10));
    // Equal data pointers mean that both calls gave the same stored list; a second computation
    // would have its own buffer.
    EXPECT_EQ(lineStarts(*s).constData(), lineStarts(*s).constData()) << "computed once";
    // A song made from it computes its own, even though bars are shared.
    const SongPtr t = s->copyWith({.barsPerLine = 3});
    EXPECT_EQ(lineStarts(*t), (QList<int>{0, 3, 6, 9}));
    EXPECT_EQ(lineStarts(*s), (QList<int>{0, 4, 8}));
}

TEST(SongGeometry, LineQueries) {
    const SongPtr s = songOf(plainBars(10)); // starts 0, 4, 8
    // arg is a line number for barsInLine and firstBarOfLine, and a bar index for lineOfBar and
    // colOfBar. Bar 50 counts towards the last line, which starts at bar 8, but its column is not
    // clamped: 50 - 8 = 42. A line past the end holds 0 bars and begins at the bar count, 10.
    const struct {
        int arg, barsInLine, lineOfBar, colOfBar, firstBarOfLine;
    } rows[] = {
        {-1, 0, 0, -1, 0}, {0, 4, 0, 0, 0},  {1, 4, 0, 1, 4},  {2, 2, 0, 2, 8},
        {3, 0, 0, 3, 10},  {5, 0, 1, 1, 10}, {9, 0, 2, 1, 10}, {50, 0, 2, 42, 10},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(barsInLine(*s, r.arg), r.barsInLine) << r.arg;
        EXPECT_EQ(lineOfBar(*s, r.arg), r.lineOfBar) << r.arg;
        EXPECT_EQ(colOfBar(*s, r.arg), r.colOfBar) << r.arg;
        EXPECT_EQ(firstBarOfLine(*s, r.arg), r.firstBarOfLine) << r.arg;
    }
}

TEST(SongGeometry, SlotsCountARestOnce) {
    // 10 bars, rest of 3 at bar 5 inside line 1 (bars 4..9 with two slots per line after the first).
    const SongPtr s = songOf(barsWith(10, {{5, {.multiRestCount = 3}}}), {.barsPerLine = 4});
    ASSERT_EQ(lineStarts(*s), (QList<int>{0, 4}));
    EXPECT_EQ(slotHeadsInLine(*s, 0), (QList<int>{0, 1, 2, 3}));
    // Bars 5 to 7 form the rest, so the heads jump from 5 to 8, and four slots cover the six bars
    // 4 to 9.
    EXPECT_EQ(slotHeadsInLine(*s, 1), (QList<int>{4, 5, 8, 9}));
    EXPECT_EQ(slotsInLine(*s, 1), 4);
    EXPECT_EQ(barsInLine(*s, 1), 6);
    EXPECT_TRUE(slotHeadsInLine(*s, 2).isEmpty());
    EXPECT_EQ(slotsInLine(*s, -1), 0);
}

// A signature holds from its bar until a later bar sets a complete one. Bar 4 has a numerator
// without a denominator, so 3/4 runs on through bar 5 and 6/8 takes over at bar 6. Indices outside
// the song read as the first or last bar.
TEST(SongGeometry, TimeSignatureInForce) {
    const SongPtr s = songOf(barsWith(10, {{0, {.timeSigDenominator = 4, .timeSigNumerator = 3}},
                                           {4, {.timeSigNumerator = 5}}, // numerator alone changes nothing
                                           {6, {.timeSigDenominator = 8, .timeSigNumerator = 6}}}));
    const struct {
        int bar;
        // Denominator first: {4, 3} is 3/4 and {8, 6} is 6/8.
        TimeSig sig;
    } rows[] = {{-3, {4, 3}}, {0, {4, 3}}, {4, {4, 3}}, {5, {4, 3}}, {6, {8, 6}}, {9, {8, 6}}, {50, {8, 6}}};
    for (const auto& r : rows)
        EXPECT_EQ(timeSigAt(*s, r.bar), r.sig) << r.bar;
    EXPECT_EQ(timeSigAt(*songOf({}, {.timeSigNumerator = 7, .timeSigDenominator = 8}), 3), (TimeSig{8, 7}));
    EXPECT_EQ(timeSigAt(*songOf(plainBars(2), {.timeSigNumerator = 2, .timeSigDenominator = 2}), 1),
              (TimeSig{2, 2}));
}

TEST(SongGeometry, BarLengthsAndStartBeats) {
    const SongPtr s = songOf(barsWith(5, {{1, {.timeSigDenominator = 4, .timeSigNumerator = 3}},
                                          {2, {.timeSigDenominator = 4, .timeSigNumerator = 4}},
                                          {3, {.timeSigDenominator = 8, .timeSigNumerator = 6}},
                                          {4, {.timeSigDenominator = 8, .timeSigNumerator = 7}}}));
    // A length is numerator * 4 / denominator in quarter-note beats, so 6/8 gives 3.0 and 7/8
    // gives 3.5. Bar 0 sets nothing and uses the song's 4/4.
    const double lengths[] = {4.0, 3.0, 4.0, 3.0, 3.5};
    const double starts[] = {0.0, 4.0, 7.0, 11.0, 14.0, 17.5};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(barLengthInBeatsAt(*s, i), lengths[i]) << i;
    for (int i = 0; i <= 5; ++i)
        EXPECT_DOUBLE_EQ(barStartBeat(*s, i), starts[i]) << i;
    EXPECT_DOUBLE_EQ(barStartBeat(*s, -2), 0.0);
    EXPECT_DOUBLE_EQ(barStartBeat(*s, 99), 17.5) << "clamped to the bar count: the song's length";
}

TEST(SongGeometry, BarAtBeat) {
    const SongPtr s = songOf(plainBars(10)); // 4/4
    // A beat that falls short of a barline by no more than about 1e-9 counts as being on it, so
    // rounding in summed beats does not pull a position back into the bar before. 3.9999999999 is
    // 1e-10 short of 4 and gives bar 1, while 3.99 gives bar 0. Beats outside the song clamp to
    // its first or last bar.
    const struct {
        double beat;
        int bar;
    } rows[] = {{4.0, 1},    {3.9999999999, 1}, {3.99, 0}, {-1.0, 0},         {0.0, 0},
                {1000.0, 9}, {39.9999, 9},      {36.0, 9}, {35.999999999, 9}, {7.5, 1}};
    for (const auto& r : rows)
        EXPECT_EQ(barIndexAtBeat(*s, r.beat), r.bar) << r.beat;
    EXPECT_EQ(barIndexAtBeat(*songOf({}), 5.0), 0);

    // With a 3/4 bar in between.
    const SongPtr mixed = songOf(barsWith(4, {{1, {.timeSigDenominator = 4, .timeSigNumerator = 3}},
                                              {2, {.timeSigDenominator = 4, .timeSigNumerator = 4}}}));
    EXPECT_EQ(barIndexAtBeat(*mixed, 6.9), 1);
    EXPECT_EQ(barIndexAtBeat(*mixed, 7.0), 2);
}

// The search over the bar table must agree with walking the bars one by one, including bars of
// zero or negative length that a file may hold.
TEST(SongGeometry, BarAtBeatAgreesWithAWalkOverTheBars) {
    std::mt19937 rng(7);
    const int nums[] = {3, 4, 6, 7, 0, -2, 5};
    const int dens[] = {4, 8, 2, 16};
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + static_cast<int>(rng() % 12);
        QList<BarPtr> bars = plainBars(n);
        for (int i = 0; i < n; ++i) {
            if (rng() % 3 == 0) {
                // The first 20 rounds draw from the first four numerators, all positive, so bar
                // ends rise. Later rounds can also draw 0 and -2, which make ends repeat or fall.
                // Reordering nums would change this split.
                const int num = nums[rng() % (round < 20 ? 4 : 7)];
                bars[i] = bars[i]->copyWith({.timeSigDenominator = dens[rng() % 4], .timeSigNumerator = num});
            }
        }
        const SongPtr s = songOf(bars);
        for (int k = 0; k < 60; ++k) {
            const int b = static_cast<int>(rng() % (n + 1));
            const double offsets[] = {0.0, -1e-10, 1e-10, -0.5, 0.25};
            const double beat = barStartBeat(*s, b) + offsets[rng() % 5];
            int expected = n - 1;
            // Tested before the walk: with a first bar of zero length, beat 0.0 would otherwise
            // fall through to a later bar.
            if (beat <= 0.0)
                expected = 0;
            else {
                double end = 0.0;
                for (int i = 0; i < n; ++i) {
                    end += barLengthInBeatsAt(*s, i);
                    // The first bar in song order wins, which matters when ends fall: 3/4 followed
                    // by -2/4 ends at 3.0 and then at 1.0, and beat 0.5 belongs to the first of
                    // them.
                    if (beat < end - 1e-9) {
                        expected = i;
                        break;
                    }
                }
            }
            ASSERT_EQ(barIndexAtBeat(*s, beat), expected) << "round " << round << " beat " << beat;
        }
    }
}

TEST(SongGeometry, BeatUnit) {
    // Eighth-note metres with numerator 6, 9 or 12 count in dotted quarters, 1.5 beats. The other
    // rows use one note of the denominator, 4 / den, so 3/8 gives 0.5 and 6/4 gives 1.0.
    const struct {
        int num, den;
        double unit;
    } rows[] = {{6, 8, 1.5}, {3, 8, 0.5}, {12, 8, 1.5}, {9, 8, 1.5}, {5, 8, 0.5},
                {4, 4, 1.0}, {2, 2, 2.0}, {6, 4, 1.0},  {7, 8, 0.5}, {3, 16, 0.25}};
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(beatUnitInBeats(r.num, r.den), r.unit) << r.num << "/" << r.den;
}

TEST(SongGeometry, TimeSignatureShownOnlyWhereItChanges) {
    const Bar::Changes threeFour{.timeSigDenominator = 4, .timeSigNumerator = 3};
    const Bar::Changes fourFour{.timeSigDenominator = 4, .timeSigNumerator = 4};
    EXPECT_FALSE(showsTimeSigAt(*songOf(barsWith(2, {{0, fourFour}})), 0)) << "the song's own 4/4";
    EXPECT_TRUE(showsTimeSigAt(*songOf(barsWith(2, {{0, threeFour}})), 0));
    const SongPtr s =
        songOf(barsWith(6, {{1, threeFour}, {3, threeFour}, {4, fourFour}, {5, {.timeSigNumerator = 2}}}));
    // Bar 3 repeats the 3/4 already in force, bar 4 returns to 4/4, and bar 5 has a numerator
    // alone, which is no complete signature.
    const bool shown[] = {false, true, false, false, true, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(showsTimeSigAt(*s, i), shown[i]) << i;
    EXPECT_FALSE(showsTimeSigAt(*s, -1));
    EXPECT_FALSE(showsTimeSigAt(*s, 6));
}

// A repeat bar here holds no chords of its own, so the lookup goes back over the whole run: from
// bar 3 it passes bar 2, also a repeat, and finds F in bar 1.
TEST(SongGeometry, OneBarRepeatsSoundTheBarBeforeTheRun) {
    const SongPtr s = songOf({Bar::make({.chordBars = {chord("C")}}), Bar::make({.chordBars = {chord("F")}}),
                              Bar::make({.repeatPrevBar = true}), Bar::make({.repeatPrevBar = true}),
                              Bar::make({.chordBars = {chord("G")}})});
    EXPECT_EQ(soundingChordsAt(*s, 3), (QList<ChordBar>{chord("F")}));
    EXPECT_EQ(soundingChordsAt(*s, 2), (QList<ChordBar>{chord("F")}));
    EXPECT_EQ(soundingChordsAt(*s, 4), (QList<ChordBar>{chord("G")}));
    EXPECT_TRUE(soundingChordsAt(*s, 5).isEmpty());
    EXPECT_TRUE(soundingChordsAt(*s, -1).isEmpty());

    const QList<BarPtr> sounding = soundingBars(*s);
    ASSERT_EQ(sounding.size(), 5);
    EXPECT_EQ(sounding[0], s->bars[0]) << "ordinary bars are taken unchanged";
    EXPECT_NE(sounding[3], s->bars[3]);
    EXPECT_EQ(sounding[3]->chordBars, (QList<ChordBar>{chord("F")}));
    EXPECT_TRUE(sounding[3]->repeatPrevBar);
    EXPECT_TRUE(s->bars[3]->chordBars.isEmpty()) << "the song is not changed";

    const SongPtr first = songOf({Bar::make({.repeatPrevBar = true}), Bar::make({.repeatPrevBar = true})});
    EXPECT_TRUE(soundingChordsAt(*first, 0).isEmpty());
    EXPECT_TRUE(soundingChordsAt(*first, 1).isEmpty());
}

TEST(SongGeometry, ChordNotesModeInForce) {
    // Lines of 4: bars 0-3, 4-7, 8-9.
    QList<BarPtr> bars = plainBars(10);
    bars[5] = bars[5]->copyWith({.autoChordNotesMode = AutoChordNotesMode::root});
    const SongPtr s =
        songOf(bars, {.autoChordNotesMode = AutoChordNotesMode::triad,
                      .lineAutoChordNotes = {{1, AutoChordNotesMode::none}, {2, AutoChordNotesMode::root}}});
    EXPECT_EQ(effectiveAutoChordNotesMode(*s, 0), AutoChordNotesMode::triad) << "the song's";
    EXPECT_EQ(effectiveAutoChordNotesMode(*s, 4), AutoChordNotesMode::none) << "a line entry of none counts";
    EXPECT_EQ(effectiveAutoChordNotesMode(*s, 5), AutoChordNotesMode::root) << "the bar's own";
    EXPECT_EQ(effectiveAutoChordNotesMode(*s, 9), AutoChordNotesMode::root);
    EXPECT_EQ(effectiveAutoChordNotesMode(*s, 40), AutoChordNotesMode::root) << "past the end: the last line";
    EXPECT_EQ(effectiveAutoChordNotesMode(*s, -4), AutoChordNotesMode::triad) << "before the start: line 0";
}

// With no line start to subtract, a bar's column is its index. Beats clamp to 0.0, and signature
// and mode come from the song itself.
TEST(SongGeometry, EmptySongAnswersEveryQuery) {
    const SongPtr s = songOf(
        {}, {.timeSigNumerator = 3, .timeSigDenominator = 4, .autoChordNotesMode = AutoChordNotesMode::root});
    EXPECT_TRUE(lineStarts(*s).isEmpty());
    EXPECT_EQ(lineCount(*s), 0);
    EXPECT_EQ(barsInLine(*s, 0), 0);
    EXPECT_EQ(lineOfBar(*s, 3), 0);
    EXPECT_EQ(colOfBar(*s, 3), 3);
    EXPECT_EQ(firstBarOfLine(*s, 2), 0);
    EXPECT_EQ(slotsInLine(*s, 0), 0);
    EXPECT_TRUE(slotHeadsInLine(*s, 0).isEmpty());
    EXPECT_EQ(timeSigAt(*s, 0), (TimeSig{4, 3}));
    EXPECT_DOUBLE_EQ(barLengthInBeatsAt(*s, 0), 3.0);
    EXPECT_DOUBLE_EQ(barStartBeat(*s, 5), 0.0);
    EXPECT_EQ(barIndexAtBeat(*s, 5.0), 0);
    EXPECT_FALSE(showsTimeSigAt(*s, 0));
    EXPECT_TRUE(soundingChordsAt(*s, 0).isEmpty());
    EXPECT_TRUE(soundingBars(*s).isEmpty());
    EXPECT_EQ(effectiveAutoChordNotesMode(*s, 0), AutoChordNotesMode::root);
}

namespace {
// Every value of a bar table, for comparing two tables.
auto tableValues(const SongBarTable& t) {
    // The tuple copies the fields and brings a field-by-field comparison. A field added to the
    // table has to be added here too, or a difference in it goes unnoticed.
    return std::tuple(t.timeSigs, t.startBeats, t.endsAscending, t.restHeads, t.soundingSources,
                      t.shownBefore, t.chordedSources);
}
} // namespace

// A song installed after another takes its line starts and bar table while the bars that differ
// leave them as they are; whatever the edit, they are what the song computes from nothing.
TEST(SongGeometry, AFollowingSongSharesTheLineStartsAndBarTableOnlyWhileTheyHold) {
    struct Case {
        const char* name;
        std::function<SongPtr(const Song&)> edit;
        bool startsShared;
        bool tableShared;
    };
    const auto withBar = [](int bar, Bar::Changes change) {
        return [bar, change](const Song& s) {
            QList<BarPtr> bars = s.bars;
            bars[bar] = bars[bar]->copyWith(change);
            return s.copyWith({.bars = bars});
        };
    };
    // Line starts depend on bar count, bars per line, breaks and rests; the table depends on
    // signatures, hidden bars, repeats, rests and which bars have chords. Swapping C for D
    // therefore keeps both, while emptying the chord list of bar 4 costs the table.
    const QList<Case> cases = {
        {"lyrics", withBar(5, {.lyrics = QStringLiteral("la")}), true, true},
        {"a chord of a bar with chords",
         withBar(5, {.chordBars = QList{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("D")}}}), true,
         true},
        {"a time signature", withBar(5, {.timeSigDenominator = 4, .timeSigNumerator = 3}), true, false},
        {"a hidden bar", withBar(5, {.hidden = true}), true, false},
        {"a one-bar repeat", withBar(6, {.repeatPrevBar = true}), true, false},
        {"a bar without chords", withBar(4, {.chordBars = QList<ChordBar>{}}), true, false},
        {"a multi-bar rest", withBar(8, {.multiRestCount = 3}), false, false},
        {"a line break", withBar(2, {.breakAfter = true}), false, true},
        {"bars per line", [](const Song& s) { return s.copyWith({.barsPerLine = 3}); }, false, true},
        {"the song's time signature", [](const Song& s) { return s.copyWith({.timeSigNumerator = 3}); }, true,
         false},
        {"a bar inserted",
         [](const Song& s) {
             QList<BarPtr> bars = s.bars;
             bars.insert(3, Bar::make());
             return s.copyWith({.bars = bars});
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<BarPtr> bars;
        for (int i = 0; i < 16; ++i)
            bars << Bar::make({.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("C")}}});
        const SongPtr before = songOf(bars);
        // Both are read before the edit so that they exist and their addresses can be compared
        // later. tableBefore is a reference, so the song it came from has to outlive it.
        const QList<int> startsBefore = lineStarts(*before);
        const SongBarTable& tableBefore = songBarTable(*before);

        const SongPtr now = c.edit(*before);
        // Runs before now is asked for anything, while it has no line starts or table of its own.
        shareLineStartsAndBarTable(*before, *now);
        const SongPtr fresh = Song::make(now->fields());
        EXPECT_EQ(lineStarts(*now), lineStarts(*fresh));
        EXPECT_EQ(tableValues(songBarTable(*now)), tableValues(songBarTable(*fresh)));
        // The values above must match in each case; these two checks concern where they are
        // stored. A wrong share fails above, a needless recomputation here.
        EXPECT_EQ(lineStarts(*now).constData() == startsBefore.constData(), c.startsShared);
        EXPECT_EQ(&songBarTable(*now) == &tableBefore, c.tableShared);
    }
}

TEST(SongGeometry, ReplacedBarsAreTheBarObjectsThatDiffer) {
    const SongPtr before = Song::make({.bars = plainBars(40)});
    const struct {
        const char* name;
        QList<int> replace;
    } rows[] = {
        {"none", {}},
        {"the first", {0}},
        {"the last", {39}},
        {"two apart", {7, 23}},
        {"a run", {10, 11, 12, 13}},
        {"every one",
         [] {
             QList<int> all;
             for (int i = 0; i < 40; ++i)
                 all << i;
             return all;
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<BarPtr> bars = before->bars;
        for (const int i : row.replace)
            bars[i] = Bar::make();
        EXPECT_EQ(replacedBars(*before, *before->copyWith({.bars = bars})), std::optional(row.replace));
    }
    EXPECT_EQ(replacedBars(*before, *before), std::optional(QList<int>()));
    // Songs of 40 and 41 bars give no list at all, which a caller can tell apart from the empty
    // list for no change.
    EXPECT_EQ(replacedBars(*before, *Song::make({.bars = plainBars(41)})), std::nullopt);
}

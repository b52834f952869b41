// Splitting notes and rests into standard printable values, per time signature and syncopation setting.
#include "sheet/engrave/note_values.h"

#include "model/song_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace cv;

namespace {

using Pieces = QList<Piece>;

// Lengths count quarter notes whatever the denominator: 6/8 gives 6 * 4 / 8 = 3 and 2/2 gives 4.
// The beat unit comes from the model, so the splitting is checked with the same beats the song
// geometry uses.
struct Meter {
    int num;
    int den;
    double length() const { return num * 4.0 / den; }
    double unit() const { return beatUnitInBeats(num, den); }
};

// Failure text only. It prints start before length, the reverse of the order in the tables'
// initialisers: the piece written {4, 0} there appears as (0,4...) here.
std::string describe(const Pieces& pieces) {
    std::string s;
    for (const Piece& p : pieces)
        s += "(" + std::to_string(p.start) + "," + std::to_string(p.length) + ")";
    return s;
}

// The comparison is exact, so a piece that carries a rounding error counts as non-standard. The
// callers stay on the sixteenth grid, whose values a double holds exactly.
bool isStandard(double v) {
    return std::find(kStandardNoteValues.begin(), kStandardNoteValues.end(), v) != kStandardNoteValues.end();
}

} // namespace

// A piece ends where the next must begin for the beat structure to stay readable. In 4/4 a note of
// 3.5 from 0.5 first runs 1.5 to the middle at 2, then a half note fills the rest. The syncopation
// flag decides whether a note may hide a beat that is not the middle: 1 from 0.5 stays whole with
// it and becomes two eighths without it.
TEST(NoteValues, NotesSplitByMeterAndSyncopation) {
    struct Case {
        Meter meter;
        bool syncopation;
        double start;
        double length;
        Pieces pieces; // {length, start}
    };
    const Case cases[] = {
        // 4/4: no piece crosses the middle; a dotted quarter stays whole unless it crosses it.
        {{4, 4}, true, 0, 4, {{4, 0}}},
        {{4, 4}, true, 1, 2, {{1, 1}, {1, 2}}},
        {{4, 4}, true, 0.5, 3.5, {{1.5, 0.5}, {2, 2}}},
        {{4, 4}, true, 0, 2, {{2, 0}}},
        {{4, 4}, true, 2, 2, {{2, 2}}},
        {{4, 4}, true, 0, 3, {{3, 0}}},
        {{4, 4}, true, 1, 3, {{1, 1}, {2, 2}}},
        {{4, 4}, true, 0, 2.5, {{2, 0}, {0.5, 2}}},
        {{4, 4}, true, 0.5, 1.5, {{1.5, 0.5}}},
        {{4, 4}, true, 2.5, 1.5, {{1.5, 2.5}}},
        {{4, 4}, true, 1, 1.5, {{1, 1}, {0.5, 2}}},
        {{4, 4}, true, 1.5, 1.5, {{0.5, 1.5}, {1, 2}}},
        {{4, 4}, true, 0.5, 1, {{1, 0.5}}},
        {{4, 4}, false, 0.5, 1, {{0.5, 0.5}, {0.5, 1}}},
        {{4, 4}, true, 1.5, 1, {{0.5, 1.5}, {0.5, 2}}}, // the middle of the bar stays visible
        {{4, 4}, false, 1.5, 1, {{0.5, 1.5}, {0.5, 2}}},
        {{4, 4}, true, 0.75, 0.5, {{0.5, 0.75}}},
        {{4, 4}, false, 0.75, 0.5, {{0.25, 0.75}, {0.25, 1}}},
        {{4, 4}, true, 0.25, 0.5, {{0.5, 0.25}}},
        // 3/4
        {{3, 4}, true, 0, 3, {{3, 0}}},
        {{3, 4}, true, 1, 2, {{2, 1}}},
        {{3, 4}, true, 0.5, 1.5, {{0.5, 0.5}, {1, 1}}},
        {{3, 4}, true, 0, 2.5, {{2, 0}, {0.5, 2}}},
        // 5/4 and 6/4: a whole note away from the bar's start.
        {{5, 4}, true, 0, 5, {{5, 0}}},
        {{5, 4}, true, 1, 4, {{4, 1}}},
        {{5, 4}, true, 1, 3, {{1, 1}, {2, 2}}},
        {{6, 4}, true, 0, 4, {{4, 0}}},
        {{6, 4}, true, 2, 4, {{4, 2}}},
        // 2/2: the half-note beat.
        {{2, 2}, true, 0, 4, {{4, 0}}},
        {{2, 2}, true, 0, 2, {{2, 0}}},
        {{2, 2}, true, 1, 2, {{1, 1}, {1, 2}}},
        {{2, 2}, true, 0.5, 1, {{1, 0.5}}},
        // 3/8: eighth beats, a quarter is two tied eighths.
        {{3, 8}, true, 0, 1, {{0.5, 0}, {0.5, 0.5}}},
        {{3, 8}, true, 0.5, 1, {{0.5, 0.5}, {0.5, 1}}},
        {{3, 8}, true, 0, 1.5, {{1.5, 0}}},
        {{3, 8}, true, 0, 0.75, {{0.5, 0}, {0.25, 0.5}}},
        // 6/8 and 12/8: dotted-quarter beats; the syncopation setting never applies.
        {{6, 8}, true, 0, 1.5, {{1.5, 0}}},
        {{6, 8}, true, 1.5, 1.5, {{1.5, 1.5}}},
        {{6, 8}, true, 1, 1, {{0.5, 1}, {0.5, 1.5}}},
        {{6, 8}, false, 1, 1, {{0.5, 1}, {0.5, 1.5}}},
        {{6, 8}, true, 0.5, 1.5, {{1, 0.5}, {0.5, 1.5}}},
        {{6, 8}, true, 0, 3, {{3, 0}}},
        {{12, 8}, true, 0, 6, {{6, 0}}},
        {{12, 8}, true, 0, 3, {{3, 0}}},
        {{12, 8}, true, 1.5, 3, {{1.5, 1.5}, {1.5, 3}}},
        {{12, 8}, true, 1, 1, {{0.5, 1}, {0.5, 1.5}}},
    };
    for (const Case& c : cases) {
        // The bar length and beat unit are passed as numbers, so the function never sees the time
        // signature itself. That is why 3/4 and 6/8, both 3 long, can differ: their beat units do.
        const Pieces got =
            decomposeNoteValue(c.syncopation, c.start, c.length, c.meter.length(), c.meter.unit());
        EXPECT_EQ(got, c.pieces) << c.meter.num << "/" << c.meter.den << " sync " << c.syncopation << " note "
                                 << c.start << "+" << c.length << " gave " << describe(got);
    }
    // A length of a ten-thousandth is treated as nothing, which keeps rounding leftovers from
    // turning into printed notes.
    EXPECT_TRUE(decomposeNoteValue(true, 1, 0.0001, 4, 1).isEmpty());
}

// Rests split more finely than notes. From 0 for 3 beats in 4/4 a note stays a dotted half, but a
// rest becomes 2 + 1; a full 5/4 bar is one note of 5, but rests of 4 and 1. There is no
// syncopation flag, as rests take no such setting.
TEST(NoteValues, RestsSplitByMeter) {
    struct Case {
        Meter meter;
        double start;
        double length;
        Pieces pieces;
    };
    const Case cases[] = {
        {{4, 4}, 0, 4, {{4, 0}}},
        {{4, 4}, 0, 3, {{2, 0}, {1, 2}}},
        {{4, 4}, 1, 3, {{1, 1}, {2, 2}}},
        {{4, 4}, 0.5, 3.5, {{0.5, 0.5}, {1, 1}, {2, 2}}},
        {{4, 4}, 2, 1.5, {{1.5, 2}}},
        {{4, 4}, 0, 1.5, {{1.5, 0}}},
        {{4, 4}, 0.25, 0.5, {{0.5, 0.25}}},
        {{3, 4}, 0, 3, {{2, 0}, {1, 2}}}, // never a dotted half rest
        {{3, 4}, 1, 2, {{1, 1}, {1, 2}}},
        {{5, 4}, 0, 5, {{4, 0}, {1, 4}}},
        {{2, 2}, 0, 4, {{4, 0}}},
        {{2, 2}, 0, 2, {{2, 0}}},
        {{2, 2}, 1, 3, {{1, 1}, {2, 2}}},
        {{3, 8}, 0, 1.5, {{1.5, 0}}},
        {{3, 8}, 0.5, 1, {{0.5, 0.5}, {0.5, 1}}},
        {{6, 8}, 0, 3, {{3, 0}}},
        {{6, 8}, 1.5, 1.5, {{1.5, 1.5}}},
        {{6, 8}, 0.5, 2.5, {{1, 0.5}, {1.5, 1.5}}},
        {{12, 8}, 0, 6, {{6, 0}}},
        {{12, 8}, 3, 3, {{1.5, 3}, {1.5, 4.5}}},
    };
    for (const Case& c : cases) {
        const Pieces got = decomposeRest(c.start, c.length, c.meter.length(), c.meter.unit());
        EXPECT_EQ(got, c.pieces) << c.meter.num << "/" << c.meter.den << " rest " << c.start << "+"
                                 << c.length << " gave " << describe(got);
    }
}

// Every note and rest on the sixteenth grid splits into contiguous standard pieces (or one that fills
// the bar) that add up exactly to its length.
TEST(NoteValues, DecompositionsCoverExactlyTheirLength) {
    // 7/8 and 2/4 occur here but in neither table above, so the covering rule is also tried on
    // meters without hand-written expectations.
    const Meter meters[] = {{4, 4}, {3, 4}, {5, 4}, {2, 2}, {3, 8}, {6, 8}, {12, 8}, {7, 8}, {2, 4}};
    // A fixed seed makes a failing span come back on the next run with the same standard library.
    std::mt19937 rng(42);
    for (const Meter& m : meters) {
        const int sixteenths = static_cast<int>(m.length() * 4);
        for (int i = 0; i < 400; ++i) {
            // The start is drawn first because it limits the length: from sixteenth 13 of a 4/4
            // bar at most 3 are left. The span is thus at least one sixteenth long and ends inside
            // the bar, which the exact sum below relies on.
            const int startQ = std::uniform_int_distribution<int>(0, sixteenths - 1)(rng);
            const int lengthQ = std::uniform_int_distribution<int>(1, sixteenths - startQ)(rng);
            const double start = startQ / 4.0;
            const double length = lengthQ / 4.0;
            const bool syncopation = i % 2 == 0;
            for (const bool rest : {false, true}) {
                const Pieces pieces =
                    rest ? decomposeRest(start, length, m.length(), m.unit())
                         : decomposeNoteValue(syncopation, start, length, m.length(), m.unit());
                // The running position starts at the span's start and moves by each piece's
                // length. A gap or an overlap shows up at the next piece, and a missing tail at
                // the final comparison.
                double at = start;
                for (const Piece& p : pieces) {
                    EXPECT_EQ(p.start, at);
                    // A note filling a 5/4 bar has length 5, which is no standard value; it is
                    // accepted because it starts at 0 and equals the bar's length.
                    EXPECT_TRUE(isStandard(p.length) || (p.start == 0 && p.length == m.length())) << p.length;
                    at += p.length;
                }
                // This also catches an empty result, since the position would still be at the
                // start while the length is at least 0.25.
                EXPECT_EQ(at, start + length) << m.num << "/" << m.den << (rest ? " rest " : " note ")
                                              << start << "+" << length << " " << describe(pieces);
            }
        }
    }
}

// The columns follow the argument order of the call, where length comes before start; the
// decompose functions take start first. Swapping the two compiles without complaint. The case with
// 0.5 and 0.25 in the first row is the span 0.25 to 0.75.
TEST(NoteValues, SyncopationRule) {
    struct Case {
        bool flag;
        double unit;
        double barLength;
        double length;
        double start;
        bool allowed;
    };
    const Case cases[] = {
        {false, 1, 4, 0.5, 0.25, true},                                     // inside one beat
        {true, 1, 4, 1, 0.5, true},                                         // crosses beat 1
        {false, 1, 4, 1, 0.5, false},                                       // setting off
        {true, 1, 4, 1, 1.5, false},                                        // crosses the middle
        {true, 1, 3, 1, 0.5, true},                                         // 3/4 has no middle
        {true, 1, 4, 1, 2.5, true},     {true, 0.5, 1.5, 0.5, 0.25, false}, // eighth beats
        {true, 1, 4, 1.5, 0.75, false},                                     // crosses two boundaries
    };
    for (const Case& c : cases) {
        EXPECT_EQ(syncopationSingleAllowed(c.flag, c.unit, c.barLength, c.length, c.start), c.allowed)
            << c.start << "+" << c.length;
    }
}

// The bar holds a note on 0 to 1, a written rest on 1 to 1.5, a gap to 2, a triplet on 2 to 3 and
// a gap to 4. The lookup has to answer for written rests and for gaps alike, and give nothing
// under a sounding note.
TEST(NoteValues, RestPieceUnderABeat) {
    const Note n1{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 60};
    const Note written{.startBeat = 1, .lengthBeats = 0.5, .isRest = true};
    QList<Note> notes{n1, written};
    // The three members start at 2, 2.333 and 2.667, so the last ends at about 3 and the closing
    // gap begins next to a rounded value.
    for (int i = 0; i < 3; ++i) {
        notes << Note{.startBeat = 2 + i / 3.0,
                      .lengthBeats = 1.0 / 3,
                      .pitchMidi = 62,
                      .tupletRatio = 3,
                      .tupletIndex = i};
    }
    struct Case {
        double beat;
        std::optional<Piece> piece;
    };
    const Case cases[] = {
        {0.5, std::nullopt},    // under a note
        {1.2, Piece{0.5, 1}},   // the written rest itself
        {2.1, std::nullopt},    // under a triplet member
        {1.6, Piece{0.5, 1.5}}, // gap 1.5..2
        {3.5, Piece{1, 3}},     // the closing gap after the triplet
        {4.5, std::nullopt},    // outside the bar
    };
    for (const Case& c : cases)
        EXPECT_EQ(restPieceAt(notes, 4, c.beat, 1), c.piece) << c.beat;
    // An empty bar of 3 beats rests as 2 + 1, so beat 2.5 falls in the second piece, which has
    // length 1 and starts at 2.
    EXPECT_EQ(restPieceAt({}, 3, 2.5, 1), (Piece{1, 2}));
}

TEST(NoteValues, StandardValueHelpers) {
    struct Split {
        double start;
        double length;
        double barLength;
        QList<double> values;
    };
    // The values add up to the length asked for, except that 0.1 comes back as 0.5. A span of 2
    // from beat 2 of a 3-beat bar is cut at the barline after 1, and what remains follows as two
    // halves.
    const Split splits[] = {
        {0, 4, 4, {4}}, {1, 3, 4, {3}}, {2, 2, 3, {1, 0.5, 0.5}}, {0, 0.1, 4, {0.5}}, {1, 4, 8, {3, 1}},
    };
    for (const Split& s : splits)
        EXPECT_EQ(splitToStandardValues(s.start, s.length, s.barLength), s.values);

    // Values off the ends are held to the range, so 9 gives 4. A small tolerance lets 1.49995
    // count as 1.5 and not drop to the next value below.
    EXPECT_EQ(floorToStandardNoteValue(0.2), 0.0625);
    EXPECT_EQ(floorToStandardNoteValue(2.5), 2);
    EXPECT_EQ(floorToStandardNoteValue(1.49995), 1.5);
    EXPECT_EQ(floorToStandardNoteValue(9), 4);

    struct Snap {
        double length;
        double largest;
        double grid;
        double value;
    };
    // The columns are the wanted length, the largest value allowed and the grid. The limit beats
    // nearness: 9 with a limit of 3 gives 3.
    const Snap snaps[] = {
        {1.25, 4, 0.25, 1.5}, // equally near 1 and 1.5: the longer wins
        {1, 0.2, 0.25, 0.25}, // nothing fits: the grid
        {0.8, 4, 0.5, 1},     // 0.75 is off a half-beat grid
        {0.1, 4, 0.5, 0.5},   {9, 3, 0.25, 3}, {2.4, 4, 0.25, 2},
    };
    for (const Snap& s : snaps)
        EXPECT_EQ(snapToStandardNoteValue(s.length, s.largest, s.grid), s.value) << s.length;
    // The sweep runs past the limit of 4 on purpose. Its accumulated steps are inexact, which does
    // no harm here because only the result is compared.
    for (double l = 0.1; l < 4.2; l += 0.05) {
        const double v = snapToStandardNoteValue(l, 4, 0.5);
        EXPECT_TRUE(v != 0.75 && v != 0.375 && v != 0.25) << l;
    }

    // The tolerance works here too: 1.50005 counts as dotted, 1.4 does not.
    for (double v : {3.0, 1.5, 0.75, 0.375, 1.50005})
        EXPECT_TRUE(isDottedRest(v)) << v;
    for (double v : {4.0, 2.0, 1.0, 0.5, 0.25, 1.4})
        EXPECT_FALSE(isDottedRest(v)) << v;
}

// Positions after a triplet land a rounding error below the beat; they still count as on the beat.
TEST(NoteValues, RoundingErrorsBelowAGridPointCountAsOnIt) {
    // Adding three thirds to 1 one at a time rounds down at the end. The assertion guards this
    // premise: if the sum were exactly 2, the checks below would pass without trying any rounding.
    const double almostTwo = 1 + 1.0 / 3 + 1.0 / 3 + 1.0 / 3;
    ASSERT_LT(almostTwo, 2.0);
    const Pieces rest = decomposeRest(almostTwo, 4 - almostTwo, 4, 1);
    ASSERT_EQ(rest.size(), 1);
    // The rest comes back with the clean value 2, while the note below keeps its raw length of 4 -
    // almostTwo. Code that compares note pieces with standard values needs a tolerance.
    EXPECT_EQ(rest[0].length, 2);
    const Pieces note = decomposeNoteValue(true, almostTwo, 4 - almostTwo, 4, 1);
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(note[0].length, 4 - almostTwo);
    // The second beat of a 6/8 bar, begun a hair early. Taken literally, the span would cross the
    // beat at 1.5 and leave a sliver before it.
    const Pieces eighths = decomposeRest(1.5 - 1e-12, 1.5, 3, 1.5);
    ASSERT_EQ(eighths.size(), 1);
    EXPECT_EQ(eighths[0].length, 1.5);
}

// Spans that reach outside their bar (only a damaged song holds them) give the pieces of the part
// inside the bar, and nothing for a span with nothing inside; every call ends.
TEST(NoteValues, SpansOutsideTheBarKeepToTheBar) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double start;
        double length;
        Pieces rest;
        Pieces note;
    };
    // At 1e20 a double cannot hold a difference of 1, so start + length equals the start again. A
    // span from -1 for 3 ends at 2, so the part inside the bar is 2 long from beat 0.
    const Case cases[] = {
        {"far before the bar", -1e20, 1, {}, {}},
        {"a negative length", 1, -1e9, {}, {}},
        {"a huge negative length from the start", 0, -1e9, {}, {}},
        {"ending exactly at the bar's start", -1e20, 1e20, {}, {}},
        {"from before the bar into it", -1, 3, {{2, 0}}, {{2, 0}}},
        {"from inside to far past the end", 2, 1e20, {{2, 2}}, {{2, 2}}},
        {"the largest length there is", 0, 1e308, {{4, 0}}, {{4, 0}}},
        {"far past the bar", 1e20, 1, {}, {}},
        {"not a number", nan, 1, {}, {}},
        {"no length", 0, nan, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decomposeRest(c.start, c.length, 4, 1), c.rest)
            << describe(decomposeRest(c.start, c.length, 4, 1));
        EXPECT_EQ(decomposeNoteValue(true, c.start, c.length, 4, 1), c.note);
    }
    // A beat unit no time signature has: the pieces stay inside the bar and the call ends.
    for (const double unit : {1e-300, 1e-9}) {
        for (const Pieces& pieces :
             {decomposeRest(0, 4, 4, unit), decomposeNoteValue(true, 0.1, 3.9, 4, unit)}) {
            // Without this an empty result would pass, as the loop below would have nothing to
            // check.
            ASSERT_FALSE(pieces.isEmpty());
            for (const Piece& p : pieces)
                EXPECT_TRUE(p.start >= 0 && p.start < 4) << p.start;
        }
    }
}

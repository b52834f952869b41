// Spans, heads and coverage of multi-bar rests, why a run may not become one, and dissolving.
#include "model/multi_rest.h"

#include "song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {
// Each pair is a head's bar index and its stored count. Only the head carries the count, the bars
// after it stay plain, and nothing checks the count here, so rows can store one that overruns the
// song or the next head.
QList<BarPtr> restsAt(int count, const QList<std::pair<int, int>>& rests) {
    QList<BarPtr> bars = plainBars(count);
    for (auto [head, n] : rests)
        bars[head] = bars[head]->copyWith({.multiRestCount = n});
    return bars;
}
} // namespace

// The effective span is the smallest of the stored count, the bars left to the end and the
// distance to the next head, and anything below 2 is no rest. With 10 bars, a head at 8 with count
// 5 spans min(5, 10 - 8) = 2 bars, while at 9 only one bar is left and the answer is empty. A
// count of 2147483647 at bar 1 of 4 must give 3, so adding index and count in plain int would
// overflow.
TEST(MultiRest, Spans) {
    const struct {
        const char* name;
        int bars;
        QList<std::pair<int, int>> rests;
        int index;
        std::optional<int> span;
    } rows[] = {
        {"plain", 10, {{2, 4}}, 2, 4},
        {"cut at the end", 10, {{8, 5}}, 8, 2},
        {"cut at the next head", 10, {{2, 4}, {4, 3}}, 2, 2},
        {"the next head keeps its own span", 10, {{2, 4}, {4, 3}}, 4, 3},
        {"one bar left is no rest", 10, {{9, 5}}, 9, std::nullopt},
        {"a count of 1 is no rest", 10, {{3, 1}}, 3, std::nullopt},
        {"a head right after a head leaves one bar", 10, {{2, 4}, {3, 3}}, 2, std::nullopt},
        {"not a head", 10, {{2, 4}}, 3, std::nullopt},
        {"below the bars", 10, {{2, 4}}, -1, std::nullopt},
        {"past the bars", 10, {{2, 4}}, 10, std::nullopt},
        {"a huge count is cut at the end", 4, {{1, 2147483647}}, 1, 3},
    };
    for (const auto& r : rows) {
        const SongPtr s = songOf(restsAt(r.bars, r.rests));
        // The list form and the song form must agree on every row, out-of-range indexes included.
        EXPECT_EQ(multiRestLengthIn(s->bars, r.index), r.span) << r.name;
        EXPECT_EQ(multiRestLengthAt(*s, r.index), r.span) << r.name;
    }
}

TEST(MultiRest, HeadsAndCoverage) {
    const SongPtr s = songOf(restsAt(10, {{2, 4}}));
    // Indexed by bar: a rest of 4 at bar 2 covers bars 2 to 5, so these four name bar 2 as their
    // head and the others have none.
    const std::optional<int> heads[] = {std::nullopt, std::nullopt, 2,           2, 2, 2, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(multiRestHeadOf(*s, i), heads[i]) << i;
    EXPECT_FALSE(isCoveredByMultiRest(*s, 2)) << "a head is its own head";
    EXPECT_TRUE(isCoveredByMultiRest(*s, 3));
    EXPECT_FALSE(isCoveredByMultiRest(*s, 6));
    // An index outside the song has no head, so callers can ask about a neighbouring bar without
    // checking the range first.
    EXPECT_FALSE(multiRestHeadOf(*s, -1));
    EXPECT_FALSE(multiRestHeadOf(*s, 10));

    // Bar 2's rest is cut to one bar by the head at bar 3, so it heads nothing; bar 3 heads 3 to 5.
    const SongPtr cut = songOf(restsAt(8, {{2, 4}, {3, 3}}));
    EXPECT_FALSE(multiRestHeadOf(*cut, 2));
    EXPECT_EQ(multiRestHeadOf(*cut, 5), 3);
    EXPECT_FALSE(multiRestHeadOf(*cut, 6));
}

// A run of 3 from bar 2 covers bars 2 to 4. Marks that belong to the start of a bar, such as a
// section label, a time signature or a leading repeat, are allowed on bar 2 but not later. Marks
// that belong to its end, such as a repeat end, a jump or a line break, are allowed on bar 4 but
// not earlier, because inside the run they would be swallowed by the rest.
TEST(MultiRest, BlockReasons) {
    using B = MultiRestBlock;
    // A chord block with empty text is still a block, so the bar holding it does not count as
    // blank.
    const ChordBar empty = chord("");
    const auto volta = [](VoltaEnding e) {
        return QList<VoltaPairPtr>{VoltaPair::make({VoltaEnding::make(e)})};
    };
    // Content is judged by presence: a Note that is itself a rest blocks, lyrics do not. A bar can
    // be taken without carrying a count, as when a rest of 3 at bar 0 reaches bar 2. A time
    // signature needs numerator and denominator to count as a change, and a second volta segment
    // needs both its first and last bar. When one bar has several obstacles, a fixed order
    // decides, with hidden reported before a marker.
    const struct {
        const char* name;
        QList<std::pair<int, Bar::Changes>> changes;
        // The run is bars first to first + count - 1. A count of 2147483647 must be reported as
        // out of range, so the bounds check may not overflow.
        int first, count;
        std::optional<B> reason;
        QList<VoltaPairPtr> voltas = {};
    } rows[] = {
        {"allowed", {}, 2, 3, std::nullopt},
        {"one bar", {}, 3, 1, B::tooShort},
        {"past the end", {}, 8, 3, B::outOfRange},
        {"below the start", {}, -1, 3, B::outOfRange},
        {"a huge count", {}, 2, 2147483647, B::outOfRange},
        {"an empty chord block", {{3, {.chordBars = QList<ChordBar>{empty}}}}, 2, 3, B::notBlank},
        {"a note",
         {{4, {.notes = QList<Note>{Note{.startBeat = 0, .lengthBeats = 1, .isRest = true}}}}},
         2,
         3,
         B::notBlank},
        {"lyrics never block", {{3, {.lyrics = QStringLiteral("la")}}}, 2, 3, std::nullopt},
        {"hidden", {{3, {.hidden = true}}}, 2, 3, B::hidden},
        {"already a rest", {{3, {.multiRestCount = 2}}}, 2, 3, B::alreadyMultiRest},
        {"covered by a rest", {{0, {.multiRestCount = 3}}}, 2, 3, B::alreadyMultiRest},
        {"time signature on the first bar",
         {{2, {.timeSigDenominator = 4, .timeSigNumerator = 3}}},
         2,
         3,
         std::nullopt},
        {"time signature on the second bar",
         {{3, {.timeSigDenominator = 4, .timeSigNumerator = 3}}},
         2,
         3,
         B::timeSigChange},
        {"numerator alone is no change", {{3, {.timeSigNumerator = 3}}}, 2, 3, std::nullopt},
        {"section label inside", {{4, {.sectionLabel = QStringLiteral("B")}}}, 2, 3, B::sectionLabel},
        {"section label first", {{2, {.sectionLabel = QStringLiteral("B")}}}, 2, 3, std::nullopt},
        {"segno inside", {{3, {.segnoMarker = true}}}, 2, 3, B::marker},
        {"coda inside", {{4, {.codaMarker = true}}}, 2, 3, B::marker},
        {"leading repeat inside", {{3, {.leadingRepeat = true}}}, 2, 3, B::barline},
        {"leading repeat first", {{2, {.leadingRepeat = true}}}, 2, 3, std::nullopt},
        {"repeat end last", {{4, {.endBarline = Barline::repeatEnd}}}, 2, 3, std::nullopt},
        {"repeat end first", {{2, {.endBarline = Barline::repeatEnd}}}, 2, 3, B::barline},
        {"jump before the last", {{3, {.jumpInstruction = JumpInstruction::dc}}}, 2, 3, B::jumpInstruction},
        {"jump last", {{4, {.jumpInstruction = JumpInstruction::dc}}}, 2, 3, std::nullopt},
        {"fine before the last", {{2, {.fineMarker = true}}}, 2, 3, B::marker},
        {"line break inside", {{3, {.breakAfter = true}}}, 2, 3, B::lineBreak},
        {"line break last", {{4, {.breakAfter = true}}}, 2, 3, std::nullopt},
        {"the first reason found wins", {{3, {.hidden = true, .segnoMarker = true}}}, 2, 3, B::hidden},
        {"volta first segment", {}, 2, 3, B::volta, volta({.firstBar = 4, .lastBar = 5})},
        {"volta second segment",
         {},
         2,
         3,
         B::volta,
         volta({.firstBar = 0, .lastBar = 0, .firstBar2 = 3, .lastBar2 = 3})},
        {"half a second segment counts not",
         {},
         2,
         3,
         std::nullopt,
         volta({.firstBar = 0, .lastBar = 0, .firstBar2 = 3})},
        {"volta elsewhere", {}, 2, 3, std::nullopt, volta({.firstBar = 6, .lastBar = 7})},
    };
    for (const auto& r : rows) {
        const SongPtr s = songOf(barsWith(10, r.changes), {.voltaPairs = r.voltas});
        EXPECT_EQ(multiRestBlockReason(*s, r.first, r.count), r.reason) << r.name;
    }
    // Without bars even a run from bar 0 is out of range.
    EXPECT_EQ(multiRestBlockReason(*songOf({}), 0, 2), B::outOfRange);
}

// A rest loses its count as soon as any bar of its span has content, not just the head. Here the
// note lands on bar 2, inside the rest over bars 1 to 3, so bar 1 must give up its count, while
// the rest over bars 6 and 7 is untouched.
TEST(MultiRest, DissolvingRemovesRestsThatReceivedContent) {
    QList<BarPtr> bars = restsAt(10, {{1, 3}, {6, 2}});
    bars[2] =
        bars[2]->copyWith({.notes = QList<Note>{Note{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 60}}});
    const QList<BarPtr> result = dissolveDirtyMultiRests(bars);
    // The size is asserted because the checks below index into the result.
    ASSERT_EQ(result.size(), 10);
    EXPECT_FALSE(result[1]->multiRestCount.has_value());
    EXPECT_EQ(result[2], bars[2]) << "covered bars keep their content";
    // Comparing the BarPtr values themselves shows that untouched bars are passed on and not
    // rebuilt.
    EXPECT_EQ(result[6], bars[6]) << "a clean rest stays";
    EXPECT_EQ(result[6]->multiRestCount, 2);
    EXPECT_EQ(bars[1]->multiRestCount, 3) << "the given list is not changed";

    // A chord block on the head counts too, and other fields of the head are kept.
    QList<BarPtr> headed = restsAt(4, {{0, 3}});
    headed[0] =
        headed[0]->copyWith({.chordBars = QList<ChordBar>{chord("")}, .sectionLabel = QStringLiteral("A")});
    const QList<BarPtr> r2 = dissolveDirtyMultiRests(headed);
    EXPECT_FALSE(r2[0]->multiRestCount.has_value());
    EXPECT_EQ(r2[0]->sectionLabel, QStringLiteral("A"));
}

// "Unchanged" is the same list object: the result shares the given list's data.
TEST(MultiRest, DissolvingNothingReturnsTheSameList) {
    // QList shares its data until a non-const access detaches it, so equal constData pointers
    // prove that nothing was copied. Even an unneeded non-const operator[] on a shared list inside
    // the function would break this. The results are const here and read through constData so that
    // the test does not detach them itself.
    QList<BarPtr> bars = restsAt(10, {{1, 3}});
    bars[5] = bars[5]->copyWith({.chordBars = QList<ChordBar>{chord("C")}}); // outside the rest
    const QList<BarPtr> result = dissolveDirtyMultiRests(bars);
    EXPECT_EQ(result.constData(), bars.constData());
    const QList<BarPtr> none = plainBars(3);
    EXPECT_EQ(dissolveDirtyMultiRests(none).constData(), none.constData());
}

// Both 0 and -1 are out of range when there are no bars, and each query must answer without
// reading the list.
TEST(MultiRest, EmptySongAnswersEveryQuery) {
    const SongPtr s = songOf({});
    EXPECT_FALSE(multiRestLengthAt(*s, 0));
    EXPECT_FALSE(multiRestLengthIn(s->bars, -1));
    EXPECT_FALSE(multiRestHeadOf(*s, 0));
    EXPECT_FALSE(isCoveredByMultiRest(*s, 0));
    EXPECT_TRUE(dissolveDirtyMultiRests(s->bars).isEmpty());
}

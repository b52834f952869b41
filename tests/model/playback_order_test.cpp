// The playing order of bars through repeats, voltas, D.C., D.S., To Coda and Fine.
#include "model/playback_order.h"

#include "song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

using J = PlaybackJump;

// One row of the table: the marks put on plain bars, and the expansion expected from them.
struct OrderCase {
    const char* name;
    int bars;
    QList<std::pair<int, Bar::Changes>> changes;
    QList<VoltaPairPtr> voltas;
    // Bar indexes in the order they sound, so a repeated bar appears once per playing.
    QList<int> order;
    // Keyed by position in the order, not by bar: the key is where playing goes on after the jump.
    // In 0, 1, 0, 1 the repeat is noted at 2, the second 0.
    QMap<int, PlaybackJump> jumps;
};

// No repeatCount is set, so the section is played twice.
const Bar::Changes repeatEnd{.endBarline = Barline::repeatEnd};
const Bar::Changes leading{.leadingRepeat = true};

} // namespace

// The rows have to be read as walks through the bars, since a mark can act differently on each
// visit: a To Coda is passed over until an al Coda jump has been taken, and a D.C. or D.S. is
// taken only once.
TEST(PlaybackOrder, Expansions) {
    // Bar 2 sounds on the first pass and bar 3 on the second. The repeat end sits on bar 2, so the
    // second pass skips it together with the bar.
    const VoltaPairPtr firstSecond = voltaGroup(
        {{.firstBar = 2, .lastBar = 2, .passes = {1}}, {.firstBar = 3, .lastBar = 3, .passes = {2}}});
    // With two repeat ends after one start, both go back to bar 0, but the first is used up by
    // then, giving 0, 1, 0, 1, 2, 0, 1, 2. After a D.C. or D.S. repeats are ignored and only the
    // last ending sounds, until the coda is reached: there repeats count afresh, so bars 2 and 3
    // in "repeats at or after the coda count afresh" play twice again. A repeat end inside the
    // coda without a start goes back to the coda bar, not to bar 0.
    const OrderCase cases[] = {
        {"no marks", 3, {}, {}, {0, 1, 2}, {}},
        {"repeat end without a start goes back to bar 0",
         4,
         {{1, repeatEnd}},
         {},
         {0, 1, 0, 1, 2, 3},
         {{2, J::wiederholung}}},
        {"repeat start barline and three times",
         6,
         {{1, {.endBarline = Barline::repeatStart}},
          {3, {.endBarline = Barline::repeatEnd, .repeatCount = 3}}},
         {},
         {0, 1, 2, 3, 2, 3, 2, 3, 4, 5},
         {{4, J::wiederholung}, {6, J::wiederholung}}},
        {"repeat count 1 or less counts as 2",
         2,
         {{1, {.endBarline = Barline::repeatEnd, .repeatCount = 0}}},
         {},
         {0, 1, 0, 1},
         {{2, J::wiederholung}}},
        {"repeat both ends one and starts the next",
         4,
         {{1, {.endBarline = Barline::repeatBoth}}, {3, repeatEnd}},
         {},
         {0, 1, 0, 1, 2, 3, 2, 3},
         {{2, J::wiederholung}, {6, J::wiederholung}}},
        {"first and second ending",
         5,
         {{0, leading}, {2, repeatEnd}},
         {firstSecond},
         {0, 1, 2, 0, 1, 3, 4},
         {{3, J::wiederholung}}},
        {"after a D.C. only the last ending sounds and repeats are ignored",
         5,
         {{0, leading}, {2, repeatEnd}, {3, jumpAt(JumpInstruction::dc)}},
         {firstSecond},
         {0, 1, 2, 0, 1, 3, 0, 1, 3, 4},
         {{3, J::wiederholung}, {6, J::daCapo}}},
        {"an ending without passes sounds on every pass",
         4,
         {{0, leading}, {2, repeatEnd}},
         {voltaGroup({{.firstBar = 1, .lastBar = 1}, {.firstBar = 3, .lastBar = 3, .passes = {3}}})},
         {0, 1, 2, 0, 1, 2},
         {{3, J::wiederholung}}},
        {"an ending's second segment",
         6,
         {{0, leading}, {3, repeatEnd}},
         {voltaGroup({{.firstBar = 1, .lastBar = 1, .firstBar2 = 3, .lastBar2 = 3, .passes = {1}},
                      {.firstBar = 4, .lastBar = 4, .passes = {2}}})},
         {0, 1, 2, 3, 0, 2, 4, 5},
         {{4, J::wiederholung}}},
        {"D.C. al Fine",
         4,
         {{1, {.fineMarker = true}}, {3, jumpAt(JumpInstruction::dcAlFine)}},
         {},
         {0, 1, 2, 3, 0, 1},
         {{4, J::daCapo}}},
        {"Fine is passed over without al Fine",
         4,
         {{1, {.fineMarker = true}}, {3, jumpAt(JumpInstruction::dc)}},
         {},
         {0, 1, 2, 3, 0, 1, 2, 3},
         {{4, J::daCapo}}},
        {"D.S. al Coda",
         7,
         {{1, {.segnoMarker = true}},
          {3, jumpAt(JumpInstruction::toCoda)},
          {4, jumpAt(JumpInstruction::dsAlCoda)},
          {5, {.codaMarker = true}}},
         {},
         {0, 1, 2, 3, 4, 1, 2, 3, 5, 6},
         {{5, J::dalSegno}, {8, J::zurCoda}}},
        {"D.S. al Fine",
         5,
         {{1, {.segnoMarker = true}}, {2, {.fineMarker = true}}, {4, jumpAt(JumpInstruction::dsAlFine)}},
         {},
         {0, 1, 2, 3, 4, 1, 2},
         {{5, J::dalSegno}}},
        {"D.S. without a segno is ignored", 3, {{1, jumpAt(JumpInstruction::ds)}}, {}, {0, 1, 2}, {}},
        {"D.C. al Coda without a coda plays on to the end",
         3,
         {{0, jumpAt(JumpInstruction::toCoda)}, {1, jumpAt(JumpInstruction::dcAlCoda)}},
         {},
         {0, 1, 0, 1, 2},
         {{2, J::daCapo}}},
        {"further segnos are ignored",
         4,
         {{1, {.segnoMarker = true}}, {2, {.segnoMarker = true}}, {3, jumpAt(JumpInstruction::ds)}},
         {},
         {0, 1, 2, 3, 1, 2, 3},
         {{4, J::dalSegno}}},
        {"two repeat ends after one start",
         3,
         {{0, leading}, {1, repeatEnd}, {2, repeatEnd}},
         {},
         {0, 1, 0, 1, 2, 0, 1, 2},
         {{2, J::wiederholung}, {5, J::wiederholung}}},
        {"repeats at or after the coda count afresh",
         6,
         {{0, {.segnoMarker = true}},
          {1, jumpAt(JumpInstruction::toCoda)},
          {2, {.codaMarker = true, .leadingRepeat = true}},
          {3, repeatEnd},
          {4, jumpAt(JumpInstruction::dsAlCoda)}},
         {},
         {0, 1, 2, 3, 2, 3, 4, 0, 1, 2, 3, 2, 3, 4, 5},
         {{4, J::wiederholung}, {7, J::dalSegno}, {9, J::zurCoda}, {11, J::wiederholung}}},
        {"a repeat in the coda goes back no further than the coda",
         5,
         {{1, jumpAt(JumpInstruction::toCoda)},
          {2, jumpAt(JumpInstruction::dcAlCoda)},
          {3, {.codaMarker = true}},
          {4, repeatEnd}},
         {},
         {0, 1, 2, 0, 1, 3, 4, 3, 4},
         {{3, J::daCapo}, {5, J::zurCoda}, {7, J::wiederholung}}},
        {"a hidden bar keeps its place", 3, {{1, {.hidden = true}}}, {}, {0, 1, 2}, {}},
    };
    for (const OrderCase& c : cases) {
        const SongPtr s = songOf(barsWith(c.bars, c.changes), {.voltaPairs = c.voltas});
        const PlaybackExpansion e = expandPlaybackOrderDetailed(*s);
        // The row name is printed on failure, as the values alone do not tell which row broke.
        EXPECT_EQ(e.order, c.order) << c.name;
        EXPECT_EQ(e.jumps, c.jumps) << c.name;
        EXPECT_FALSE(e.abgebrochen) << c.name;
        // The short form must give the same order as the detailed one.
        EXPECT_EQ(expandPlaybackOrder(*s), c.order) << c.name;
    }
}

// An empty song is a complete expansion, not one that was cut off.
TEST(PlaybackOrder, NoBars) {
    const PlaybackExpansion e = expandPlaybackOrderDetailed(*songOf({}));
    EXPECT_TRUE(e.order.isEmpty());
    EXPECT_TRUE(e.jumps.isEmpty());
    EXPECT_FALSE(e.abgebrochen);
}

// The repeat asks for 4 * 100 = 400 steps, but the limit for 4 bars stops it at 384, which is 96
// full passes. The flag tells callers that the order is incomplete, while the part built so far
// stays usable.
TEST(PlaybackOrder, RunawayRepeatStopsAtTheStepLimit) {
    const SongPtr s = songOf(barsWith(4, {{3, {.endBarline = Barline::repeatEnd, .repeatCount = 100}}}));
    const PlaybackExpansion e = expandPlaybackOrderDetailed(*s);
    EXPECT_TRUE(e.abgebrochen);
    ASSERT_EQ(e.order.size(), 384);
    EXPECT_EQ(e.order.mid(0, 6), (QList<int>{0, 1, 2, 3, 0, 1}));
    // The jumps sit at 4, 8 and so on up to 384. That last key equals the size of the order, so it
    // points past the final bar and must not be used as an index without a check.
    EXPECT_EQ(e.jumps.size(), 96) << "what was built so far is kept, the last jump included";
    EXPECT_EQ(e.jumps.value(4), J::wiederholung);

    // Skipped volta bars count as steps too: an ending that never sounds still uses up the limit.
    const SongPtr skipping =
        songOf(barsWith(2, {{1, {.endBarline = Barline::repeatEnd, .repeatCount = 1000}}}),
               {.voltaPairs = {voltaGroup({{.firstBar = 0, .lastBar = 0, .passes = {99999}}})}});
    // Each pass takes two steps, skipping bar 0 and playing bar 1, so only half of the limit ends
    // up in the order. If skipped bars were not counted, a song whose bars are all skipped could
    // loop without ever reaching the limit.
    const PlaybackExpansion s2 = expandPlaybackOrderDetailed(*skipping);
    EXPECT_TRUE(s2.abgebrochen);
    EXPECT_EQ(s2.order.size(), playbackStepLimit(2) / 2);
}

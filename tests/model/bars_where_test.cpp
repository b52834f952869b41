// The marked bars of a song as an edit leaves them: found from the last answer and the bars the edit
// replaced, the same as a look at every bar.
#include "model/bars_where.h"

#include "song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

bool marked(const Bar& bar) {
    return bar.segnoMarker;
}

QList<int> everyMarked(const Song& song) {
    QList<int> bars;
    for (int i = 0; i < int(song.bars.size()); ++i)
        if (marked(*song.bars[i])) bars << i;
    return bars;
}

SongPtr withBar(const SongPtr& song, int index, const BarPtr& bar) {
    QList<BarPtr> bars = song->bars;
    bars[index] = bar;
    return song->copyWith({.bars = bars});
}

} // namespace

TEST(BarsWhere, AnEditLooksAtTheBarsItReplacedAndAnswersAsAWholeLookWould) {
    const SongPtr start =
        Song::make({.bars = barsWith(12, {{3, {.segnoMarker = true}}, {9, {.segnoMarker = true}}})});
    const struct {
        const char* name;
        int bar;
        bool segno;
    } rows[] = {
        {"a new mark before the others", 1, true},
        {"a new mark between", 5, true},
        {"a new mark after", 11, true},
        {"a mark taken away", 3, false},
        {"a marked bar replaced by a marked bar", 9, true},
        {"an unmarked bar replaced by an unmarked bar", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int looks = 0;
        BarsWhere where([&looks](const Bar& b) {
            ++looks;
            return marked(b);
        });
        ASSERT_EQ(where.of(start), QList<int>({3, 9}));
        looks = 0;
        const SongPtr edited =
            withBar(start, row.bar, start->bars[row.bar]->copyWith({.segnoMarker = row.segno}));
        EXPECT_EQ(where.of(edited), everyMarked(*edited));
        EXPECT_EQ(looks, 1);
        // Asked again for the same song: the kept answer.
        EXPECT_EQ(where.of(edited), everyMarked(*edited));
        EXPECT_EQ(looks, 1);
    }
}

TEST(BarsWhere, ASongOfAnotherLengthIsLookedAtWhole) {
    BarsWhere where(marked);
    const SongPtr song = Song::make({.bars = barsWith(6, {{2, {.segnoMarker = true}}})});
    ASSERT_EQ(where.of(song), QList<int>({2}));
    // A bar put in front moves the mark: no bar was replaced in its place.
    QList<BarPtr> longer = song->bars;
    longer.prepend(Bar::make({.segnoMarker = true}));
    EXPECT_EQ(where.of(song->copyWith({.bars = longer})), QList<int>({0, 3}));
}

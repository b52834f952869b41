#include "page/chord_voicing_cache.h"

#include "model/song_builders.h"

#include <gtest/gtest.h>

#include <functional>

namespace cv {
namespace {

using test::chord;
using test::songOf;

// Bars with one or two chords each, a bar without chords and a "N.C." block among them, so voice
// leading runs across bars that voice nothing.
QList<BarPtr> voicedBars() {
    const QList<QList<ChordBar>> chords{
        {chord("Cmaj7", 0, 2), chord("Am7", 2, 2)},
        {chord("Dm7")},
        {chord("G7", 0, 2), chord("N.C.", 2, 2)},
        {},
        {chord("Em7", 0, 2), chord("A7", 2, 2)},
        {chord("Dm7")},
        {chord("G7")},
        {chord("Cmaj7")},
        {chord("F#m7b5", 0, 2), chord("B7", 2, 2)},
        {chord("Em7")},
        {chord("A7")},
        {chord("Dm7", 0, 2), chord("G7", 2, 2)},
    };
    QList<BarPtr> bars;
    for (const QList<ChordBar>& c : chords)
        bars << Bar::make(Bar{.chordBars = c});
    return bars;
}

BarPtr withChords(const BarPtr& bar, QList<ChordBar> chords) {
    return bar->copyWith({.chordBars = std::move(chords)});
}

struct Edit {
    const char* name;
    std::function<void(QList<BarPtr>&)> apply;
    qsizetype firstChanged; // the first bar whose chords the edit touches
};

// After a chord edit the cache answers what voicing the whole song afresh answers, whichever bars the
// edit touched; the bars before the edit keep the rows it had.
TEST(ChordVoicingCache, AnEditedSongIsVoicedAsTheWholeSongAfresh) {
    const QList<Edit> edits{
        {"one chord in the middle", [](auto& b) { b[5] = withChords(b[5], {chord("Bbmaj7")}); }, 5},
        {"the first bar", [](auto& b) { b[0] = withChords(b[0], {chord("Ebmaj7#11")}); }, 0},
        {"the last bar", [](auto& b) { b[11] = withChords(b[11], {chord("Db7")}); }, 11},
        {"a bar emptied", [](auto& b) { b[4] = withChords(b[4], {}); }, 4},
        {"chords into the empty bar", [](auto& b) { b[3] = withChords(b[3], {chord("Ab7")}); }, 3},
        {"two bars apart",
         [](auto& b) {
             b[2] = withChords(b[2], {chord("Gm7")});
             b[9] = withChords(b[9], {chord("C7")});
         },
         2},
        {"a bar inserted", [](auto& b) { b.insert(6, Bar::make(Bar{.chordBars = {chord("E7")}})); }, 6},
        {"a bar without chords inserted", [](auto& b) { b.insert(1, Bar::make(Bar{})); }, 1},
        {"a bar deleted", [](auto& b) { b.removeAt(7); }, 7},
        {"the last bar deleted", [](auto& b) { b.removeLast(); }, 11},
        {"an equal list built anew",
         [](auto& b) {
             const QList<ChordBar>& c = b[8]->chordBars;
             b[8] = withChords(b[8], QList<ChordBar>(c.begin(), c.end()));
         },
         8},
        {"every bar",
         [](auto& b) {
             for (BarPtr& bar : b)
                 bar = withChords(bar, {chord("C6")});
         },
         0},
    };
    for (const ChordVoicingStyle style : {ChordVoicingStyle::smooth, ChordVoicingStyle::rich}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            const SongPtr before = songOf(voicedBars());
            QList<BarPtr> bars = before->bars;
            edit.apply(bars);
            const SongPtr after = songOf(bars);

            ChordVoicingCache cache;
            const SongVoicings first = cache.voicings(*before, style);
            ASSERT_EQ(first, songChordVoicings(*before, style));
            const SongVoicings second = cache.voicings(*after, style);
            EXPECT_EQ(second, songChordVoicings(*after, style));
            EXPECT_EQ(cache.computeCount(), 2);
            for (qsizetype bar = 0; bar < edit.firstChanged; ++bar)
                EXPECT_EQ(second[bar].constData(), first[bar].constData()) << "bar " << bar;
            // Asked again for the same song, the cache computes nothing.
            cache.voicings(*after, style);
            EXPECT_EQ(cache.computeCount(), 2);
        }
    }
}

// A change of style voices the song afresh, in the new style.
TEST(ChordVoicingCache, AnotherStyleVoicesTheSongAfresh) {
    const SongPtr song = songOf(voicedBars());
    ChordVoicingCache cache;
    cache.voicings(*song, ChordVoicingStyle::smooth);
    for (const ChordVoicingStyle style :
         {ChordVoicingStyle::rich, ChordVoicingStyle::block, ChordVoicingStyle::smooth}) {
        QList<BarPtr> bars = song->bars;
        bars[5] = withChords(bars[5], {chord("Bbmaj7")});
        const SongPtr edited = songOf(bars);
        EXPECT_EQ(cache.voicings(*edited, style), songChordVoicings(*edited, style));
    }
}

} // namespace
} // namespace cv

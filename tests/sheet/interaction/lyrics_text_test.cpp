// The lyrics of a song as one text: which bars are listed, writing and reading the text, escaped
// separators, the cursor's line and bar, and the song a text gives.
#include "sheet/interaction/lyrics_text.h"

#include "model/song_geometry.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Bars missing from the map get an empty lyric, since value() returns a default string for an
// unknown key.
SongPtr songOf(int bars, int perLine, const QMap<int, QString>& lyrics = {}) {
    SongFields f;
    f.barsPerLine = perLine;
    for (int i = 0; i < bars; ++i)
        f.bars << Bar::make({.lyrics = lyrics.value(i)});
    return Song::make(std::move(f));
}

// Builds a listing without a song: perLine holds the number of listed bars on each sheet line, and
// the bars are numbered on from 0. A 0 in perLine makes a line without listed bars. fewerThanSong
// keeps its default.
LyricsListing listing(QList<int> perLine, int barsPerLine) {
    LyricsListing l;
    int next = 0;
    for (const int n : perLine)
        for (int i = 0; i < n; ++i)
            l.bars << next++;
    // The list is moved from only here, after the loop above has finished reading it.
    l.perLine = std::move(perLine);
    l.barsPerLine = barsPerLine;
    return l;
}

} // namespace

TEST(LyricsText, TwoLinesOfFourWithOneLyricWriteEmptySlotsBetweenSeparators) {
    const SongPtr song = songOf(8, 4, {{5, QStringLiteral("la")}});
    const LyricsListing l = listLyricsBars(*song);
    EXPECT_EQ(l.bars.size(), 8);
    EXPECT_EQ(l.perLine, (QList<int>{4, 4}));
    EXPECT_FALSE(l.fewerThanSong);
    // Slots are joined with " : ", so four empty ones leave just the three separators and their
    // spaces. Bar 5 is the second slot of the second line, and the empty slots after it are
    // written too.
    EXPECT_EQ(serializeLyrics(listedLyrics(*song, l), l), QStringLiteral(" :  :  : \n : la :  : "));
}

TEST(LyricsText, ASongWithoutLyricsIsAnEmptyText) {
    const SongPtr song = songOf(8, 4);
    const LyricsListing l = listLyricsBars(*song);
    // With no lyric at all the separators are left out as well. Reading the empty text gives empty
    // lyrics for all the bars, which changes nothing, so songWithLyrics returns null and not an
    // equal song.
    EXPECT_EQ(serializeLyrics(listedLyrics(*song, l), l), QString());
    EXPECT_EQ(songWithLyrics(*song, l, parseLyrics(QString(), l)), nullptr);
}

TEST(LyricsText, ReadingFillsEachLinesSlots) {
    const LyricsListing l = listing({4, 4}, 4);
    // The result has one entry per listed bar, here eight. Slots the text leaves out are empty,
    // and spaces around a lyric are trimmed. A fifth slot on a line of four is dropped and does
    // not run on into the next line; so are text lines past the last sheet line.
    struct Case {
        const char* text;
        QStringList lyrics;
    };
    const QString e;
    for (const Case& c : {
             Case{"a:b", {"a", "b", e, e, e, e, e, e}},
             Case{"a:b:c:d:e", {"a", "b", "c", "d", e, e, e, e}},
             Case{"la::li", {"la", e, "li", e, e, e, e, e}},
             Case{" a : b \n c", {"a", "b", e, e, "c", e, e, e}},
             Case{"1\n2\n3\n4", {"1", e, e, e, "2", e, e, e}},
         }) {
        EXPECT_EQ(parseLyrics(QString::fromUtf8(c.text), l), c.lyrics) << c.text;
    }
}

TEST(LyricsText, ColonsBackslashesAndLineBreaksInsideALyricReadBackUnchanged) {
    const QStringList lyrics{QStringLiteral("Refrain: la"), QStringLiteral("a\\b"),
                             QStringLiteral("one\ntwo"), QStringLiteral(":")};
    const LyricsListing l = listing({4}, 4);
    const QString text = serializeLyrics(lyrics, l);
    // In the text itself a colon becomes \:, a line break becomes \n and a backslash is doubled.
    // Without the doubling, a lyric that holds a backslash followed by n would read back as a line
    // break.
    EXPECT_EQ(text, QStringLiteral("Refrain\\: la : a\\\\b : one\\ntwo : \\:"));
    EXPECT_EQ(parseLyrics(text, l), lyrics);
}

TEST(LyricsText, BarsPerLineOfNoneStillWritesEveryLyricAndEnds) {
    // A sheet line without listed bars and a song whose bars per line is 0: one slot per line.
    const LyricsListing shifted = listing({0, 2}, 0);
    // A line without listed bars falls back to the bars per line, and never below 1. Index 7 lies
    // past the listing and gets the same fallback. With 0 slots a line would take up no lyric.
    EXPECT_EQ(lyricsSlotsInLine(shifted, 0), 1);
    EXPECT_EQ(lyricsSlotsInLine(shifted, 1), 2);
    EXPECT_EQ(lyricsSlotsInLine(shifted, 7), 1);
    const QString text = serializeLyrics({QStringLiteral("x"), QStringLiteral("y")}, shifted);
    // The first line's single slot takes x although no bar is listed there. The second has room
    // for two, but only y is left, and no separator is added to fill it up.
    EXPECT_EQ(text, QStringLiteral("x\ny"));
}

TEST(LyricsText, ALineOfMultiBarRestsCountsBarsPerLineSlots) {
    SongFields f;
    f.barsPerLine = 2;
    f.bars << Bar::make({.multiRestCount = 2}) << Bar::make() << Bar::make({.multiRestCount = 2})
           << Bar::make();
    for (int i = 0; i < 2; ++i)
        f.bars << Bar::make({.lyrics = QStringLiteral("w%1").arg(i)});
    const SongPtr song = Song::make(std::move(f));
    const LyricsListing l = listLyricsBars(*song);
    // Each rest of 2 covers itself and the bar after it, so bars 0 to 3 fill the first sheet line
    // without being listed. Only bars 4 and 5 remain, both on the second line.
    EXPECT_EQ(l.bars, (QList<int>{4, 5}));
    EXPECT_EQ(l.perLine, (QList<int>{0, 2}));
    EXPECT_TRUE(l.fewerThanSong);
    EXPECT_EQ(lyricsSlotsInLine(l, 0), 2);
    // The first line has no listed bars but counts 2 slots, so it takes both lyrics and the text
    // ends there.
    EXPECT_EQ(serializeLyrics(listedLyrics(*song, l), l), QStringLiteral("w0 : w1"));
}

TEST(LyricsText, BarsInsideAMultiBarRestKeepTheirLyrics) {
    SongFields f;
    f.barsPerLine = 4;
    f.bars << Bar::make({.lyrics = QStringLiteral("one")}) << Bar::make({.multiRestCount = 2})
           << Bar::make({.lyrics = QStringLiteral("hidden")})
           << Bar::make({.lyrics = QStringLiteral("four")});
    const SongPtr song = Song::make(std::move(f));
    const LyricsListing l = listLyricsBars(*song);
    EXPECT_EQ(l.bars, (QList<int>{0, 3}));
    // Slots follow the listed bars and not the bar numbers, so the second lyric goes to bar 3. Bar
    // 2 lies under the rest and must come back as the same object.
    const SongPtr next = songWithLyrics(*song, l, parseLyrics(QStringLiteral("uno : cuatro"), l));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->bars[0]->lyrics, QStringLiteral("uno"));
    EXPECT_EQ(next->bars[2]->lyrics, QStringLiteral("hidden"));
    EXPECT_EQ(next->bars[2], song->bars[2]);
    EXPECT_EQ(next->bars[3]->lyrics, QStringLiteral("cuatro"));
}

TEST(LyricsText, FewerTextLinesClearTheMissingLinesAndOnlyChangedBarsAreNew) {
    const SongPtr song = songOf(8, 4, {{1, QStringLiteral("b")}, {6, QStringLiteral("g")}});
    const LyricsListing l = listLyricsBars(*song);
    // The text has no second line, so bars 4 to 7 read as empty and bar 6 loses its "g". Bar 1
    // keeps "b" and bar 7 was empty already, so both stay the same objects.
    const SongPtr next = songWithLyrics(*song, l, parseLyrics(QStringLiteral("a : b"), l));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->bars[0]->lyrics, QStringLiteral("a"));
    EXPECT_EQ(next->bars[1], song->bars[1]);
    EXPECT_EQ(next->bars[6]->lyrics, QString());
    EXPECT_EQ(next->bars[7], song->bars[7]);
}

TEST(LyricsText, CursorGivesLineAndBarClampedToTheLinesSlots) {
    const LyricsListing l = listing({4, 4, 4}, 4);
    const QString text = QStringLiteral("a:b\nc\nx : y : z : w : v : u : t");
    struct Case {
        // Offsets count characters from 0, while line and bar count from 1. Offsets outside the
        // text are pulled to its start or end. The last text line has seven slots for four bars,
        // so its end reports bar 4.
        int offset;
        LyricsCursor at;
    };
    const int third = int(text.indexOf(u'x'));
    for (const Case c : {Case{0, {1, 1}}, Case{2, {1, 2}}, Case{4, {2, 1}}, Case{third, {3, 1}},
                         Case{int(text.indexOf(QStringLiteral("z"))), {3, 3}}, Case{int(text.size()), {3, 4}},
                         Case{-5, {1, 1}}, Case{9999, {3, 4}}}) {
        EXPECT_EQ(lyricsCursorAt(text, c.offset, l), c.at) << c.offset;
    }
}

TEST(LyricsText, AnEscapedColonIsNoBarSeparatorForTheCursor) {
    const LyricsListing l = listing({4}, 4);
    const QString text = QStringLiteral("Refrain\\: la : b");
    // The first l in the text is that of "la", behind the escaped colon. Counting that colon as a
    // separator would give bar 2 here and bar 3 at the end.
    EXPECT_EQ(lyricsCursorAt(text, int(text.indexOf(u'l')), l).bar, 1);
    EXPECT_EQ(lyricsCursorAt(text, int(text.size()), l).bar, 2);
}

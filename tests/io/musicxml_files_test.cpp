// Whole MusicXML lead sheets (self-made files of public-domain tunes, in the verbose style of
// notation programs): repeats with endings, D.S. al Coda, lyrics, triplets, ties across
// barlines, key and time changes, a piano part beside the lead, and a compressed file.
#include "io/musicxml_archive.h"
#include "io/musicxml_import.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// The same two calls serve plain files and the .mxl one, so musicXmlTextLesen has to hand decode
// plain XML text in both cases. CV_TEST_DATA_DIR must be a string literal, because it is joined to
// the path at compile time.
SongPtr importFile(const char* name) {
    return MusicXmlImport::decode(
        musicXmlTextLesen(QStringLiteral(CV_TEST_DATA_DIR "/musicxml/") + QLatin1String(name)));
}

// Builds the expected chord list of one bar from start beat, length and chord text. Comparing
// whole lists also checks the number and order of the blocks. Fields not named here keep their
// defaults.
QList<ChordBar> blocks(std::initializer_list<std::tuple<double, double, const char*>> list) {
    QList<ChordBar> out;
    for (const auto& [start, length, chord] : list) {
        out.append({.startBeat = start, .lengthBeats = length, .chord = QString::fromUtf8(chord)});
    }
    return out;
}

} // namespace

TEST(MusicXmlFiles, RepeatWithEndingsTiesTripletAndLyrics) {
    const SongPtr song = importFile("saints_repeats.musicxml");
    EXPECT_EQ(song->title, QStringLiteral("When the Saints Go Marching In"));
    EXPECT_EQ(song->composer, QStringLiteral("Traditional"));
    EXPECT_EQ(song->tempoBpm, 108);
    EXPECT_EQ(song->keyName, QStringLiteral("C-Dur"));
    // Stops the test here on a wrong count, since the indexes used below go up to 7.
    ASSERT_EQ(song->bars.size(), 8);

    const BarPtr& pickup = song->bars[0];
    EXPECT_TRUE(pickup->leadingRepeat);
    EXPECT_EQ(pickup->sectionLabel, QStringLiteral("A"));
    EXPECT_EQ(pickup->lyrics, QStringLiteral("Oh when the"));
    // One rest and three notes: the rest carries no syllable, so three notes match the three words
    // of the lyric.
    ASSERT_EQ(pickup->notes.size(), 4);
    EXPECT_TRUE(pickup->notes[0].isRest);
    EXPECT_EQ(pickup->notes[3].pitchMidi, 65);

    // The tie from bar 1 into bar 2 starts on bar 1's note only.
    EXPECT_EQ(song->bars[1]->notes.at(0).bowToNext, BowToNext::tie);
    // A tied note keeps the length it has in its own bar; the part in bar 2 is not added to it.
    EXPECT_EQ(song->bars[1]->notes.at(0).lengthBeats, 4.0);
    EXPECT_EQ(song->bars[2]->notes.at(0).bowToNext, BowToNext::none);
    EXPECT_EQ(song->bars[2]->lyrics, QStringLiteral("go march ing"));

    const BarPtr& triplet = song->bars[4];
    EXPECT_EQ(triplet->chordBars, blocks({{0, 2, "Am"}, {2, 2, "D7"}}));
    ASSERT_EQ(triplet->notes.size(), 4);
    // Three notes share two beats, so they start at 0, 2/3 and 4/3, and the next note falls on
    // beat 2 together with D7. Thirds are not exact in binary, hence the tolerance.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(triplet->notes[i].tupletRatio, 3);
        EXPECT_EQ(triplet->notes[i].tupletIndex, i);
        EXPECT_NEAR(triplet->notes[i].startBeat, i * 2.0 / 3.0, 1e-12);
    }
    EXPECT_DOUBLE_EQ(triplet->notes[3].startBeat, 2.0);

    EXPECT_EQ(song->bars[6]->endBarline, Barline::repeatEnd);
    EXPECT_EQ(song->bars[7]->endBarline, Barline::finalDouble);
    ASSERT_EQ(song->voltaPairs.size(), 1);
    // Both ends are inclusive and agree with the indexes of song->bars: the first ending covers 5
    // and 6, where the repeat end stands, and the second is bar 7 alone.
    EXPECT_EQ(song->voltaPairs[0]->endings[0]->firstBar, 5);
    EXPECT_EQ(song->voltaPairs[0]->endings[0]->lastBar, 6);
    EXPECT_EQ(song->voltaPairs[0]->endings[1]->firstBar, 7);
    EXPECT_EQ(song->voltaPairs[0]->endings[1]->lastBar, 7);
    EXPECT_EQ(song->voltaPairs[0]->endings[1]->passes, QList<int>{2});
}

TEST(MusicXmlFiles, LeadPartWithDalSegnoAlCodaAndTimeChange) {
    const SongPtr song = importFile("amazing_grace_ds.musicxml");
    EXPECT_EQ(song->title, QStringLiteral("Amazing Grace"));
    EXPECT_EQ(song->keyName, QStringLiteral("F-Dur"));
    EXPECT_EQ(song->keySigFlats, 1);
    EXPECT_EQ(song->timeSigNumerator, 3);
    EXPECT_EQ(song->clef, Clef::violin) << "the lead part is read, not the piano";
    ASSERT_EQ(song->bars.size(), 9);

    EXPECT_TRUE(song->bars[0]->segnoMarker);
    EXPECT_EQ(song->bars[0]->chordBars, blocks({{0, 3, "F"}}));
    EXPECT_EQ(song->bars[0]->lyrics, QStringLiteral("A ma zing"));
    EXPECT_EQ(song->bars[0]->notes.size(), 3);
    // In 3/4 a chord lasts until the next one or the barline: F takes beats 0 and 1, C7 the one
    // beat left.
    EXPECT_EQ(song->bars[1]->chordBars, blocks({{0, 2, "F"}, {2, 1, "C7"}}));
    EXPECT_EQ(song->bars[2]->chordBars, blocks({{0, 3, "Bb"}}));
    ASSERT_EQ(song->bars[2]->notes.size(), 2) << "the second voice is left out";
    EXPECT_EQ(song->bars[3]->chordBars, blocks({{0, 3, "F/C"}}));
    // The road map is 0 to 5, back to the segno at 0, on to the end of 3, then the coda from 6.
    EXPECT_EQ(song->bars[3]->jumpInstruction, JumpInstruction::toCoda);
    EXPECT_EQ(song->bars[5]->jumpInstruction, JumpInstruction::dsAlCoda);
    EXPECT_EQ(song->bars[5]->endBarline, Barline::doubleBarline);
    EXPECT_TRUE(song->bars[6]->codaMarker);
    EXPECT_EQ(song->bars[6]->timeSigNumerator, 4);
    EXPECT_EQ(song->bars[6]->timeSigDenominator, 4);
    EXPECT_EQ(song->bars[6]->notes.at(0).bowToNext, BowToNext::tie);
    EXPECT_TRUE(song->bars[8]->notes.isEmpty());
    EXPECT_EQ(song->bars[8]->endBarline, Barline::finalDouble);
    // Bar 6 is exempt in this loop; its own 4/4 is covered by the checks above.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(song->bars[i]->hasOwnTimeSig() && i != 6) << i;
}

TEST(MusicXmlFiles, CompressedFileWithMultiBarRest) {
    const SongPtr song = importFile("susanna.mxl");
    EXPECT_EQ(song->title, QStringLiteral("Oh! Susanna"));
    EXPECT_EQ(song->composer, QStringLiteral("Stephen Foster"));
    EXPECT_EQ(song->keyName, QStringLiteral("D-Dur"));
    EXPECT_EQ(song->keySigSharps, 2);
    EXPECT_EQ(song->timeSigNumerator, 2);
    ASSERT_EQ(song->bars.size(), 9);
    // The rest of four bars still takes four entries in the list, with the count on the first of
    // them, so the first bar with notes has index 4.
    EXPECT_EQ(song->bars[0]->multiRestCount, 4);
    const BarPtr& first = song->bars[4];
    EXPECT_EQ(first->chordBars, blocks({{0, 2, "D"}}));
    ASSERT_EQ(first->notes.size(), 3);
    EXPECT_EQ(first->notes[2].pitchMidi, 66);
    EXPECT_DOUBLE_EQ(first->notes[2].startBeat, 1.0);
    EXPECT_EQ(first->lyrics, QStringLiteral("I come from"));
    EXPECT_EQ(song->bars[8]->endBarline, Barline::finalDouble);
}

// A song written by the MusicXML export and read back by the import keeps its chords, notes,
// lyrics, repeats, endings, jumps, markers and header.
#include "export/musicxml_export.h"
#include "io/musicxml_import.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

Note pitched(double start, double length, int pitch, BowToNext bow = BowToNext::none) {
    return {.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .bowToNext = bow};
}

Note triplet(double start, int pitch, int index) {
    return {.startBeat = start, .lengthBeats = 1.0 / 3.0, .pitchMidi = pitch, .tupletRatio = 3, .tupletIndex = index};
}

ChordBar chord(double start, double length, const char* text) {
    return {.startBeat = start, .lengthBeats = length, .chord = QString::fromUtf8(text)};
}

SongPtr leadSheet() {
    QList<BarPtr> bars;
    bars << Bar::make({.chordBars = {chord(0, 2, "Cm7"), chord(2, 2, "F7")},
                       .notes = {pitched(0, 1, 63), pitched(1, 1, 67, BowToNext::tie), pitched(2, 1, 67),
                                 {.startBeat = 3, .lengthBeats = 1, .isRest = true}},
                       .lyrics = QStringLiteral("Love is here"),
                       .leadingRepeat = true,
                       .segnoMarker = true,
                       .sectionLabel = QStringLiteral("A")});
    bars << Bar::make({.chordBars = {chord(0, 4, "Bbmaj7")},
                       .notes = {triplet(0, 70, 0), triplet(1.0 / 3.0, 72, 1), triplet(2.0 / 3.0, 74, 2),
                                 pitched(1, 3, 75, BowToNext::tie)},
                       .lyrics = QStringLiteral("to stay")});
    bars << Bar::make({.chordBars = {chord(0, 4, "Ebmaj7")}, .notes = {pitched(0, 4, 75)}, .endBarline = Barline::repeatEnd});
    bars << Bar::make({.chordBars = {chord(0, 2, "Am7b5"), chord(2, 2, "D7b9")},
                       .notes = {pitched(0, 2, 72), pitched(2, 2, 66)},
                       .jumpInstruction = JumpInstruction::toCoda});
    bars << Bar::make({.chordBars = {chord(0, 4, "Gm")}, .lyrics = QStringLiteral("hum"),
                       .endBarline = Barline::doubleBarline, .jumpInstruction = JumpInstruction::dsAlCoda});
    bars << Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4, .chordBars = {chord(0, 3, "C/E")},
                       .notes = {pitched(0, 3, 60)}, .codaMarker = true});
    bars << Bar::make({.chordBars = {chord(0, 1.5, "N.C."), chord(1.5, 1.5, "G7sus4")},
                       .notes = {pitched(0, 3, 67)}, .endBarline = Barline::finalDouble, .fineMarker = true});
    return Song::make({.title = QStringLiteral("Round Trip"),
                       .composer = QStringLiteral("Somebody"),
                       .tempoBpm = 132,
                       .keySigFlats = 3,
                       .keyName = QStringLiteral("Es-Dur"),
                       .bars = bars,
                       .voltaPairs = {VoltaPair::make(2, 2, 3, 3)}});
}

} // namespace

TEST(MusicXmlRoundTrip, ExportedSongReadsBack) {
    const SongPtr song = leadSheet();
    const SongPtr back = MusicXmlImport::decode(MusicXmlExport::encode(*song));

    EXPECT_EQ(back->title, song->title);
    EXPECT_EQ(back->composer, song->composer);
    EXPECT_EQ(back->tempoBpm, song->tempoBpm);
    EXPECT_EQ(back->keySigFlats, 3);
    EXPECT_EQ(back->keyName, song->keyName);
    EXPECT_EQ(back->timeSigNumerator, 4);
    ASSERT_EQ(back->bars.size(), song->bars.size());
    for (qsizetype i = 0; i < song->bars.size(); ++i) {
        SCOPED_TRACE(i);
        const Bar& a = *song->bars[i];
        const Bar& b = *back->bars[i];
        EXPECT_EQ(b.chordBars, a.chordBars);
        ASSERT_EQ(b.notes.size(), a.notes.size());
        for (qsizetype k = 0; k < a.notes.size(); ++k) {
            EXPECT_NEAR(b.notes[k].startBeat, a.notes[k].startBeat, 1e-9);
            EXPECT_NEAR(b.notes[k].lengthBeats, a.notes[k].lengthBeats, 1e-9);
            EXPECT_EQ(b.notes[k].pitchMidi, a.notes[k].pitchMidi);
            EXPECT_EQ(b.notes[k].isRest, a.notes[k].isRest);
            EXPECT_EQ(b.notes[k].bowToNext, a.notes[k].bowToNext);
            EXPECT_EQ(b.notes[k].tupletRatio, a.notes[k].tupletRatio);
            EXPECT_EQ(b.notes[k].tupletIndex, a.notes[k].tupletIndex);
        }
        EXPECT_EQ(b.lyrics, a.lyrics);
        EXPECT_EQ(b.endBarline, a.endBarline);
        EXPECT_EQ(b.leadingRepeat, a.leadingRepeat);
        EXPECT_EQ(b.jumpInstruction, a.jumpInstruction);
        EXPECT_EQ(b.segnoMarker, a.segnoMarker);
        EXPECT_EQ(b.codaMarker, a.codaMarker);
        EXPECT_EQ(b.fineMarker, a.fineMarker);
        EXPECT_EQ(b.sectionLabel, a.sectionLabel);
        EXPECT_EQ(b.timeSigNumerator, a.timeSigNumerator);
        EXPECT_EQ(b.timeSigDenominator, a.timeSigDenominator);
    }
    ASSERT_EQ(back->voltaPairs.size(), 1);
    const auto& endings = back->voltaPairs[0]->endings;
    ASSERT_EQ(endings.size(), 2);
    EXPECT_EQ(endings[0]->firstBar, 2);
    EXPECT_EQ(endings[0]->lastBar, 2);
    EXPECT_EQ(endings[1]->firstBar, 3);
    EXPECT_EQ(endings[1]->lastBar, 3);
}

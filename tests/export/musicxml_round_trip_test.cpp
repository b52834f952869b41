// A song written by the MusicXML export and read back by the import keeps its chords, notes,
// lyrics, repeats, endings, jumps, markers and header.
#include "export/musicxml_export.h"
#include "io/musicxml_import.h"
#include "model/song_builders.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace cv;
using namespace cv::test;

namespace {

// Two tests send a song through MusicXmlExport::encode and MusicXmlImport::decode and compare what
// comes back. The first starts from leadSheet, a song built in code, and checks its header, bars
// and endings field by field. The second starts from XML text made by fineValuesScore, imports it
// and examines the export twice: as raw XML through writtenMeasures, where durations are whole
// numbers, and as a song decoded again. It ends by encoding that song once more, which must give
// the same text. The helpers share no state.
Note triplet(double start, int pitch, int index) {
    return {.startBeat = start,
            .lengthBeats = 1.0 / 3.0,
            .pitchMidi = pitch,
            .tupletRatio = 3,
            .tupletIndex = index};
}

SongPtr leadSheet() {
    QList<BarPtr> bars;
    // Beat 1 ties to beat 2 on the same pitch, 67, inside the bar. The closing rest sets no pitch
    // of its own, yet its pitchMidi is compared after the round trip like that of the other notes.
    bars << Bar::make({.chordBars = {chord(0, 2, "Cm7"), chord(2, 2, "F7")},
                       .notes = {note(0, 1, 63),
                                 note(1, 1, 67, BowToNext::tie),
                                 note(2, 1, 67),
                                 {.startBeat = 3, .lengthBeats = 1, .isRest = true}},
                       .lyrics = QStringLiteral("Love is here"),
                       .leadingRepeat = true,
                       .segnoMarker = true,
                       .sectionLabel = QStringLiteral("A")});
    // Three triplet notes of 1/3 beat fill beat 0, with indexes 0 to 2, and a three-beat note
    // completes the bar. Its tie leads over the barline to the 75 that opens the next bar.
    bars << Bar::make({.chordBars = {chord(0, 4, "Bbmaj7")},
                       .notes = {triplet(0, 70, 0), triplet(1.0 / 3.0, 72, 1), triplet(2.0 / 3.0, 74, 2),
                                 note(1, 3, 75, BowToNext::tie)},
                       .lyrics = QStringLiteral("to stay")});
    bars << Bar::make(
        {.chordBars = {chord(0, 4, "Ebmaj7")}, .notes = {note(0, 4, 75)}, .endBarline = Barline::repeatEnd});
    bars << Bar::make({.chordBars = {chord(0, 2, "Am7b5"), chord(2, 2, "D7b9")},
                       .notes = {note(0, 2, 72), note(2, 2, 66)},
                       .jumpInstruction = JumpInstruction::toCoda});
    // A bar with chords and lyrics but no notes. It must come back with an empty note list, so a
    // rest that the import kept as a filler would fail the size check.
    bars << Bar::make({.chordBars = {chord(0, 4, "Gm")},
                       .lyrics = QStringLiteral("hum"),
                       .endBarline = Barline::doubleBarline,
                       .jumpInstruction = JumpInstruction::dsAlCoda});
    // The only bar that sets a time signature. The next one also fills three beats (1.5 + 1.5 for
    // its chords) without setting one.
    bars << Bar::make({.timeSigNumerator = 3,
                       .timeSigDenominator = 4,
                       .chordBars = {chord(0, 3, "C/E")},
                       .notes = {note(0, 3, 60)},
                       .codaMarker = true});
    bars << Bar::make({.chordBars = {chord(0, 1.5, "N.C."), chord(1.5, 1.5, "G7sus4")},
                       .notes = {note(0, 3, 67)},
                       .endBarline = Barline::finalDouble,
                       .fineMarker = true});
    // Counted from 0, the first ending is bar 2, the one closed by repeatEnd, and the second
    // ending is bar 3.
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
    // The 3/4 of a later bar must not become the song's own time signature.
    EXPECT_EQ(back->timeSigNumerator, 4);
    // ASSERT rather than EXPECT, because the loop indexes both bar lists by the same i; a shorter
    // list would be read past its end.
    ASSERT_EQ(back->bars.size(), song->bars.size());
    for (qsizetype i = 0; i < song->bars.size(); ++i) {
        SCOPED_TRACE(i);
        const Bar& a = *song->bars[i];
        const Bar& b = *back->bars[i];
        // Exact equality works for chords because their positions and lengths here are whole or
        // half beats, which a double holds exactly.
        EXPECT_EQ(b.chordBars, a.chordBars);
        ASSERT_EQ(b.notes.size(), a.notes.size());
        for (qsizetype k = 0; k < a.notes.size(); ++k) {
            // A third of a beat has no exact double, and the file stores durations as whole
            // divisions, so times are compared with a tolerance.
            EXPECT_NEAR(b.notes[k].startBeat, a.notes[k].startBeat, 1e-9);
            EXPECT_NEAR(b.notes[k].lengthBeats, a.notes[k].lengthBeats, 1e-9);
            EXPECT_EQ(b.notes[k].pitchMidi, a.notes[k].pitchMidi);
            EXPECT_EQ(b.notes[k].isRest, a.notes[k].isRest);
            EXPECT_EQ(b.notes[k].bowToNext, a.notes[k].bowToNext);
            EXPECT_EQ(b.notes[k].tupletRatio, a.notes[k].tupletRatio);
            EXPECT_EQ(b.notes[k].tupletIndex, a.notes[k].tupletIndex);
        }
        // Lyrics are one string per bar, so the spaces between words must come back too.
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

namespace {

// A measure's note elements that take time, and the divisions of the document.
struct WrittenMeasure {
    // In divisions, not beats; a note without a duration element, such as a grace note, adds 0.
    qint64 sum = 0;
    int notes = 0;
    QStringList types;
};

// Reads the first part only. The divisions argument keeps its old value if no measure states one,
// and the last one stated wins, so comparing all sums with it presumes one value for the whole
// document.
QList<WrittenMeasure> writtenMeasures(const QString& xml, qint64& divisions) {
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
    // EXPECT, since ASSERT cannot be used in a function that returns a value. If the expected
    // elements are missing, pugixml yields null nodes, the loop does not run and the caller sees
    // an empty list.
    EXPECT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size())));
    QList<WrittenMeasure> out;
    for (pugi::xml_node m = doc.child("score-partwise").child("part").child("measure"); m;
         m = m.next_sibling("measure")) {
        if (const pugi::xml_node d = m.child("attributes").child("divisions"))
            divisions = d.text().as_llong();
        WrittenMeasure w;
        for (pugi::xml_node n = m.child("note"); n; n = n.next_sibling("note")) {
            w.sum += n.child("duration").text().as_llong();
            ++w.notes;
            w.types << QString::fromUtf8(n.child("type").text().get());
        }
        out.append(w);
    }
    return out;
}

// Says that "actual" notes take the time of "normal" ones: with 5 and 4, a 16th of 840 divisions
// shrinks to 840 * 4 / 5 = 672.
QString tuplet(int actual, int normal) {
    return QStringLiteral("<time-modification><actual-notes>%1</actual-notes><normal-notes>%2</normal-notes>"
                          "</time-modification>")
        .arg(actual)
        .arg(normal);
}

// The extra markup lands after the type element, where MusicXML expects dots, time-modification
// and notations, in that order.
QString pitchedNote(const char* step, int duration, const char* type, const QString& extra = {}) {
    return QStringLiteral("<note><pitch><step>%1</step><octave>4</octave></pitch><duration>%2</duration>"
                          "<voice>1</voice><type>%3</type>%4</note>")
        .arg(QLatin1String(step))
        .arg(duration)
        .arg(QLatin1String(type))
        .arg(extra);
}

// Lengths that imported files hold and 12 divisions cannot: 32nds, 64ths, quintuplets,
// septuplets, dotted sixteenths, triplets and a grace note, at 3,360 divisions a quarter.
QString fineValuesScore() {
    // Each measure must add up to 4 * 3360 = 13440. The first is 32 * 420; the second is four
    // beats of 3360: 5 * 672, then 1260 + 420 + 1680, then 3 * 1120, then 16 * 210; the third is 7
    // * 480 + 10080.
    QString m1, m2, m3;
    for (int k = 0; k < 32; ++k)
        m1 += pitchedNote(k % 2 ? "D" : "C", 420, "32nd");
    for (int k = 0; k < 5; ++k)
        m2 += pitchedNote("E", 672, "16th", tuplet(5, 4));
    m2 += pitchedNote("F", 1260, "16th", QStringLiteral("<dot/>")) + pitchedNote("G", 420, "32nd") +
          pitchedNote("A", 1680, "eighth");
    m2 += QStringLiteral("<note><grace/><pitch><step>B</step><octave>4</octave></pitch><voice>1</voice>"
                         "<type>eighth</type></note>");
    // Only this triplet marks its start and stop; the quintuplet and septuplet carry
    // time-modification alone.
    m2 += pitchedNote("C", 1120, "eighth",
                      tuplet(3, 2) + QStringLiteral("<notations><tuplet type=\"start\"/></notations>")) +
          pitchedNote("D", 1120, "eighth", tuplet(3, 2)) +
          pitchedNote("E", 1120, "eighth",
                      tuplet(3, 2) + QStringLiteral("<notations><tuplet type=\"stop\"/></notations>"));
    for (int k = 0; k < 16; ++k)
        m2 += pitchedNote("F", 210, "64th");
    for (int k = 0; k < 7; ++k)
        m3 += pitchedNote("G", 480, "16th", tuplet(7, 4));
    m3 += QStringLiteral(
        "<note><rest/><duration>10080</duration><voice>1</voice><type>half</type><dot/></note>");
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise version=\"4.0\">"
               "<part-list><score-part id=\"P1\"><part-name>Fine</part-name></score-part></part-list>"
               "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>3360</divisions>"
               "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>%1</measure>"
               "<measure number=\"2\">%2</measure><measure number=\"3\">%3</measure></part>"
               "</score-partwise>")
        .arg(m1, m2, m3);
}

} // namespace

TEST(MusicXmlRoundTrip, ImportedFineValuesAreWrittenExactlyAndStayStable) {
    const SongPtr imported = MusicXmlImport::decode(fineValuesScore());
    ASSERT_EQ(imported->bars.size(), 3);
    ASSERT_EQ(imported->bars[0]->notes.size(), 32);

    const QString first = MusicXmlExport::encode(*imported);
    qint64 divisions = 0;
    const QList<WrittenMeasure> measures = writtenMeasures(first, divisions);
    ASSERT_EQ(measures.size(), 3);
    EXPECT_EQ(divisions % 12, 0);
    for (qsizetype i = 0; i < measures.size(); ++i) {
        // Rounded durations would show up here: at 12 divisions a 32nd is 1.5, and 32 of them
        // rounded to 2 give 64 instead of 48. Whole numbers for 1/16, 1/3, 1/5 and 1/7 of a beat
        // need a multiple of 1680.
        EXPECT_EQ(measures[i].sum, 4 * divisions) << "measure " << i + 1 << " holds exactly its four beats";
    }
    // One element per note: none is split into tied pieces or joined by a filler rest.
    EXPECT_EQ(measures[0].notes, 32);
    EXPECT_EQ(measures[0].types, QStringList(32, QStringLiteral("32nd")));
    EXPECT_TRUE(measures[1].types.contains(QStringLiteral("64th")));

    // Read back, every note is where it was; the grace note took no time and is not written.
    const SongPtr back = MusicXmlImport::decode(first);
    ASSERT_EQ(back->bars.size(), imported->bars.size());
    for (qsizetype i = 0; i < imported->bars.size(); ++i) {
        // A copy, so that dropping the grace note leaves the imported song as it was.
        QList<Note> expected = imported->bars[i]->notes;
        expected.removeIf([](const Note& n) { return n.lengthBeats == 0.0; });
        const QList<Note>& got = back->bars[i]->notes;
        ASSERT_EQ(got.size(), expected.size()) << "bar " << i;
        for (qsizetype k = 0; k < expected.size(); ++k) {
            EXPECT_NEAR(got[k].startBeat, expected[k].startBeat, 1e-9) << "bar " << i << " note " << k;
            EXPECT_NEAR(got[k].lengthBeats, expected[k].lengthBeats, 1e-9) << "bar " << i << " note " << k;
            EXPECT_EQ(got[k].pitchMidi, expected[k].pitchMidi);
            EXPECT_EQ(got[k].tupletRatio, expected[k].tupletRatio);
        }
    }
    // The second export starts from a song without the grace note and with times recomputed from
    // divisions, yet must choose the same divisions and write the same text.
    EXPECT_EQ(MusicXmlExport::encode(*back), first)
        << "import, export, import, export gives the first export";
}

// MusicXML import: refusals, the choice of the part, the song header and the structure walk
// (time changes, divisions, repeats, endings, multiple rests).
#include "io/musicxml_import.h"

#include "musicxml_test_util.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Turns the outcome of decode into a string that can be compared: the message of a
// SongFormatError, or the marker "<no error>" when decode returns normally. A document that is
// accepted by mistake therefore fails as an ordinary mismatch. Other exception types are not
// caught here and end the calling test.
QString errorOf(const QString& text) {
    try {
        MusicXmlImport::decode(text);
    } catch (const SongFormatError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A bar's worth of content for tests that only need a measure which is not empty. The arguments
// are step, octave and duration, and the duration counts in divisions, not in beats.
const QString kWhole = note(QStringLiteral("C"), 4, 4);

} // namespace

// Three kinds of refusal are told apart: text that is not well-formed XML, a root other than
// score-partwise, and a root without a part. Text or CDATA beside the root counts as broken XML
// even though the root itself is complete. The opus case shows that the message names the root
// without its namespace prefix.
TEST(MusicXmlImportDecode, Refusals) {
    const struct {
        QString text;
        QString message; // a message ending in ": " is a prefix followed by the XML reader's text
    } cases[] = {
        {QStringLiteral("<score-partwise><part>"), QStringLiteral("Ungültige MusicXML-Datei (kein XML): ")},
        {QStringLiteral("just text"), QStringLiteral("Ungültige MusicXML-Datei (kein XML): ")},
        {QStringLiteral("<score-partwise/><score-partwise/>"),
         QStringLiteral("Ungültige MusicXML-Datei (kein XML): ")},
        {QStringLiteral("<score-partwise><part/></score-partwise>trailing &amp; text"),
         QStringLiteral("Ungültige MusicXML-Datei (kein XML): ")},
        {QStringLiteral("text<score-partwise><part/></score-partwise>"),
         QStringLiteral("Ungültige MusicXML-Datei (kein XML): ")},
        {QStringLiteral("<score-partwise><part/></score-partwise><![CDATA[x]]>"),
         QStringLiteral("Ungültige MusicXML-Datei (kein XML): ")},
        {QStringLiteral("<score-timewise version=\"4.0\"><measure/></score-timewise>"),
         QStringLiteral("Nicht unterstützt: erwartet <score-partwise>, gefunden <score-timewise> "
                        "(score-timewise wird nicht gelesen).")},
        {QStringLiteral("<mx:opus xmlns:mx=\"urn:x\"/>"),
         QStringLiteral("Nicht unterstützt: erwartet <score-partwise>, gefunden <opus> (score-timewise wird "
                        "nicht gelesen).")},
        {QStringLiteral("<score-partwise><part-list/></score-partwise>"),
         QStringLiteral("MusicXML ohne <part>: nichts zu lesen.")},
    };
    // errorOf catches the refusal, so one failing case does not stop the cases after it.
    for (const auto& c : cases) {
        const QString message = errorOf(c.text);
        if (c.message.endsWith(QStringLiteral(": "))) {
            // The reader's own wording is left open, but something must follow the prefix: a
            // message that is just the prefix has the same size as c.message and fails.
            EXPECT_TRUE(message.startsWith(c.message) && message.size() > c.message.size())
                << message.toStdString();
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
}

// The DOCTYPE, the comment and the processing instruction before the root must be passed over, and
// the root is recognised by its local name although it carries the prefix m. A part without
// measures differs from a missing part: it gives a song with no bars instead of the refusal tested
// above.
TEST(MusicXmlImportDecode, PrefixedRootAndEmptyPartAreRead) {
    const SongPtr song = MusicXmlImport::decode(
        QStringLiteral("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                       "\"http://www.musicxml.org/dtds/partwise.dtd\"><!-- c --><?pi x?>"
                       "<m:score-partwise xmlns:m=\"urn:m\"><part id=\"P1\"/></m:score-partwise>"));
    EXPECT_TRUE(song->bars.isEmpty());
    // With nothing in the document to set them, these are the values a song falls back to: 120
    // beats per minute, C major and four bars per line.
    EXPECT_EQ(song->tempoBpm, 120);
    EXPECT_EQ(song->keyName, QStringLiteral("C-Dur"));
    EXPECT_EQ(song->barsPerLine, 4);
}

// A part with chord symbols goes before the first part. Without chord symbols anywhere, the first
// part is read.
TEST(MusicXmlImportDecode, PartWithHarmoniesIsChosen) {
    const QString piano = QStringLiteral("<part id=\"P1\"><measure>") + note(QStringLiteral("D"), 4, 4) +
                          QStringLiteral("</measure></part>");
    const QString lead = QStringLiteral("<part id=\"P2\"><measure>") + harmony(QStringLiteral("F")) +
                         note(QStringLiteral("A"), 4, 4) + QStringLiteral("</measure></part>");
    // The piano part comes first and has a note, so reading it by mistake would give D4 (62)
    // instead of the lead's A4 (69 = 5 * 12 + 9).
    const SongPtr withChords = MusicXmlImport::decode(QStringLiteral("<score-partwise>") + piano + lead +
                                                      QStringLiteral("</score-partwise>"));
    // Must be an ASSERT, because the next lines index bars[0].
    ASSERT_EQ(withChords->bars.size(), 1);
    EXPECT_EQ(withChords->bars[0]->notes.at(0).pitchMidi, 69);
    EXPECT_EQ(withChords->bars[0]->chordBars.at(0).chord, QStringLiteral("F"));

    // Neither part has a harmony now. The second has two measures and no notes, so both the bar
    // count of 1 and the pitch 62 show that the first part was taken.
    const SongPtr first = MusicXmlImport::decode(QStringLiteral("<score-partwise>") + piano +
                                                 QStringLiteral("<part id=\"P2\"><measure/><measure/></part>"
                                                                "</score-partwise>"));
    ASSERT_EQ(first->bars.size(), 1);
    EXPECT_EQ(first->bars[0]->notes.at(0).pitchMidi, 62);
}

// For the title, work-title inside work goes before movement-title, but a blank one is passed
// over, and a work-title outside work does not displace the movement-title. For the composer, a
// creator of type composer goes before other creators. If that element is present but empty, the
// composer stays empty and the lyricist does not step in.
TEST(MusicXmlImportDecode, TitleAndComposer) {
    const struct {
        QString head;
        QString title;
        QString composer;
    } cases[] = {
        {QStringLiteral("<movement-title>Moves</movement-title>"), QStringLiteral("Moves"), QString()},
        {QStringLiteral("<work><work-title> </work-title></work><movement-title>M</movement-title>"
                        "<work-title>Late</work-title>"),
         QStringLiteral("M"), QString()},
        {QStringLiteral("<work><work-title>W</work-title></work><movement-title>M</movement-title>"
                        "<identification><creator type=\"lyricist\">Lyr</creator>"
                        "<creator type=\"composer\"> Comp </creator></identification>"),
         QStringLiteral("W"), QStringLiteral("Comp")},
        {QStringLiteral("<identification><creator type=\"lyricist\">Lyr</creator></identification>"),
         QString(), QStringLiteral("Lyr")},
        {QStringLiteral("<identification><creator type=\"lyricist\">Lyr</creator>"
                        "<creator type=\"composer\"></creator></identification>"),
         QString(), QString()},
    };
    for (const auto& c : cases) {
        // The measure is empty so that the header is the sole source of the expected values.
        const SongPtr song = MusicXmlImport::decode(scoreOf(measure({}), c.head));
        // Qt treats a null and an empty QString as equal, so these comparisons accept either when
        // no text is expected.
        EXPECT_EQ(song->title, c.title) << c.head.toStdString();
        EXPECT_EQ(song->composer, c.composer) << c.head.toStdString();
    }
}

// The first usable tempo counts, and unusable ones are passed over: a sound without a tempo
// attribute, "c. 80", "fast" and "NaN". Fractions are rounded, so 96.5 becomes 97. When nothing
// usable is left, the tempo stays at 120.
TEST(MusicXmlImportDecode, Tempo) {
    // The last two rows fix the limits: 0 is raised to 20 and 1e300 is lowered to 400. The upper
    // limit has to act before the value becomes an int, since a double of 1e300 does not fit one
    // and converting it would be undefined behaviour.
    const struct {
        QString content;
        int tempo;
    } cases[] = {
        {QStringLiteral("<direction><sound dynamics=\"80\"/></direction><sound tempo=\"96.5\"/>"), 97},
        {QStringLiteral("<direction><direction-type><metronome><per-minute>c. 80</per-minute>"
                        "<per-minute> 72 </per-minute></metronome></direction-type></direction>"),
         72},
        {QStringLiteral("<sound tempo=\"fast\"/><sound tempo=\"NaN\"/>"), 120},
        {QStringLiteral("<sound tempo=\"1e300\"/>"), 400}, // limited to the range playback offers
        {QStringLiteral("<sound tempo=\"0\"/>"), 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicXmlImport::decode(scoreOf(measure(c.content)))->tempoBpm, c.tempo)
            << c.content.toStdString();
    }
}

// The key name follows the number of fifths alone: 0 with mode minor is still C-Dur. A value that
// is no number (x) or too large (12) counts as no key. The first clef of an attributes element
// holds, with blanks around its sign ignored, and a missing clef means violin. A time such as 3+2
// over 0 falls back to 4/4.
TEST(MusicXmlImportDecode, KeyClefAndTimeFromTheFirstAttributes) {
    const struct {
        QString attributes;
        int sharps, flats;
        QString keyName;
        Clef clef;
        int num, den;
    } cases[] = {
        {QStringLiteral("<key><fifths>-3</fifths></key><clef><sign>F</sign><line>4</line></clef>"
                        "<clef><sign>G</sign></clef>"),
         0, 3, QStringLiteral("Es-Dur"), Clef::bass, 4, 4},
        {QStringLiteral("<key><fifths>0</fifths><mode>minor</mode></key><time><beats>6</beats>"
                        "<beat-type>8</beat-type></time>"),
         0, 0, QStringLiteral("C-Dur"), Clef::violin, 6, 8},
        {QStringLiteral(
             "<key><fifths>x</fifths></key><time><beats>3+2</beats><beat-type>0</beat-type></time>"),
         0, 0, QStringLiteral("C-Dur"), Clef::violin, 4, 4},
        {QStringLiteral("<key><fifths>6</fifths></key><clef><sign> F </sign></clef>"), 6, 0,
         QStringLiteral("Fis-Dur"), Clef::bass, 4, 4},
        {QStringLiteral("<key><fifths>12</fifths></key>"), 0, 0, QStringLiteral("C-Dur"), Clef::violin, 4, 4},
    };
    for (const auto& c : cases) {
        // The first measure has no attributes: the first measure that has them counts.
        const SongPtr song = MusicXmlImport::decode(scoreOf(
            measure({}) +
            measure(QStringLiteral("<attributes>") + c.attributes + QStringLiteral("</attributes>")) +
            measure(QStringLiteral(
                "<attributes><key><fifths>2</fifths></key><clef><sign>G</sign></clef></attributes>"))));
        // The third measure would give two sharps. The rows with x and 12 still expect none, so an
        // unusable key in the first attributes is not replaced by a later one.
        EXPECT_EQ(song->keySigSharps, c.sharps) << c.attributes.toStdString();
        EXPECT_EQ(song->keySigFlats, c.flats) << c.attributes.toStdString();
        EXPECT_EQ(song->keyName, c.keyName) << c.attributes.toStdString();
        EXPECT_EQ(song->clef, c.clef) << c.attributes.toStdString();
        // The two later measures give no time, so the header value can come from the second
        // measure or from the 4/4 default, but from nowhere else.
        EXPECT_EQ(song->timeSigNumerator, c.num) << c.attributes.toStdString();
        EXPECT_EQ(song->timeSigDenominator, c.den) << c.attributes.toStdString();
    }
}

// A bar stores a signature of its own just where the time differs from the one in force before it.
// Otherwise hasOwnTimeSig is false and the bar goes by what came earlier, starting with the song
// header.
TEST(MusicXmlImportDecode, TimeChangesGiveBarsTheirOwnSignature) {
    // Writes no divisions on purpose: measure 8 has to rely on the value given in measure 0.
    auto time = [](int beats, int type) {
        return QStringLiteral(
                   "<attributes><time><beats>%1</beats><beat-type>%2</beat-type></time></attributes>")
            .arg(beats)
            .arg(type);
    };
    // A measure has one time signature: the first its attributes give.
    QString measures = measure(QStringLiteral("<attributes><divisions>2</divisions><time><beats>6</beats>"
                                              "<beat-type>8</beat-type></time></attributes>") +
                               time(2, 2));
    // Four plain measures put the first change at index 5, away from the start of the song.
    for (int i = 1; i < 5; ++i)
        measures += measure({});
    measures += measure(time(3, 4));                                   // 5: change
    measures += measure(time(3, 4));                                   // 6: same again
    measures += measure(time(3, 0));                                   // 7: beat type 0 ignored
    measures += measure(time(2, 4) + note(QStringLiteral("C"), 4, 8)); // 8: 4 beats in 2/4
    const SongPtr song = MusicXmlImport::decode(scoreOf(measures));
    ASSERT_EQ(song->bars.size(), 9);
    EXPECT_EQ(song->timeSigNumerator, 6);
    EXPECT_EQ(song->timeSigDenominator, 8);
    // Measure 0 supplies the header's 6/8, so it needs no signature of its own. The 2/2 that
    // follows in the same measure has no effect.
    EXPECT_FALSE(song->bars[0]->hasOwnTimeSig());
    EXPECT_EQ(song->bars[5]->timeSigNumerator, 3);
    EXPECT_EQ(song->bars[5]->timeSigDenominator, 4);
    // Repeating 3/4 is no change, and the unusable 3/0 after it leaves 3/4 in force, so neither
    // bar gets an entry.
    EXPECT_FALSE(song->bars[6]->hasOwnTimeSig());
    EXPECT_FALSE(song->bars[7]->hasOwnTimeSig());
    EXPECT_EQ(song->bars[8]->timeSigNumerator, 2);
    // Divisions of measure 0 still hold: 8 divisions are 4 beats, and the note is not cut.
    EXPECT_DOUBLE_EQ(song->bars[8]->notes.at(0).lengthBeats, 4.0);
}

// Attributes are read as part of the measure's sequence, not gathered beforehand. Each duration
// and offset is converted with the divisions valid at its place, while key, time and clef may come
// later than the first attributes element or after a direction.
TEST(MusicXmlImportDecode, AttributesApplyWhereTheyStand) {
    const QString c = QStringLiteral("C"), d = QStringLiteral("D"), e = QStringLiteral("E");
    // Measure 0 gives divisions first and key, time and clef in a second attributes element;
    // the divisions change in the middle of measure 0 and hold on into measure 1, where a time
    // change comes after a direction.
    const QString measures =
        measure(QStringLiteral(
                    "<attributes><divisions>1</divisions></attributes>"
                    "<direction><direction-type><words>intro</words></direction-type></direction>"
                    "<attributes><key><fifths>-2</fifths></key><time><beats>3</beats>"
                    "<beat-type>4</beat-type></time><clef><sign>F</sign><line>4</line></clef></attributes>") +
                note(c, 4, 1) + QStringLiteral("<attributes><divisions>4</divisions></attributes>") +
                harmony(QStringLiteral("G"), QStringLiteral("major"), QStringLiteral("<offset>2</offset>")) +
                note(d, 4, 4) + note(e, 4, 4)) +
        measure(
            QStringLiteral("<direction><direction-type><words>faster</words></direction-type></direction>"
                           "<attributes><time><beats>2</beats><beat-type>4</beat-type></time></attributes>") +
            note(c, 4, 2) + QStringLiteral("<backup><duration>2</duration></backup>") + note(d, 4, 6));
    // Measure 0 adds up as follows: C lasts 1 / 1 = 1 beat, then divisions become 4 and D and E
    // last 4 / 4 = 1 beat each, which fills the 3/4 bar.
    const SongPtr song = MusicXmlImport::decode(scoreOf(measures));
    EXPECT_EQ(song->keySigFlats, 2);
    EXPECT_EQ(song->keyName, QStringLiteral("B-Dur"));
    EXPECT_EQ(song->clef, Clef::bass);
    EXPECT_EQ(song->timeSigNumerator, 3);
    ASSERT_EQ(song->bars.size(), 2);

    // The references to the bars stay valid because song is held until the end of the test.
    const Bar& first = *song->bars[0];
    ASSERT_EQ(first.notes.size(), 3);
    const double starts[] = {0.0, 1.0, 2.0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(first.notes[k].startBeat, starts[k]) << k;
        EXPECT_DOUBLE_EQ(first.notes[k].lengthBeats, 1.0) << k;
    }
    ASSERT_EQ(first.chordBars.size(), 1);
    // The harmony stands at beat 1 and its offset is 2 / 4 = 0.5. With the old divisions of 1 the
    // offset would be 2 beats and the block would start at 3.
    EXPECT_DOUBLE_EQ(first.chordBars[0].startBeat, 1.5) << "the offset counts in the divisions in force";

    const Bar& second = *song->bars[1];
    // The time change is found although a direction stands before the attributes.
    EXPECT_EQ(second.timeSigNumerator, 2);
    EXPECT_EQ(second.timeSigDenominator, 4);
    ASSERT_EQ(second.notes.size(), 2);
    EXPECT_DOUBLE_EQ(second.notes[0].lengthBeats, 0.5) << "divisions 4 hold on from the measure before";
    // C moves the position to 0.5, and the backup of 2 divisions takes it back to 0. D then lasts
    // 6 / 4 = 1.5 beats from the bar start.
    EXPECT_DOUBLE_EQ(second.notes[1].startBeat, 0.0);
    EXPECT_DOUBLE_EQ(second.notes[1].lengthBeats, 1.5);
}

// A numerator above 32 is lowered to 32 and not rejected. The comparison with the signature in
// force uses the lowered value, so 33 after 32 is no change.
TEST(MusicXmlImportDecode, TimeSignatureNumeratorsStayWithinTheOfferedRange) {
    auto time = [](const char* beats) {
        return QStringLiteral(
                   "<attributes><divisions>1</divisions><time><beats>%1</beats><beat-type>4</beat-type>"
                   "</time></attributes>")
            .arg(QLatin1String(beats));
    };
    // After lowering, the four measures read 32/4, 32/4, 32/4 and 7/4, which leaves the last bar
    // as the one with a change.
    const SongPtr song = MusicXmlImport::decode(scoreOf(measure(time("2147483647")) + measure(time("32")) +
                                                        measure(time("33")) + measure(time("7"))));
    EXPECT_EQ(song->timeSigNumerator, 32);
    ASSERT_EQ(song->bars.size(), 4);
    EXPECT_FALSE(song->bars[1]->hasOwnTimeSig()) << "32 is what measure 0 already has";
    EXPECT_FALSE(song->bars[2]->hasOwnTimeSig());
    EXPECT_EQ(song->bars[3]->timeSigNumerator, 7);
}

// An ending opens at its start mark and closes at stop or discontinue. A closed ending is then
// paired with the next one to form a group of exactly two.
TEST(MusicXmlImportDecode, EndingsFormVoltaGroups) {
    auto ending = [](const char* number, const char* type) {
        return QStringLiteral("<barline location=\"right\"><ending number=\"%1\" type=\"%2\"/></barline>")
            .arg(QLatin1String(number), QLatin1String(type));
    };
    // Bar indices count from 0 and include both ends, so a one-bar ending has first equal to last.
    struct Ending {
        int first, last;
        QList<int> passes;
    };
    // Numbers may be separated by commas or blanks. Endings without a partner give no group, which
    // drops a lone first or second ending and the third of three. A stop matches a start by the
    // first number: "1 2" opened in bar 0 is closed by "1" in bar 2. The passes come from the
    // closing mark, hence {1} there and not {1, 2}. The partner need not be the next number, as 1
    // pairs with 3.
    const struct {
        const char* what;
        QList<QString> marks; // per measure 0..7
        QList<QList<Ending>> groups;
    } cases[] = {
        {"first and second ending",
         {{},
          {},
          {},
          ending("1", "start"),
          ending("1", "stop"),
          ending("2", "start") + ending("2", "stop"),
          {},
          {}},
         {{{3, 4, {1}}, {5, 5, {2}}}}},
        {"ending 1, 2 then 3",
         {{},
          ending("1, 2", "start") + ending("1,2", "stop"),
          ending("3", "start") + ending("3", "discontinue"),
          {},
          {},
          {},
          {},
          {}},
         {{{1, 1, {1, 2}}, {2, 2, {3}}}}},
        {"three endings: the third is dropped",
         {ending("1", "start") + ending("1", "stop"),
          ending("2", "start") + ending("2", "stop"),
          ending("3", "start") + ending("3", "stop"),
          {},
          {},
          {},
          {},
          {}},
         {{{0, 0, {1}}, {1, 1, {2}}}}},
        {"a single first ending", {{}, ending("1", "start"), ending("1", "stop"), {}, {}, {}, {}, {}}, {}},
        {"a second ending alone", {{}, ending("2", "start"), ending("2", "stop"), {}, {}, {}, {}, {}}, {}},
        {"a stop without start is a one-bar ending; unopened and unnumbered marks are dropped",
         {ending("4", "start"),
          ending("x", "stop"),
          ending("1", "stop"),
          ending("2", "stop"),
          {},
          {},
          {},
          {}},
         {{{2, 2, {1}}, {3, 3, {2}}}}},
        {"endings pair by their first number",
         {ending("1 2", "start"),
          {},
          ending("1", "stop"),
          ending("3", "start") + ending("3", "stop"),
          {},
          {},
          {},
          {}},
         {{{0, 2, {1}}, {3, 3, {3}}}}},
    };
    for (const auto& c : cases) {
        QString measures;
        for (const QString& m : c.marks)
            measures += measure(m);
        const SongPtr song = MusicXmlImport::decode(scoreOf(measures));
        // Both sizes must be fixed by ASSERT before the loops, which index the expected groups and
        // the two endings of each group directly.
        ASSERT_EQ(song->voltaPairs.size(), c.groups.size()) << c.what;
        for (qsizetype g = 0; g < c.groups.size(); ++g) {
            const auto& endings = song->voltaPairs[g]->endings;
            ASSERT_EQ(endings.size(), 2) << c.what;
            for (int e = 0; e < 2; ++e) {
                EXPECT_EQ(endings[e]->firstBar, c.groups[g][e].first) << c.what;
                EXPECT_EQ(endings[e]->lastBar, c.groups[g][e].last) << c.what;
                EXPECT_EQ(endings[e]->passes, c.groups[g][e].passes) << c.what;
                EXPECT_FALSE(endings[e]->firstBar2.has_value()) << c.what;
            }
        }
    }
}

// A forward repeat is written at the left of a measure, but a song keeps it on the end barline of
// the bar before. The first bar has none before it and uses leadingRepeat instead.
TEST(MusicXmlImportDecode, ForwardRepeatsMoveToThePreviousBarline) {
    const QString forward =
        QStringLiteral("<barline location=\"left\"><repeat direction=\"forward\"/></barline>");
    const QString backward =
        QStringLiteral("<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
                       "direction=\"backward\"/></barline>");
    const QString doubleBar = QStringLiteral("<barline><bar-style>light-light</bar-style></barline>");
    // Three situations meet in one score: a repeat at the very start (measure 0), one after a
    // double barline (2 to 3), and one after a backward repeat (3 to 4).
    const SongPtr song =
        MusicXmlImport::decode(scoreOf(measure(forward) + measure({}) + measure(doubleBar) +
                                       measure(forward + backward) + measure(forward) + measure(backward)));
    ASSERT_EQ(song->bars.size(), 6);
    EXPECT_TRUE(song->bars[0]->leadingRepeat);
    EXPECT_EQ(song->bars[0]->endBarline, Barline::normal);
    EXPECT_EQ(song->bars[1]->endBarline, Barline::normal);
    EXPECT_EQ(song->bars[2]->endBarline, Barline::repeatStart) << "the repeat replaces the double barline";
    // Bar 3 ends with its own backward repeat and also receives the forward repeat of measure 4.
    // The two must merge, because either one overwriting the other would lose a repeat.
    EXPECT_EQ(song->bars[3]->endBarline, Barline::repeatBoth);
    // The forward repeat of measure 4 went to bar 3, so nothing is left on bar 4 itself.
    EXPECT_EQ(song->bars[4]->endBarline, Barline::normal);
    EXPECT_EQ(song->bars[5]->endBarline, Barline::repeatEnd);
    // Starts at 1 because bar 0 is the one place where leadingRepeat may be set.
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(song->bars[i]->leadingRepeat);
}

// A multiple rest is a count on its first bar. The bars it covers stay in the song without a
// count, so bar indices still match the measures.
TEST(MusicXmlImportDecode, MultipleRestsBecomeMultiBarRests) {
    auto rests = [](int n) {
        return QStringLiteral("<attributes><measure-style><multiple-rest>%1</multiple-rest></measure-style></"
                              "attributes>")
            .arg(n);
    };
    // Six empty measures with a rest of 4 in measure 1 and a rest of 1 in measure 0.
    QString measures = measure(rests(1)) + measure(rests(4));
    for (int i = 2; i < 6; ++i)
        measures += measure({});
    SongPtr song = MusicXmlImport::decode(scoreOf(measures));
    // A rest of one measure is an ordinary empty bar and gets no count.
    EXPECT_FALSE(song->bars[0]->multiRestCount.has_value());
    // The rest covers bars 1 to 4. Comparing the optional with 4 also fails when it holds no
    // value.
    EXPECT_EQ(song->bars[1]->multiRestCount, 4);
    for (int i = 2; i < 6; ++i)
        EXPECT_FALSE(song->bars[i]->multiRestCount.has_value());

    // A rest over a bar with notes is refused and the bars stay as they are.
    measures = measure(rests(4)) + measure({}) + measure(kWhole) + measure({});
    song = MusicXmlImport::decode(scoreOf(measures));
    // The rest would cover bars 0 to 3, and bar 2 has a note. It is dropped as a whole, not
    // shortened to the two empty bars in front.
    EXPECT_FALSE(song->bars[0]->multiRestCount.has_value());
    EXPECT_EQ(song->bars[2]->notes.size(), 1);
}

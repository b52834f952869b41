// MusicXML import of single measures: chord symbols, the melody voice, chords, triplets, ties,
// barlines, jumps, markers, section labels and lyrics.
#include "io/musicxml_import.h"

#include "musicxml_test_util.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// With 2 divisions per quarter a duration of 2 is one beat and 8 fills the 4/4 bar. The durations
// in this file are to be read this way unless a test sets its own divisions.
const QString kDiv2 = QStringLiteral("<attributes><divisions>2</divisions></attributes>");

// The bar of a one-measure score (2 divisions per quarter, 4/4).
BarPtr barOf(const QString& content, const QString& nextMeasures = {}) {
    // kDiv2 goes in front of the content so that it is in force for the first duration.
    const SongPtr song = MusicXmlImport::decode(scoreOf(measure(kDiv2 + content) + nextMeasures));
    // The song is released on return while callers go on using the bar, so this relies on BarPtr
    // keeping the bar alive.
    return song->bars.at(0);
}

// Start and length are in beats from the start of the bar. An empty pitch stands for a rest.
struct Expected {
    double start;
    double length;
    std::optional<int> pitch;
};

// Compares the notes in the order the bar stores them, which is not sorted by start. The ASSERT
// leaves this helper but not the test that called it, so a caller that indexes notes afterwards
// cannot rely on the size being right.
void expectNotes(const BarPtr& bar, const QList<Expected>& expected, const char* what) {
    ASSERT_EQ(bar->notes.size(), expected.size()) << what;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(bar->notes[i].startBeat, expected[i].start) << what << " note " << i;
        EXPECT_DOUBLE_EQ(bar->notes[i].lengthBeats, expected[i].length) << what << " note " << i;
        EXPECT_EQ(bar->notes[i].pitchMidi, expected[i].pitch) << what << " note " << i;
        // Ties the two ways of marking a rest together: isRest must be set exactly when no pitch
        // is expected.
        EXPECT_EQ(bar->notes[i].isRest, !expected[i].pitch.has_value()) << what << " note " << i;
    }
}

// Builds one written-out chord. The notes after the first carry the chord element, which makes
// them sound with the first, so the position moves on by one duration and not by one per note.
QString chordNotes(const QList<QString>& steps, int octave, int duration, const QString& extra = {}) {
    QString s;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // The first arg call fills %1 and %2 together, and each later call fills the lowest marker
        // still left. The order of the calls therefore has to follow the numbers.
        s += QStringLiteral(
                 "<note>%1<pitch><step>%2</step><octave>%3</octave></pitch><duration>%4</duration>%5</note>")
                 .arg(i == 0 ? QString() : QStringLiteral("<chord/>"), steps[i])
                 .arg(octave)
                 .arg(duration)
                 .arg(extra);
    }
    return s;
}

} // namespace

// A bar in which nothing is played stores no rest either, although a rest beside a note is kept,
// as the last case of WrittenOutChordsAndTopNotes shows. The chord block does not depend on notes
// and still covers all 4 beats.
TEST(MusicXmlMeasure, RestOnlyBarKeepsChordsButNoNotes) {
    const BarPtr bar = barOf(harmony(QStringLiteral("D"), QStringLiteral("minor-seventh")) + rest(8));
    EXPECT_TRUE(bar->notes.isEmpty());
    ASSERT_EQ(bar->chordBars.size(), 1);
    // The extra parentheses are required: without them the preprocessor would split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(bar->chordBars[0],
              (ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("Dm7")}));
}

// A block starts at the current position plus the offset and ends at the next symbol or at the bar
// end. An offset of 1 division is 0.5 beats, leaving 3.5 of 4. An offset of -9 from beat 2 would
// give -2.5 and is raised to 0. A symbol at beat 4 has no room left and gives no block. Kind none
// needs no root, while a major chord without one is dropped.
TEST(MusicXmlMeasure, ChordBlocksLastUntilTheNextSymbol) {
    const struct {
        const char* what;
        QString content;
        QList<ChordBar> blocks;
    } cases[] = {
        {"offset and position",
         harmony(QStringLiteral("C"), QStringLiteral("major"), QStringLiteral("<offset>0</offset>")) +
             note(QStringLiteral("E"), 4, 4) + harmony(QStringLiteral("G"), QStringLiteral("dominant")) +
             note(QStringLiteral("D"), 4, 4),
         {{.startBeat = 0, .lengthBeats = 2, .chord = QStringLiteral("C")},
          {.startBeat = 2, .lengthBeats = 2, .chord = QStringLiteral("G7")}}},
        {"offset of half a beat before the first note",
         harmony(QStringLiteral("F"), QStringLiteral("major"), QStringLiteral("<offset>1</offset>")) +
             note(QStringLiteral("F"), 4, 8),
         {{.startBeat = 0.5, .lengthBeats = 3.5, .chord = QStringLiteral("F")}}},
        {"two symbols at one position: the later stays",
         harmony(QStringLiteral("C")) + harmony(QStringLiteral("A"), QStringLiteral("minor")) +
             note(QStringLiteral("C"), 4, 8),
         {{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("Am")}}},
        {"a symbol after a full bar vanishes",
         harmony(QStringLiteral("C")) + note(QStringLiteral("C"), 4, 8) + harmony(QStringLiteral("G")),
         {{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("C")}}},
        {"a negative offset starts at the bar start; sorted by start",
         note(QStringLiteral("C"), 4, 4) + harmony(QStringLiteral("G")) +
             harmony(QStringLiteral("C"), QStringLiteral("major"), QStringLiteral("<offset>-9</offset>")) +
             note(QStringLiteral("C"), 4, 4),
         {{.startBeat = 0, .lengthBeats = 2, .chord = QStringLiteral("C")},
          {.startBeat = 2, .lengthBeats = 2, .chord = QStringLiteral("G")}}},
        {"no chord",
         QStringLiteral("<harmony><kind>none</kind></harmony>") + rest(8),
         {{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("N.C.")}}},
        {"a harmony without root gives no block",
         QStringLiteral("<harmony><kind>major</kind></harmony>") + rest(8),
         {}},
    };
    // Whole lists are compared, so an extra block or a wrong order fails as well.
    for (const auto& c : cases)
        EXPECT_EQ(barOf(c.content)->chordBars, c.blocks) << c.what;
}

// Both filters have to hold: voice 1 on the lower staff is skipped, just like voice 2 on the upper
// one. A note without a voice element counts as voice 1, which the check at the end of this test
// uses.
TEST(MusicXmlMeasure, OnlyVoiceOneOfTheMelodyStaffIsRead) {
    const QString v1 = QStringLiteral("<voice>1</voice><staff>1</staff>");
    const QString v2 = QStringLiteral("<voice>2</voice><staff>1</staff>");
    const QString lower = QStringLiteral("<voice>5</voice><staff>2</staff>");
    const QString lowerVoice1 = QStringLiteral("<voice>1</voice><staff>2</staff>");
    // The two melody notes end at beat 4 and the first backup returns to 0. The notes of voice 2
    // are skipped without moving the position, so the second backup would lead to -4 beats and has
    // to stop at 0. From there the forward of 2 divisions reaches beat 1, where the last E starts.
    const QString content =
        note(QStringLiteral("C"), 5, 4, v1) + note(QStringLiteral("D"), 5, 4, v1) +
        QStringLiteral("<backup><duration>8</duration></backup>") + note(QStringLiteral("E"), 3, 2, v2) +
        note(QStringLiteral("F"), 3, 2, v2) + harmony(QStringLiteral("G")) +
        note(QStringLiteral("G"), 3, 4, v2) + QStringLiteral("<backup><duration>8</duration></backup>") +
        note(QStringLiteral("A"), 2, 8, lower) + note(QStringLiteral("B"), 2, 8, lowerVoice1) +
        QStringLiteral("<forward><duration>2</duration></forward>") + note(QStringLiteral("E"), 5, 2, v1);
    const BarPtr bar = barOf(content);
    // The E at beat 1 comes last although the D before it starts at beat 2: the notes keep the
    // order of the document.
    expectNotes(bar, {{0, 2, 72}, {2, 2, 74}, {1, 1, 76}}, "voice 1, staff 1");
    ASSERT_EQ(bar->chordBars.size(), 1);
    EXPECT_DOUBLE_EQ(bar->chordBars[0].startBeat, 0.0) << "skipped notes do not move the position";

    // Without staff numbers nothing is skipped for staff.
    expectNotes(barOf(note(QStringLiteral("C"), 4, 4) +
                      note(QStringLiteral("D"), 4, 4, QStringLiteral("<voice>1</voice>"))),
                {{0, 2, 60}, {2, 2, 62}}, "no staves");
}

// Triplet notes get a ratio of 3 and an index from 0 to 2 within their group. Other ratios get
// neither field, but their notes are still read with their plain durations.
TEST(MusicXmlMeasure, Triplets) {
    const QString tm = QStringLiteral("<time-modification><actual-notes>3</actual-notes><normal-notes>2</"
                                      "normal-notes></time-modification>");
    // A null argument leaves the notations out, which is how the middle note of a triplet looks.
    // It still has to be counted by its time-modification alone.
    auto tripletNote = [&](const char* tuplet) {
        const QString notations =
            tuplet ? QStringLiteral("<notations><tuplet type=\"%1\"/></notations>").arg(QLatin1String(tuplet))
                   : QString();
        return QStringLiteral("<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration>") +
               tm + notations + QStringLiteral("</note>");
    };
    // 6 divisions per quarter: a triplet eighth is 2 divisions.
    QString triplet = tripletNote("start") + tripletNote(nullptr) + tripletNote("stop");
    // Adapts the durations to 6 divisions per quarter, where a third of a beat is 6 / 3 = 2
    // divisions.
    triplet.replace(QStringLiteral("<duration>1</duration>"), QStringLiteral("<duration>2</duration>"));
    // Two triplets follow each other directly to show that the index starts again at 0. The
    // quintuplet note comes right after a closed triplet, so a group left open by mistake would
    // show in its fields.
    const SongPtr song = MusicXmlImport::decode(scoreOf(
        measure(QStringLiteral("<attributes><divisions>6</divisions></attributes>") + triplet + triplet +
                QStringLiteral("<note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration>"
                               "<time-modification><actual-notes>5</actual-notes><normal-notes>4</"
                               "normal-notes></time-modification></note>"))));
    const QList<Note>& notes = song->bars[0]->notes;
    ASSERT_EQ(notes.size(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(notes[i].tupletRatio, 3);
        EXPECT_EQ(notes[i].tupletIndex, i % 3);
        // A third has no exact binary value, so lengths and starts are compared within a small
        // tolerance.
        EXPECT_NEAR(notes[i].lengthBeats, 1.0 / 3.0, 1e-12);
        EXPECT_NEAR(notes[i].startBeat, i / 3.0, 1e-12);
    }
    EXPECT_FALSE(notes[6].tupletRatio.has_value()) << "a quintuplet gets no tuplet fields";
    EXPECT_FALSE(notes[6].tupletIndex.has_value());
}

// A chord that merely spells out the symbol in force is accompaniment and is dropped, but its time
// still passes. A chord is reduced to its highest note if it does not match the symbol, has just
// two notes, is tied, or has no symbol before it.
TEST(MusicXmlMeasure, WrittenOutChordsAndTopNotes) {
    const QString tie = QStringLiteral("<tie type=\"start\"/>");
    // Highest means by pitch and not by place in the document: E4 and C4 give 64 although C comes
    // last. In the first row the dropped chord takes 4 divisions, so A starts at beat 2. In the
    // last row the symbol comes after the chord and cannot apply to it.
    const struct {
        const char* what;
        QString content;
        QList<Expected> notes;
        // Each row sets a value here, which the loop below depends on when it dereferences it.
        std::optional<BowToNext> firstBow;
    } cases[] = {
        {"C-E-G under C is dropped, the position moves on",
         harmony(QStringLiteral("C")) + chordNotes({"C", "E", "G"}, 4, 4) + note(QStringLiteral("A"), 4, 4),
         {{2, 2, 69}},
         BowToNext::none},
        {"C-E-G under F gives its top note",
         harmony(QStringLiteral("F")) + chordNotes({"C", "E", "G"}, 4, 8),
         {{0, 4, 67}},
         BowToNext::none},
        {"a two-note chord gives its top note",
         harmony(QStringLiteral("C")) + chordNotes({"E", "C"}, 4, 8),
         {{0, 4, 64}},
         BowToNext::none},
        {"a tied chord is kept, tied by its top note",
         harmony(QStringLiteral("C")) + chordNotes({"C", "E", "G"}, 4, 8, tie),
         {{0, 4, 67}},
         BowToNext::tie},
        {"a chord before the first symbol gives its top note",
         chordNotes({"C", "E", "G"}, 4, 4) + harmony(QStringLiteral("C")) + rest(4),
         {{0, 2, 67}, {2, 2, std::nullopt}},
         BowToNext::none},
    };
    for (const auto& c : cases) {
        const BarPtr bar = barOf(c.content);
        expectNotes(bar, c.notes, c.what);
        // Needed because a size mismatch ends expectNotes but not this loop, and notes[0] must not
        // be read from an empty list.
        if (!bar->notes.isEmpty()) {
            EXPECT_EQ(bar->notes[0].bowToNext, *c.firstBow) << c.what;
        }
    }
}

// Slash, cue, hidden and unpitched notes are left out but move the position, unlike notes of
// another voice. The name of the notehead is matched without regard to case or blanks around it.
TEST(MusicXmlMeasure, NotesThatAreNotTakenStillTakeTime) {
    const BarPtr bar = barOf(
        note(QStringLiteral("C"), 5, 2, QStringLiteral("<notehead> Slash </notehead>")) +
        note(QStringLiteral("D"), 5, 2, QStringLiteral("<cue/>")) +
        QStringLiteral("<note print-object=\"no\"><pitch><step>E</step><octave>5</octave></pitch>"
                       "<duration>2</duration></note>") +
        QStringLiteral(
            "<note><unpitched><display-step>E</display-step></unpitched><duration>1</duration></note>") +
        QStringLiteral("<note><grace/><pitch><step>G</step><octave>4</octave></pitch></note>") +
        note(QStringLiteral("F"), 5, 1, QStringLiteral("<tie type=\"stop\"/><tie type=\"start\"/>")));
    // The left-out notes take 2 + 2 + 2 + 1 = 7 divisions, so the next position is 3.5. The grace
    // note is taken with length 0 and does not move it, so F5 starts at the same beat.
    expectNotes(bar, {{3.5, 0, 67}, {3.5, 0.5, 77}}, "slash, cue, hidden and unpitched notes");
    // F5 both ends and starts a tie. Just the start matters for the link to the next note.
    EXPECT_EQ(bar->notes[1].bowToNext, BowToNext::tie);
}

// The pitch is (octave + 1) * 12 + step + alter, so F sharp in octave 4 is 60 + 5 + 1 = 66.
// Unusable parts fall back instead of failing: an unknown step reads as C, a missing octave as 4,
// and an alter of -1.0 as 0, as whole numbers are expected. Steps may be lower case.
TEST(MusicXmlMeasure, Pitches) {
    // The last three rows test the range. B with alter 2 in octave 9 is 120 + 11 + 2 = 133, which
    // lies above 127 and drops to 121. The huge octave ends as E in octave 9, 120 + 4 = 124, and
    // the octave -5 ends as D at the bottom, 0 + 2 = 2.
    const struct {
        QString pitch;
        int midi;
    } cases[] = {
        {QStringLiteral("<step>F</step><alter>1</alter><octave>4</octave>"), 66},
        {QStringLiteral("<step>x</step><octave>4</octave>"), 60},
        {QStringLiteral("<step>b</step><alter>-1</alter><octave>3</octave>"), 58},
        {QStringLiteral("<step>C</step><alter>-1.0</alter>"), 60},
        {QStringLiteral("<step>A</step><octave>0</octave>"), 21},
        {QStringLiteral("<step>B</step><alter>2</alter><octave>9</octave>"), 121}, // beyond MIDI: octave down
        {QStringLiteral("<step>E</step><octave>99999999999999999</octave>"), 124},
        {QStringLiteral("<step>D</step><octave>-5</octave>"), 2},
    };
    for (const auto& c : cases) {
        const BarPtr bar = barOf(QStringLiteral("<note><pitch>") + c.pitch +
                                 QStringLiteral("</pitch><duration>8</duration></note>"));
        // Even an unreadable pitch must still give a note, and the next line indexes it.
        ASSERT_EQ(bar->notes.size(), 1) << c.pitch.toStdString();
        EXPECT_EQ(bar->notes[0].pitchMidi, c.midi) << c.pitch.toStdString();
    }
}

// Left and right barlines are kept apart: the left one can start a repeat, and the right one sets
// endBarline.
TEST(MusicXmlMeasure, Barlines) {
    BarPtr bar = barOf(QStringLiteral("<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
                                      "direction=\"forward\"/></barline>") +
                       QStringLiteral("<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
                                      "direction=\"backward\"/></barline>"));
    EXPECT_TRUE(bar->leadingRepeat);
    // The repeat goes before the bar style. Light-heavy alone would give finalDouble, as the table
    // below shows.
    EXPECT_EQ(bar->endBarline, Barline::repeatEnd);

    // A barline without a location counts as the right one. A middle barline and the style of a
    // left one leave the end of the bar alone. The dashed row checks that a later barline does not
    // undo a repeat that has already been found.
    const struct {
        QString barlines;
        Barline expected;
    } cases[] = {
        {QStringLiteral("<barline><bar-style>light-light</bar-style></barline>"), Barline::doubleBarline},
        {QStringLiteral("<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" "
                        "type=\"stop\"/></barline>"),
         Barline::finalDouble},
        {QStringLiteral("<barline location=\"middle\"><bar-style>light-light</bar-style></barline>"
                        "<barline><bar-style>regular</bar-style></barline>"),
         Barline::normal},
        {QStringLiteral("<barline><repeat "
                        "direction=\"backward\"/></barline><barline><bar-style>dashed</bar-style></barline>"),
         Barline::repeatEnd},
        {QStringLiteral("<barline location=\"left\"><bar-style>light-heavy</bar-style></barline>"),
         Barline::normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(barOf(c.barlines)->endBarline, c.expected) << c.barlines.toStdString();
}

// A bar can carry one jump together with fine, segno and coda marks. For the jump the first one
// found stays, and within a direction the words go before its sound, so "D.S. al Coda" is not
// reduced to a plain D.S. by the dalsegno attribute.
TEST(MusicXmlMeasure, JumpsMarkersAndSectionLabels) {
    // The sound is placed inside the direction but behind the words, the arrangement in which the
    // two compete.
    auto words = [](const char* text, const QString& sound = {}) {
        return QStringLiteral("<direction><direction-type><words>%1</words></direction-type>%2</direction>")
            .arg(QLatin1String(text), sound);
    };
    // Blanks around the words are ignored but case counts, so "d.c." is plain text. A coda sign
    // with a tocoda sound gives both the mark and the jump. If one sound has dacapo and dalsegno,
    // dacapo is taken, and its fine attribute still sets the mark.
    const struct {
        const char* what;
        QString content;
        std::optional<JumpInstruction> jump;
        bool fine, segno, coda;
    } cases[] = {
        {"Fine", words(" Fine "), std::nullopt, true, false, false},
        {"words before the sound of their direction",
         words("D.S. al Coda", QStringLiteral("<sound dalsegno=\"A\"/>")), JumpInstruction::dsAlCoda, false,
         false, false},
        {"tocoda sound",
         QStringLiteral(
             "<direction><direction-type><coda/></direction-type><sound tocoda=\"c\"/></direction>"),
         JumpInstruction::toCoda, false, false, true},
        {"dacapo sound and fine sound",
         QStringLiteral("<direction><sound fine=\"yes\" dacapo=\"yes\" dalsegno=\"s\"/></direction>"),
         JumpInstruction::dc, true, false, false},
        {"lower case is no jump", words("d.c."), std::nullopt, false, false, false},
        {"the first jump wins", words("To Coda") + words("D.C. al Fine"), JumpInstruction::toCoda, false,
         false, false},
        {"table words", words("D.C. al Coda"), JumpInstruction::dcAlCoda, false, false, false},
        {"segno", QStringLiteral("<direction><direction-type><segno/></direction-type></direction>"),
         std::nullopt, false, true, false},
        {"only the first direction-type is read",
         QStringLiteral("<direction><direction-type><rehearsal>A</rehearsal></direction-type>"
                        "<direction-type><segno/></direction-type></direction>"),
         std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        const BarPtr bar = barOf(c.content);
        EXPECT_EQ(bar->jumpInstruction, c.jump) << c.what;
        EXPECT_EQ(bar->fineMarker, c.fine) << c.what;
        EXPECT_EQ(bar->segnoMarker, c.segno) << c.what;
        EXPECT_EQ(bar->codaMarker, c.coda) << c.what;
    }
    // For labels the last one counts, the opposite of the rule for jumps. The blank label between
    // A and B is passed over.
    const BarPtr labelled = barOf(
        QStringLiteral("<direction><direction-type><rehearsal>A</rehearsal></direction-type></direction>"
                       "<direction><direction-type><rehearsal> </rehearsal></direction-type></direction>"
                       "<direction><direction-type><rehearsal>B</rehearsal></direction-type></direction>"));
    EXPECT_EQ(labelled->sectionLabel, QStringLiteral("B"));
    EXPECT_EQ(labelled->sectionLabelSize, SectionLabelSize::medium);
    // A bar without a rehearsal mark has no label at all, which is not the same as an empty one.
    EXPECT_FALSE(barOf({})->sectionLabel.has_value());
}

// Lyrics are gathered from all notes in document order, including those that the melody skips:
// "far" hangs on a note of voice 2. Further verses are not kept apart, so "Oh" of verse 2 lands
// between the two syllables of "Hallo".
TEST(MusicXmlMeasure, LyricsOfAllNotesJoinWithBlanks) {
    auto lyric = [](const char* syllabic, const char* text, int number = 1) {
        return QStringLiteral("<lyric number=\"%1\"><syllabic>%2</syllabic><text>%3</text></lyric>")
            .arg(number)
            .arg(QLatin1String(syllabic), QLatin1String(text));
    };
    const BarPtr bar =
        barOf(note(QStringLiteral("C"), 4, 2, lyric("begin", "Hal") + lyric("single", "Oh", 2)) +
              note(QStringLiteral("D"), 4, 2, lyric("end", "lo")) +
              note(QStringLiteral("E"), 4, 4, QStringLiteral("<voice>2</voice>") + lyric("single", " far ")) +
              note(QStringLiteral("E"), 4, 4, QStringLiteral("<lyric><text></text></lyric>")));
    // The syllabic value does not join syllables, so "Hal" and "lo" stay separate words. The
    // blanks around "far" are removed, and the empty text at the end adds no trailing blank.
    EXPECT_EQ(bar->lyrics, QStringLiteral("Hal Oh lo far"));
    EXPECT_EQ(barOf(rest(8))->lyrics, QString());
}

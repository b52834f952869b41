// MusicXML export: document frame, measures, notes, chords, marks; every document checked
// against the official MusicXML 4.0 schema when it is available.
#include "export/musicxml_check.h"
#include "export/musicxml_export.h"
#include "io/musicxml_harmony.h"
#include "model/chord_syntax.h"
#include "model/song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// The nodes in measures are handles into doc, so they are valid as long as this object lives.
// exportSong hands it out by unique_ptr, which keeps doc in one place.
struct Exported {
    QString xml;
    pugi::xml_document doc;
    QList<pugi::xml_node> measures;
};

// Exports, parses and (when the schema is there) validates the song.
std::unique_ptr<Exported> exportSong(const SongPtr& song) {
    auto e = std::make_unique<Exported>();
    e->xml = MusicXmlExport::encode(*song);
    const QByteArray utf8 = e->xml.toUtf8();
    const pugi::xml_parse_result parsed =
        e->doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()));
    EXPECT_TRUE(parsed) << parsed.description();
    for (pugi::xml_node m = e->doc.child("score-partwise").child("part").child("measure"); m;
         m = m.next_sibling("measure")) {
        e->measures.append(m);
    }
    // Looked up once per test program, on the first call, and shared by later ones.
    static const SchemaSetup setup = schemaSetup();
    // Without the schema this step is left out silently and the calling test still runs its own
    // comparisons.
    if (setup.missing.isEmpty()) {
        const QString errors = schemaErrors(setup, e->xml);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString() << "\n" << e->xml.toStdString();
    }
    return e;
}

// The measures after the first's attributes and tempo: the content lines of measure `index`.
std::string measureLines(const Exported& e, int index) {
    // For measure 0 the lines begin with its attributes and tempo. An index past the end gives a
    // null node and so an empty string, which fails the comparison instead of crashing.
    return joined(describeMeasure(e.measures.value(index)));
}

} // namespace

// Title and composer lose the blanks and the tab around them, and the title is written twice, as
// work title and as part name.
TEST(MusicXmlExport, DocumentFrameWithTrimmedTitleAndComposer) {
    const auto e = exportSong(songOf({Bar::make()}, {.title = QStringLiteral("  Autumn <Leaves> & "),
                                                     .composer = QStringLiteral(" J. Doe\t"),
                                                     .tempoBpm = 96,
                                                     .timeSigNumerator = 3,
                                                     .keySigSharps = 2,
                                                     .clef = Clef::bass}));
    // Compared as raw text, not as parsed nodes, so indentation, escaping, element order and the
    // program version in software have to match. It must change together with whatever the
    // exporter writes before divisions.
    const QString head = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="4.0">
  <work>
    <work-title>Autumn &lt;Leaves&gt; &amp;</work-title>
  </work>
  <identification>
    <creator type="composer">J. Doe</creator>
    <encoding>
      <software>Corvantis Pro 2.0.3</software>
    </encoding>
  </identification>
  <part-list>
    <score-part id="P1">
      <part-name>Autumn &lt;Leaves&gt; &amp;</part-name>
    </score-part>
  </part-list>
  <part id="P1">
    <measure number="1">
      <attributes>
        <divisions>12</divisions>
)");
    EXPECT_TRUE(e->xml.startsWith(head)) << e->xml.toStdString();
    ASSERT_EQ(e->measures.size(), 1);
    // Three beats of 12 divisions make 36, one dotted half.
    EXPECT_EQ(measureLines(*e, 0), "attributes div=12 fifths=2 3/4 clef=F4\n"
                                   "direction above metronome quarter=96 sound tempo=96\n"
                                   "rest 36 half.");
    EXPECT_TRUE(e->xml.contains(QStringLiteral("<rest />"))) << "empty elements use the empty form";
}

// A title of blanks is trimmed to nothing. work and creator are then left out rather than written
// empty, while part-name gets a fallback text.
TEST(MusicXmlExport, EmptyTitleAndComposerGiveNoWorkNoCreatorAndDefaultPartName) {
    const auto e = exportSong(songOf({Bar::make()}, {.title = QStringLiteral("   "), .keySigFlats = 3}));
    const pugi::xml_node score = e->doc.child("score-partwise");
    EXPECT_FALSE(score.child("work"));
    EXPECT_FALSE(score.child("identification").child("creator"));
    EXPECT_EQ(text(score.child("part-list").child("score-part").child("part-name")),
              QStringLiteral("Lead Sheet"));
    EXPECT_EQ(attr(score.child("part"), "id"), QStringLiteral("P1"));
    // Flats count downwards in fifths, so three of them give -3.
    EXPECT_EQ(describeAttributes(e->measures.value(0).child("attributes")),
              QStringLiteral("attributes div=12 fifths=-3 4/4 clef=G2"));
}

// A score needs at least one measure, so a song with nothing to write still gets one. Its rest is
// marked as a whole-measure rest without a note type, unlike the rest of a written empty bar. Both
// signatures give 36: 3 quarters of 12, or 6 eighths of 6 divisions.
TEST(MusicXmlExport, SongWithoutWrittenBarsGetsOneWholeMeasureRest) {
    const BarPtr hidden = Bar::make({.chordBars = {chord(0, 4, "C")}, .hidden = true});
    const struct {
        const char* name;
        SongPtr song;
        const char* lines;
    } cases[] = {
        {"no bars", songOf({}, {.timeSigNumerator = 3}),
         "attributes div=12 fifths=0 3/4 clef=G2\ndirection above metronome quarter=120 sound tempo=120\n"
         "rest(measure) 36"},
        {"only hidden bars", songOf({hidden, hidden}, {.timeSigNumerator = 6, .timeSigDenominator = 8}),
         "attributes div=12 fifths=0 6/8 clef=G2\ndirection above metronome quarter=120 sound tempo=120\n"
         "rest(measure) 36"},
    };
    for (const auto& c : cases) {
        const auto e = exportSong(c.song);
        ASSERT_EQ(e->measures.size(), 1) << c.name;
        EXPECT_EQ(attr(e->measures.value(0), "number"), QStringLiteral("1")) << c.name;
        EXPECT_EQ(measureLines(*e, 0), c.lines) << c.name;
    }
}

// Four bars, of which the first and third are hidden, give two measures numbered 1 and 2. The 3/4
// of the first bar leaves no trace, because the next bar sets 4/4 before anything is written.
TEST(MusicXmlExport, HiddenBarsAreSkippedAndNotCounted) {
    const QList<BarPtr> bars = {
        Bar::make({.timeSigNumerator = 3,
                   .timeSigDenominator = 4,
                   .chordBars = {chord(0, 3, "C")},
                   .hidden = true}),
        Bar::make({.timeSigNumerator = 4, .timeSigDenominator = 4, .chordBars = {chord(0, 4, "G")}}),
        Bar::make({.chordBars = {chord(0, 4, "D")}, .hidden = true}),
        Bar::make({.chordBars = {chord(0, 4, "A")}}),
    };
    const auto e = exportSong(songOf(bars));
    ASSERT_EQ(e->measures.size(), 2);
    EXPECT_EQ(attr(e->measures.value(1), "number"), QStringLiteral("2"));
    // The first written bar carries the full attributes with the time signature in force there.
    EXPECT_EQ(measureLines(*e, 0), "attributes div=12 fifths=0 4/4 clef=G2\n"
                                   "direction above metronome quarter=120 sound tempo=120\n"
                                   "harmony G major\nslash(B4) 48 whole head=slash");
    EXPECT_EQ(measureLines(*e, 1), "harmony A major\nslash(B4) 48 whole head=slash");
}

// Seven bars with one hidden leave six measures, so after the hidden bar a measure's index is one
// less than its bar's: the last bar, at position 6, is measure 5. A bar without a signature of its
// own keeps the one in force.
TEST(MusicXmlExport, TimeSignatureWrittenWhereItChanges) {
    const auto sig = [](int num, int den, bool hidden = false) {
        return Bar::make({.timeSigNumerator = num, .timeSigDenominator = den, .hidden = hidden});
    };
    const QList<BarPtr> bars = {Bar::make(),     sig(3, 4),   Bar::make(), sig(3, 4),
                                sig(6, 8, true), Bar::make(), sig(4, 4)};
    const auto e = exportSong(songOf(bars));
    ASSERT_EQ(e->measures.size(), 6);
    const QStringList firstLines = describeMeasure(e->measures.value(0));
    EXPECT_EQ(firstLines.value(0), QStringLiteral("attributes div=12 fifths=0 4/4 clef=G2"));
    EXPECT_EQ(measureLines(*e, 1), "attributes 3/4\nrest 36 half.");
    EXPECT_EQ(measureLines(*e, 2), "rest 36 half.");
    EXPECT_EQ(measureLines(*e, 3), "rest 36 half.") << "a repeated signature is not written again";
    // The bar after a hidden 6/8 bar is in 6/8: its measure says so, or its content would not fit.
    EXPECT_EQ(measureLines(*e, 4), "attributes 6/8\nrest 36 half.");
    EXPECT_EQ(measureLines(*e, 5), "attributes 4/4\nrest 48 whole");
}

// Puts one C at the start of a bar, with lengths that a single note value can or cannot hold.
// Beats times divisions give the duration, which is split largest value first: 1.25 beats are 15
// divisions, written as 12 tied to 3, and the remaining 33 become rests of 24 and 9. Rests are
// split too but carry no ties.
TEST(MusicXmlExport, NoteLengthsSplitIntoTiedStandardValues) {
    const struct {
        double length;
        int barBeats;
        // Durations depend on the divisions of the case. For 0.375 there are 24 to a quarter: the
        // note is 9, and the other 87 of 96 split into 72, 12 and 3. For 0.2 there are 60: the
        // note is 12, a quintuplet rest of 48 completes the beat, and 180 fills the other three.
        const char* lines;
    } cases[] = {
        {4.0, 4, "C4 48 whole"},
        {3.0, 4, "C4 36 half.\nrest 12 quarter"},
        {2.0, 4, "C4 24 half\nrest 24 half"},
        {1.5, 4, "C4 18 quarter.\nrest 24 half\nrest 6 eighth"},
        {1.25, 4, "C4 12 quarter tie-start\nC4 3 16th tie-stop\nrest 24 half\nrest 9 eighth."},
        {3.5, 4, "C4 36 half. tie-start\nC4 6 eighth tie-stop\nrest 6 eighth"},
        {7.0, 8, "C4 48 whole tie-start\nC4 36 half. tie-stop\nrest 12 quarter"},
        // Lengths 12 divisions cannot hold raise the divisions to the least multiple of 12 that
        // holds every length of the song: a dotted sixteenth and a 32nd need 24, a 64th 48.
        {0.375, 4, "C4 9 16th.\nrest 72 half.\nrest 12 eighth\nrest 3 32nd"},
        {0.125, 4, "C4 3 32nd\nrest 72 half.\nrest 18 eighth.\nrest 3 32nd"},
        {0.0625, 4, "C4 3 64th\nrest 144 half.\nrest 36 eighth.\nrest 9 32nd."},
        // Fifths of a beat need 60 and are written 5 in the time of 4; a rest is cut at the beat
        // so that only the piece inside the quintuplet is.
        {0.2, 4, "C4 12 16th 5:4\nrest 48 quarter 5:4\nrest 180 half."},
        {0.1, 4, "C4 6 32nd 5:4\nrest 48 quarter 5:4\nrest 6 32nd 5:4\nrest 180 half."},
        {4.2, 5, "C4 240 whole tie-start\nC4 12 16th tie-stop 5:4\nrest 48 quarter 5:4"},
        // Thirds of a beat that are no triplet of the song's own are written 6 in the time of 4.
        {1.0 / 3, 4, "C4 4 eighth 6:4\nrest 8 quarter 6:4\nrest 36 half."},
        // A note without length (a grace note read from a file) takes no time and is not written.
        {0.0, 4, "rest 48 whole"},
    };
    // Each length gets a song of its own, because the divisions depend on the lengths a song
    // holds.
    for (const auto& c : cases) {
        const auto e = exportSong(songOf({Bar::make(
            {.timeSigNumerator = c.barBeats, .timeSigDenominator = 4, .notes = {note(0, c.length, 60)}})}));
        EXPECT_EQ(joined(describeNotes(e->measures.value(0))), c.lines) << "length " << c.length;
    }
}

// The notes are given out of order and come out by start beat. G4 would last to beat 5 and is cut
// to one beat; the note at beat 4 lies past the bar and is dropped. The given rest and the gap
// after it stay two rests of 6 rather than one of 12.
TEST(MusicXmlExport, NotesAreCutAtTheBarEndAndGapsFilledWithRests) {
    const auto e = exportSong(
        songOf({Bar::make({.notes = {note(3, 2, 67), note(1, 0.5, 64), note(4, 1, 72),
                                     Note{.startBeat = 0, .lengthBeats = 0.5, .isRest = true}}})}));
    EXPECT_EQ(joined(describeNotes(e->measures.value(0))),
              "rest 6 eighth\nrest 6 eighth\nE4 6 eighth\nrest 18 quarter.\nG4 12 quarter");
}

// D4 runs from beat 1 to 3 but C4 holds until 2, so D4 keeps its end and loses its first beat: 12
// of its 24 divisions are left, and a rest fills the last beat.
TEST(MusicXmlExport, AnOverlappingNoteStartsWhereTheOneBeforeEnds) {
    const auto e = exportSong(songOf({Bar::make({.notes = {note(0, 2, 60), note(1, 2, 62)}})}));
    EXPECT_EQ(joined(describeNotes(e->measures.value(0))), "C4 24 half\nD4 12 quarter\nrest 12 quarter");
}

// A tie is followed through the written measures: D4 goes on past the hidden bar with E4 to the
// next measure. A slur gives no tie elements.
TEST(MusicXmlExport, TiesRunAcrossMeasuresInWrittenOrder) {
    const QList<BarPtr> bars = {
        Bar::make({.notes = {note(0, 0.5, 60, BowToNext::slur), note(0.5, 3.5, 62, BowToNext::tie)}}),
        Bar::make({.notes = {note(0, 4, 64)}, .hidden = true}),
        Bar::make(
            {.notes = {note(0, 1, 62, BowToNext::tie), Note{.startBeat = 1, .lengthBeats = 1, .isRest = true},
                       note(2, 2, 65, BowToNext::tie)}}),
        Bar::make(),
        Bar::make({.notes = {note(0, 4, 65)}}),
    };
    const auto e = exportSong(songOf(bars));
    ASSERT_EQ(e->measures.size(), 4);
    // 3.5 beats are 42 divisions, 36 and 6. The second piece ends the tie inside the note and
    // starts the one to the next measure, with stop before start.
    EXPECT_EQ(joined(describeNotes(e->measures.value(0))),
              "C4 6 eighth\nD4 36 half. tie-start\nD4 6 eighth tie-stop tie-start");
    // D4 writes its tie-start although a rest follows: the start comes from the note's own mark,
    // while a stop needs a tied note directly before it.
    EXPECT_EQ(joined(describeNotes(e->measures.value(1))),
              "D4 12 quarter tie-stop tie-start\nrest 12 quarter\nF4 24 half tie-start");
    EXPECT_EQ(joined(describeNotes(e->measures.value(2))), "rest 48 whole");
    EXPECT_EQ(joined(describeNotes(e->measures.value(3))), "F4 48 whole") << "a rest ends the tie chain";
}

// The rests cover the whole bar, num * 48 / den divisions. For 6/8 that is 36, one dotted half;
// for 5/4 it is 60, which no single value holds, so it splits into 48 and 12.
TEST(MusicXmlExport, EmptyBarsGetAFullRest) {
    const struct {
        int num, den;
        const char* lines;
    } cases[] = {{4, 4, "rest 48 whole"},
                 {3, 4, "rest 36 half."},
                 {6, 8, "rest 36 half."},
                 {2, 2, "rest 48 whole"},
                 {5, 4, "rest 48 whole\nrest 12 quarter"}};
    for (const auto& c : cases) {
        const auto e = exportSong(songOf({Bar::make({.chordBars = {chord(0, 2, "")}})},
                                         {.timeSigNumerator = c.num, .timeSigDenominator = c.den}));
        EXPECT_EQ(joined(describeNotes(e->measures.value(0))), c.lines) << c.num << "/" << c.den;
    }
}

// Harmonies are written before the notes of the measure and placed by their offset, so a chord on
// beat 2 reads @24 while its slash note follows later. Blocks become slash notes cut at the bar
// end, and time without a block becomes rests.
TEST(MusicXmlExport, ChordBlocksBecomeHarmoniesAndSlashNotes) {
    const struct {
        const char* name;
        QList<ChordBar> chords;
        // N.C. is a harmony with root C and kind none, and its time is a rest. The rhythm slash
        // after it writes no harmony and is a rest too, with no chord sounding before it.
        const char* lines;
    } cases[] = {
        {"two halves",
         {chord(0, 2, "C"), chord(2, 2, "G7")},
         "harmony C major\nharmony G dominant @24\nslash(B4) 24 half head=slash\nslash(B4) 24 half "
         "head=slash"},
        {"no chord and rhythm slash",
         {chord(0, 2, "N.C."), chord(2, 1, "/")},
         "harmony C none\nrest 24 half\nrest 12 quarter\nrest 12 quarter"},
        {"late start and gap",
         {chord(1, 1, "Bb7/D"), chord(3, 1, "Ebmaj7")},
         "harmony Bb dominant @12\nharmony Eb major-seventh @36\nrest 12 quarter\nslash(B4) 12 quarter "
         "head=slash\n"
         "rest 12 quarter\nslash(B4) 12 quarter head=slash"},
        {"block longer than the bar",
         {chord(2, 4, "Am")},
         "harmony A minor @24\nrest 24 half\nslash(B4) 24 half head=slash"},
        {"product token writes no harmony", {chord(0, 4, "Corvantis")}, "slash(B4) 48 whole head=slash"},
    };
    for (const auto& c : cases) {
        const auto e = exportSong(songOf({Bar::make({.chordBars = c.chords})}));
        QStringList lines = describeMeasure(e->measures.value(0));
        lines.erase(lines.begin(), lines.begin() + 2); // attributes and tempo
        EXPECT_EQ(joined(lines), c.lines) << c.name;
    }
}

// Chord blocks give slash notes in a bar without notes of its own. Here F4 takes that place, the
// harmony of F stays, and the slash at beat 2 adds no harmony.
TEST(MusicXmlExport, NotesWinOverChordBlocksButHarmoniesStay) {
    const auto e = exportSong(
        songOf({Bar::make({.chordBars = {chord(0, 2, "F"), chord(2, 2, "/")}, .notes = {note(0, 4, 65)}})}));
    QStringList lines = describeMeasure(e->measures.value(0));
    EXPECT_EQ(joined(lines.mid(2)), "harmony F major\nF4 48 whole");
}

// Three groups: eighths over one beat, quarters over two beats with a rest in the middle, and one
// cut off after its first member. The bracket starts at index 0 and stops at index 2, so the third
// group has a start and no stop.
TEST(MusicXmlExport, TripletsCarryTimeModificationAndBrackets) {
    const auto triplet = [](double start, double length, int midi, int index) {
        return Note{.startBeat = start,
                    .lengthBeats = length,
                    .pitchMidi = midi,
                    .tupletRatio = 3,
                    .tupletIndex = index};
    };
    const Bar bar{.notes = {triplet(0, 1.0 / 3, 60, 0), triplet(1.0 / 3, 1.0 / 3, 62, 1),
                            triplet(2.0 / 3, 1.0 / 3, 64, 2), triplet(1, 2.0 / 3, 65, 0),
                            Note{.startBeat = 5.0 / 3,
                                 .lengthBeats = 2.0 / 3,
                                 .isRest = true,
                                 .tupletRatio = 3,
                                 .tupletIndex = 1},
                            triplet(7.0 / 3, 2.0 / 3, 67, 2), triplet(3, 1.0 / 6, 69, 0)}};
    const auto e = exportSong(songOf({Bar::make(bar)}));
    // Triplet lengths of 4, 8 and 2 are whole numbers at 12 divisions. After A4, 10 divisions of
    // the last beat are left that belong to no triplet of the song, so they become rests of 8 and
    // 2 written 6:4.
    EXPECT_EQ(joined(describeNotes(e->measures.value(0))),
              "C4 4 eighth 3:2 tuplet-start\nD4 4 eighth 3:2\nE4 4 eighth 3:2 tuplet-stop\n"
              "F4 8 quarter 3:2 tuplet-start\nrest 8 quarter 3:2\nG4 8 quarter 3:2 tuplet-stop\n"
              "A4 2 16th 3:2 tuplet-start\nrest 8 quarter 6:4\nrest 2 16th 6:4");
}

// Without a forced accidental the key picks the spelling: 61 is Db with flats and C# with sharps
// or an empty key signature. Altered notes show their accidental even when the key already has it,
// such as F# in one sharp.
TEST(MusicXmlExport, PitchSpellingUnderKeysAndForcedAccidentals) {
    const struct {
        int midi;
        // -1, 0 and 1 ask for a flat, a natural and a sharp. Taking the accidental off the pitch
        // must lead to a natural: 59 with -1 leads to 60 and gives Cb4, 60 with 1 leads to 59 and
        // gives B#3. The octave belongs to the written step, not to the sounding pitch. Where no
        // natural is hit, as for 62 with 1, the key's spelling is used.
        std::optional<int> forcedAcc;
        int sharps, flats;
        // MIDI 60 is C4. Pitch 5 would lie in octave -1, which MusicXML cannot write, so it comes
        // out as F0.
        const char* line;
    } cases[] = {
        {61, std::nullopt, 0, 1, "Db4 48 whole acc=flat"},
        {61, std::nullopt, 2, 0, "C#4 48 whole acc=sharp"},
        {61, std::nullopt, 0, 0, "C#4 48 whole acc=sharp"},
        {70, std::nullopt, 0, 2, "Bb4 48 whole acc=flat"},
        {66, std::nullopt, 1, 0, "F#4 48 whole acc=sharp"},
        {60, std::nullopt, 0, 0, "C4 48 whole"},
        {59, -1, 0, 0, "Cb4 48 whole acc=flat"},
        {60, 0, 0, 0, "C4 48 whole acc=natural"},
        {60, 1, 0, 0, "B#3 48 whole acc=sharp"},
        {65, 0, 0, 1, "F4 48 whole acc=natural"},
        {64, -1, 0, 0, "Fb4 48 whole acc=flat"},
        {66, 1, 0, 3, "F#4 48 whole acc=sharp"},
        // A forced accidental that no longer leads to a natural (the pitch moved) cannot be shown.
        {62, 1, 0, 0, "D4 48 whole"},
        {63, 0, 0, 3, "Eb4 48 whole acc=flat"},
        // Octaves MusicXML can write: 0 to 9.
        {21, std::nullopt, 0, 0, "A0 48 whole"},
        {127, std::nullopt, 0, 0, "G9 48 whole"},
        {48, std::nullopt, 0, 0, "C3 48 whole"},
        {5, std::nullopt, 0, 0, "F0 48 whole"},
    };
    for (const auto& c : cases) {
        Note n = note(0, 4, c.midi);
        n.forcedAcc = c.forcedAcc;
        const auto e = exportSong(
            songOf({Bar::make({.notes = {n}})}, {.keySigSharps = c.sharps, .keySigFlats = c.flats}));
        // 99 in the failure message stands for no forced accidental.
        EXPECT_EQ(joined(describeNotes(e->measures.value(0))), c.line)
            << c.midi << " forced " << c.forcedAcc.value_or(99) << " sharps " << c.sharps << " flats "
            << c.flats;
    }
}

// A leading rest is passed over, a bar of rests and an empty bar lose their lyrics, and slash
// notes count as sounding notes. The text is trimmed.
TEST(MusicXmlExport, LyricsGoToTheFirstSoundingNote) {
    const QList<BarPtr> bars = {
        Bar::make({.notes = {Note{.startBeat = 0, .lengthBeats = 1, .isRest = true}, note(1, 1.25, 62)},
                   .lyrics = QStringLiteral("  hey  ")}),
        Bar::make({.notes = {Note{.startBeat = 0, .lengthBeats = 4, .isRest = true}},
                   .lyrics = QStringLiteral("lost")}),
        Bar::make({.chordBars = {chord(0, 2, "N.C."), chord(2, 2, "C")}, .lyrics = QStringLiteral("la")}),
        Bar::make({.lyrics = QStringLiteral("nothing")}),
    };
    const auto e = exportSong(songOf(bars));
    // The note's 15 divisions split into 12 and 3, and the lyric goes to the first piece alone.
    EXPECT_EQ(joined(describeNotes(e->measures.value(0))),
              "rest 12 quarter\nD4 12 quarter tie-start lyric=hey\nD4 3 16th tie-stop\nrest 18 "
              "quarter.\nrest 3 16th");
    EXPECT_EQ(joined(describeNotes(e->measures.value(1))), "rest 48 whole")
        << "a bar of rests drops its lyrics";
    EXPECT_EQ(joined(describeNotes(e->measures.value(2))),
              "rest 24 half\nslash(B4) 24 half head=slash lyric=la");
    EXPECT_EQ(joined(describeNotes(e->measures.value(3))), "rest 48 whole");
}

// A forward repeat at the end of a bar is written as the left barline of the next measure:
// repeatStart in bar 0 shows up in measure 1, and repeatBoth in bar 5 gives a backward repeat
// there and a forward one in measure 6. leadingRepeat puts the sign at the left of its own
// measure, as in bar 4.
TEST(MusicXmlExport, StructureMarksAndBarlinesInOrder) {
    const ChordBar c = chord(0, 4, "C");
    const QList<BarPtr> bars = {
        Bar::make(
            {.chordBars = {c}, .endBarline = Barline::repeatStart, .sectionLabel = QStringLiteral("Intro")}),
        Bar::make(
            {.chordBars = {c}, .segnoMarker = true, .codaMarker = true, .sectionLabel = QStringLiteral("A")}),
        Bar::make({.chordBars = {c}, .endBarline = Barline::repeatEnd}),
        Bar::make({.chordBars = {c},
                   .endBarline = Barline::finalDouble,
                   .fineMarker = true,
                   .jumpInstruction = JumpInstruction::dsAlCoda}),
        Bar::make({.chordBars = {c},
                   .endBarline = Barline::doubleBarline,
                   .leadingRepeat = true,
                   .sectionLabel = QString()}),
        Bar::make({.chordBars = {c}, .endBarline = Barline::repeatBoth}),
        Bar::make({.chordBars = {c}, .endBarline = Barline::finalThin}),
    };
    // Bar numbers in endings count from 0. The first ending lists its passes and is written as
    // 1,2; the second lists none and takes its position, 2.
    const QList<VoltaPairPtr> voltas = {
        VoltaPair::make({VoltaEnding::make({.firstBar = 2, .lastBar = 2, .passes = {1, 2}}),
                         VoltaEnding::make({.firstBar = 3, .lastBar = 3})})};
    SongFields fields;
    fields.voltaPairs = voltas;
    const auto e = exportSong(songOf(bars, fields));
    ASSERT_EQ(e->measures.size(), 7);
    const std::string content = "harmony C major\nslash(B4) 48 whole head=slash";
    EXPECT_EQ(joined(describeMeasure(e->measures.value(0)).mid(2)),
              "direction above rehearsal=Intro\n" + content);
    EXPECT_EQ(measureLines(*e, 1),
              "barline left heavy-light repeat forward\ndirection above rehearsal=A\n"
              "direction above segno sound segno=1\ndirection above coda sound coda=1\n" +
                  content);
    // One barline element holds style, ending and repeat together. An ending closes with stop, and
    // the last of the group with discontinue, as in the next measure.
    EXPECT_EQ(measureLines(*e, 2), "barline left ending 1,2 start\n" + content +
                                       "\nbarline right light-heavy ending 1,2 stop repeat backward");
    // Fine and the jump stand after the notes, just before the right barline, because they take
    // effect at the end of the bar.
    EXPECT_EQ(measureLines(*e, 3), "barline left ending 2 start\n" + content +
                                       "\ndirection below words=Fine sound fine=yes\n"
                                       "direction below words=D.S. al Coda sound dalsegno=1\n"
                                       "barline right light-heavy ending 2 discontinue");
    EXPECT_EQ(measureLines(*e, 4),
              "barline left heavy-light repeat forward\n" + content + "\nbarline right light-light");
    EXPECT_EQ(measureLines(*e, 5), content + "\nbarline right light-heavy repeat backward");
    EXPECT_EQ(measureLines(*e, 6),
              "barline left heavy-light repeat forward\n" + content + "\nbarline right regular");
}

// The words are for the reader, the sound attribute for playback. dalsegno and tocoda carry 1, the
// same value that the segno and coda marks get in the test above.
TEST(MusicXmlExport, JumpWordsAndSounds) {
    const struct {
        JumpInstruction jump;
        const char* line;
    } cases[] = {
        {JumpInstruction::dc, "direction below words=D.C. sound dacapo=yes"},
        {JumpInstruction::dcAlFine, "direction below words=D.C. al Fine sound dacapo=yes"},
        {JumpInstruction::dcAlCoda, "direction below words=D.C. al Coda sound dacapo=yes"},
        {JumpInstruction::ds, "direction below words=D.S. sound dalsegno=1"},
        {JumpInstruction::dsAlFine, "direction below words=D.S. al Fine sound dalsegno=1"},
        {JumpInstruction::dsAlCoda, "direction below words=D.S. al Coda sound dalsegno=1"},
        {JumpInstruction::toCoda, "direction below words=To Coda sound tocoda=1"},
    };
    for (const auto& c : cases) {
        const auto e = exportSong(songOf({Bar::make({.jumpInstruction = c.jump})}));
        // With no end barline set, the jump is the last line of the measure.
        EXPECT_EQ(describeMeasure(e->measures.value(0)).last(), QString::fromUtf8(c.line));
    }
}

// Numbers come from the valid passes, otherwise from the place in the group. The first ending has
// no passes and gets 1; the second has 0 and 3 and keeps 3; the third gets 3 from its place, so a
// number can occur twice.
TEST(MusicXmlExport, EndingNumbersFromPassesOrPosition) {
    const QList<BarPtr> bars(6, Bar::make());
    SongFields fields;
    fields.voltaPairs = {
        VoltaPair::make({VoltaEnding::make({.firstBar = 1, .lastBar = 1}),
                         VoltaEnding::make({.firstBar = 2, .lastBar = 2, .passes = {0, 3}}),
                         VoltaEnding::make({.firstBar = 3, .lastBar = 4, .firstBar2 = 5, .lastBar2 = 5})})};
    const auto e = exportSong(songOf(bars, fields));
    EXPECT_EQ(measureLines(*e, 1), "barline left ending 1 start\nrest 48 whole\nbarline right ending 1 stop");
    EXPECT_EQ(measureLines(*e, 2), "barline left ending 3 start\nrest 48 whole\nbarline right ending 3 stop")
        << "a pass below 1 is no ending number";
    // An ending over several bars writes its start in the first and its close in the last, here
    // measures 3 and 4.
    EXPECT_EQ(measureLines(*e, 3), "barline left ending 3 start\nrest 48 whole");
    EXPECT_EQ(measureLines(*e, 4), "rest 48 whole\nbarline right ending 3 discontinue");
    EXPECT_EQ(measureLines(*e, 5), "rest 48 whole") << "the second segment is not written";
}

// A multi-bar rest is announced in the attributes of its first measure, and its bars are still
// exported one by one. A repeat bar takes the chords of the bar before it but keeps its own lyrics
// and notes.
TEST(MusicXmlExport, MultiBarRestsAndOneBarRepeats) {
    const QList<BarPtr> bars = {
        Bar::make({.multiRestCount = 3}),
        Bar::make(),
        Bar::make(),
        Bar::make({.chordBars = {chord(0, 2, "Dm7"), chord(2, 2, "G7")}}),
        Bar::make({.repeatPrevBar = true, .lyrics = QStringLiteral("again")}),
        Bar::make({.repeatPrevBar = true, .multiRestCount = 2, .notes = {note(0, 4, 67)}}),
        Bar::make(),
    };
    const auto e = exportSong(songOf(bars));
    ASSERT_EQ(e->measures.size(), 7) << "bars inside a rest are still written";
    EXPECT_EQ(describeMeasure(e->measures.value(0)).first(),
              QStringLiteral("attributes div=12 fifths=0 4/4 clef=G2 multirest=3"));
    EXPECT_EQ(measureLines(*e, 1), "rest 48 whole");
    EXPECT_EQ(measureLines(*e, 4), "harmony D minor-seventh\nharmony G dominant @24\n"
                                   "slash(B4) 24 half head=slash lyric=again\nslash(B4) 24 half head=slash");
    // This bar repeats a bar that is itself a repeat, so its chords reach back two bars. Its own
    // G4 replaces the slash notes, and its rest count is written as well.
    EXPECT_EQ(measureLines(*e, 5), "attributes multirest=2\nharmony D minor-seventh\nharmony G dominant @24\n"
                                   "G4 48 whole");
}

// Both the metronome mark and the sound have to fall back to 120, for zero as well as for a
// negative tempo.
TEST(MusicXmlExport, NonPositiveTempoIsWrittenAsTheDefault) {
    for (const int tempo : {0, -40}) {
        const auto e = exportSong(songOf({Bar::make()}, {.tempoBpm = tempo}));
        EXPECT_EQ(describeMeasure(e->measures.value(0)).value(1),
                  QStringLiteral("direction above metronome quarter=120 sound tempo=120"));
    }
}

// Characters that XML 1.0 forbids are dropped, while markup characters are escaped and come back
// unchanged after parsing. U+1D11E must survive: Qt holds it as two surrogates, so a filter that
// judged them singly could lose it.
TEST(MusicXmlExport, ControlCharactersAndMarkupInTextsStayWellFormed) {
    // U+FFFE and U+FFFF are no XML characters, like the control characters: a song file may hold them.
    const QString nonChars = QString(QChar(0xFFFE)) + QChar(0xFFFF);
    const auto e = exportSong(songOf(
        {Bar::make({.chordBars = {ChordBar{
                        .startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("C7") + QChar(0xFFFF)}},
                    .notes = {note(0, 4, 60)},
                    .lyrics = QStringLiteral("a]]>\"b'\x01") + nonChars,
                    .sectionLabel = QStringLiteral("<A&") + nonChars + QStringLiteral("B>")})},
        {.title = QStringLiteral("T\x02itle \U0001D11E") + QChar(0xFFFF),
         .composer = nonChars + QStringLiteral("Me")}));
    EXPECT_EQ(text(e->doc.child("score-partwise").child("work").child("work-title")),
              QStringLiteral("Title \U0001D11E"));
    EXPECT_EQ(text(e->doc.child("score-partwise").child("identification").child("creator")),
              QStringLiteral("Me"));
    EXPECT_EQ(text(e->measures.value(0).select_node("note/lyric/text").node()), QStringLiteral("a]]>\"b'"));
    EXPECT_EQ(text(e->measures.value(0).select_node("direction/direction-type/rehearsal").node()),
              QStringLiteral("<A&B>"));
    // The chord is still understood as C7 in spite of the character behind it.
    EXPECT_EQ(attr(e->measures.value(0).select_node("harmony/kind").node(), "text"), QStringLiteral("7"));
    // Searches the raw document, because the title is also written as part name, which the checks
    // above do not read.
    EXPECT_FALSE(e->xml.contains(QChar(0xFFFE)) || e->xml.contains(QChar(0xFFFF))) << e->xml.toStdString();
}

namespace {

// A song that uses every mark the export writes: key and time changes, clef, multi-bar rest,
// one-bar repeat, chords of many kinds, no-chord and slash blocks, tied and dotted notes,
// triplets, forced accidentals, lyrics, repeats, endings, jumps, markers and section labels.
SongPtr everyFeatureSong() {
    // index is the place in the group, 0 to 2; the calls for one group must follow each other a
    // third of a beat apart.
    const auto triplet = [](double start, int midi, int index) {
        return Note{.startBeat = start,
                    .lengthBeats = 1.0 / 3,
                    .pitchMidi = midi,
                    .tupletRatio = 3,
                    .tupletIndex = index};
    };
    // Positions matter: the endings below name bars 3 and 4, counted from 0, the multi-bar rest at
    // 5 covers the empty bar 6, and the repeat at 2 takes its chords from bar 1. Inserting a bar
    // means adjusting these.
    QList<BarPtr> bars = {
        Bar::make({.chordBars = {chord(0, 2, "Cmaj7"), chord(2, 2, "A7b9")},
                   .notes = {note(0, 1.5, 64), note(1.5, 0.5, 65), note(2, 2, 67, BowToNext::tie)},
                   .lyrics = QStringLiteral("Once"),
                   .endBarline = Barline::repeatStart,
                   .segnoMarker = true,
                   .sectionLabel = QStringLiteral("A")}),
        Bar::make({.chordBars = {chord(0, 4, "Dm7/G")},
                   .notes = {note(0, 1, 67, BowToNext::slur), triplet(1, 69, 0), triplet(4.0 / 3, 71, 1),
                             triplet(5.0 / 3, 72, 2), Note{.startBeat = 2, .lengthBeats = 1, .isRest = true},
                             Note{.startBeat = 3, .lengthBeats = 1, .pitchMidi = 61, .forcedAcc = 1}},
                   .codaMarker = true}),
        Bar::make({.repeatPrevBar = true, .lyrics = QStringLiteral("more")}),
        Bar::make({.timeSigNumerator = 3,
                   .timeSigDenominator = 4,
                   .chordBars = {chord(0, 1, "N.C."), chord(1, 1, "/"), chord(2, 1, "F#m7b5")},
                   .endBarline = Barline::repeatEnd}),
        Bar::make({.chordBars = {chord(0, 3, "Bbsus4")},
                   .endBarline = Barline::repeatEnd,
                   .jumpInstruction = JumpInstruction::dsAlCoda}),
        Bar::make({.multiRestCount = 2, .timeSigNumerator = 4, .timeSigDenominator = 4}),
        Bar::make(),
        Bar::make({.chordBars = {chord(0, 4, "Hidden")}, .hidden = true}),
        Bar::make(
            {.chordBars = {chord(0, 1, "Ebm6"), chord(1, 1, "C6/9"), chord(2, 1, "Gaug7"), chord(3, 1, "C5")},
             .notes = {note(0, 3.5, 59, BowToNext::tie)},
             .endBarline = Barline::doubleBarline,
             .leadingRepeat = true,
             .fineMarker = true,
             .sectionLabel = QStringLiteral("Coda & Outro")}),
        Bar::make({.chordBars = {chord(0, 4, "Cmmaj7"), chord(2, 2, "Corvantis")},
                   .notes = {note(0, 0.5, 59), note(0.5, 0.75, 60, BowToNext::none),
                             Note{.startBeat = 1.25, .lengthBeats = 2.75, .pitchMidi = 62, .forcedAcc = 0}},
                   .endBarline = Barline::repeatBoth,
                   .jumpInstruction = JumpInstruction::toCoda}),
        Bar::make({.chordBars = {chord(0, 4, "Dbmaj9#11/Ab")},
                   .endBarline = Barline::finalDouble,
                   .jumpInstruction = JumpInstruction::dcAlFine}),
    };
    SongFields fields{.title = QStringLiteral("Everything"),
                      .composer = QStringLiteral("Nobody"),
                      .tempoBpm = 132,
                      .keySigFlats = 2,
                      .keyName = QStringLiteral("B-Dur"),
                      .clef = Clef::bass};
    fields.voltaPairs = {VoltaPair::make(3, 3, 4, 4)};
    return songOf(bars, fields);
}

} // namespace

// Validates the document as one piece, where marks from different features meet. It calls encode
// directly, as exportSong would pass silently over a missing schema.
TEST(MusicXmlExport, EveryFeatureValidatesAgainstTheSchema) {
    const SchemaSetup setup = schemaSetup();
    // Leaves the test here as skipped if something is missing, so schemaErrors below gets usable
    // paths.
    CV_REQUIRE_SCHEMA(setup);
    const QString xml = MusicXmlExport::encode(*everyFeatureSong());
    // Guards the song rather than the exporter: if an edit removed a feature, validation would
    // still pass but prove nothing about it. The marks are raw text, so attribute order and the
    // blank before the slash must match.
    for (const char* mark :
         {"<harmony>", "<tied type=\"start\"", "<time-modification>", "<lyric number=\"1\">",
          "<ending number=\"1\" type=\"start\"", "<repeat direction=\"backward\"", "<segno />", "<coda />",
          "<rehearsal>", "<multiple-rest>2</multiple-rest>", "<accidental>natural</accidental>",
          "<notehead>slash</notehead>", "dalsegno=\"1\"", "tocoda=\"1\"", "dacapo=\"yes\"", "fine=\"yes\"",
          "<sign>F</sign>"}) {
        EXPECT_TRUE(xml.contains(QLatin1String(mark))) << "the song should exercise " << mark;
    }
    EXPECT_EQ(schemaErrors(setup, xml), QString());

    // A document that breaks the schema is reported, so a pass above means something.
    QString broken = xml;
    // The unknown element breaks the schema while the text stays well-formed.
    broken.replace(QStringLiteral("<voice>1</voice>"), QStringLiteral("<voice>1</voice><bogus />"));
    // schemaErrors also returns a text when xmllint cannot run, but the empty result before shows
    // that it did.
    EXPECT_NE(schemaErrors(setup, broken), QString());
}

// A round trip for chords: what MusicXmlHarmony reads from the exported elements must equal the
// normalized text of the song's chords, in the same order.
TEST(MusicXmlExport, EveryWrittenChordReadsBackToItsNormalizedText) {
    const SongPtr song = everyFeatureSong();
    const auto e = exportSong(song);
    QStringList expected;
    for (int i = 0; i < song->bars.size(); ++i) {
        const Bar& bar = *song->bars.at(i);
        if (bar.hidden) continue;
        // One step back is enough, as the song's single repeat bar follows a bar with chords of
        // its own. The first bar must not be a repeat, or the index would be -1.
        const int source = bar.repeatPrevBar ? i - 1 : i;
        for (const ChordBar& c : song->bars.at(source)->chordBars) {
            const QString n = ChordSyntax::normalize(c.chord);
            // Mirrors what the export leaves out: rhythm slashes and the product token write no
            // harmony. N.C. stays in, since it is written with the kind none.
            if (!n.isEmpty() && n != ChordSyntax::slash && n != ChordSyntax::productToken) expected << n;
        }
    }
    QStringList read;
    for (const pugi::xpath_node h : e->doc.select_nodes("//harmony")) {
        // A harmony that cannot be read adds a placeholder, so the failure shows which chord it
        // was.
        read << MusicXmlHarmony::read(h.node()).value_or(QStringLiteral("<nothing>"));
    }
    EXPECT_EQ(read.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    // Two empty lists would compare equal, so this makes sure that chords were really read. The
    // filters above leave at most 13 from this song.
    EXPECT_GE(read.size(), 12);
}

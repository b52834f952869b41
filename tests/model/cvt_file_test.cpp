// The song file: exact layout, lossless round trips, the German format errors, type errors,
// and hostile input.
#include "model/cvt_file.h"
#include "model/song_bounds.h"
#include "model/song_geometry.h"
#include "model/song_json.h"
#include "support/utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace cv;
using cv::test::u;

namespace {

// A song that sets every field of every record away from its default.
SongPtr fullSong() {
    // The entries must also fit what decode allows, or they would come back trimmed: the chord
    // blocks cover beats 0 to 1.5 and 1.5 to 3, and the last note ends at 2 + 1 = 3. Stated zeros
    // such as tupletIndex 0 and forcedAcc 0 matter too, since both differ from an absent value.
    // The lyrics mix quotes, a line break, a tab, a backslash and a character outside the first
    // plane, so escaping is exercised in both directions.
    const Bar first{
        .repeatPrevBar = false,
        .multiRestCount = 3,
        .timeSigNumerator = 6,
        .timeSigDenominator = 8,
        .chordBars = {{.startBeat = 0,
                       .lengthBeats = 1.5,
                       .chord = u("Am7b5"),
                       .preExtension = 0.125,
                       .hideInPrintMode = true,
                       .bowToNext = BowToNext::tie,
                       .ctId = u("ct-1")},
                      {.startBeat = 1.5, .lengthBeats = 1.5, .chord = u("N.C.")}},
        .notes = {{.startBeat = 0,
                   .lengthBeats = 1.0 / 3,
                   .pitchMidi = 69,
                   .bowToNext = BowToNext::tie,
                   .tupletRatio = 3,
                   .tupletIndex = 0,
                   .forcedAcc = -1},
                  {.startBeat = 1, .lengthBeats = 0.5, .isRest = true},
                  {.startBeat = 2,
                   .lengthBeats = 1,
                   .pitchMidi = 72,
                   .bowToNext = BowToNext::slur,
                   .forcedAcc = 0}},
        .lyrics = u("Grüß \"dich\"\n\tÜber\\all 🎵"),
        .modus = BarModus::modeB,
        .showNotation = BarShowNotation::off,
        .slashes = BarSlashes::on,
        .bindingOverride = false,
        .endBarline = Barline::repeatEnd,
        .leadingRepeat = true,
        .repeatCount = 3,
        .breakAfter = true,
        .fineMarker = true,
        .segnoMarker = true,
        .codaMarker = true,
        .jumpInstruction = JumpInstruction::dsAlCoda,
        .sectionLabel = u("A"),
        .sectionLabelOffset = Offset{1.5, -2},
        .sectionLabelSize = SectionLabelSize::large,
        .autoChordNotesMode = AutoChordNotesMode::none,
        .jumpInstructionOffset = Offset{0, 3.25},
        .segnoOffset = Offset{-1, 0},
        .codaOffset = Offset{2, 2},
        .fineOffset = Offset{0.5, 0.5},
        .hidden = true,
    };
    // Four bars give the indices 0 to 3, and the volta and free text links stay within them
    // because decode drops links to bars the song does not have. The first volta pair is built
    // from plain bar numbers plus a second segment at bar 3, the second from an explicit ending
    // with three passes. The third bar is left plain, so a bar without settings of its own is
    // covered as well.
    return Song::make({
        .title = u("Ünïcødé \u0001 title"),
        .composer = u("Someone"),
        .tempoBpm = 96,
        .playStyle = u("Bossa"),
        .feel = SongFeel::swing,
        .timeSigNumerator = 3,
        .timeSigDenominator = 4,
        .keySigSharps = 2,
        .keySigFlats = 0,
        .keyName = u("h-Moll"),
        .clef = Clef::bass,
        .bars = {Bar::make(first), Bar::make({.repeatPrevBar = true, .endBarline = Barline::finalDouble}),
                 Bar::make(), Bar::make({.autoChordNotesMode = AutoChordNotesMode::triad})},
        .barsPerLine = 5,
        .firstLineBarsPerLine = 3,
        .manualLineBreaks = true,
        .modus = SongModus::modeB,
        .style = ChordStyle::slashRhythmic,
        .voltaPairs = {VoltaPair::make(0, 1, 2, 2, {.volta1FirstBar2 = 3, .volta1LastBar2 = 3}),
                       VoltaPair::make(
                           {VoltaEnding::make({.firstBar = 1, .lastBar = 2, .passes = {1, 2, 3}})})},
        .freeTexts = {FreeTextAnnotation::make({.id = u("t1"),
                                                .position = {10, 20},
                                                .text = u("Intro"),
                                                .size = FreeTextSize::small,
                                                .linkedBarIdx = 1,
                                                .linkedBeatPos = 2.5,
                                                .linkedOffset = Offset{1, 1},
                                                .isChordTextblock = true}),
                      FreeTextAnnotation::make({.id = u("t2"), .position = {0.25, 7}})},
        .autoChordNotesMode = AutoChordNotesMode::root,
        .lineAutoChordNotes = {{0, AutoChordNotesMode::triad}, {2, AutoChordNotesMode::none}},
        .transpose = -3,
    });
}

// Turns the outcome of f into one string that tests can compare: the message of a SongFormatError,
// a fixed marker for a SongTypeError, or a marker for a normal return. The angle brackets keep the
// markers apart from the German messages. Any other exception passes through and fails the calling
// test.
template <typename F> QString formatErrorOf(F f) {
    try {
        f();
    } catch (const SongFormatError& e) {
        return e.message();
    } catch (const SongTypeError&) {
        return u("<type error>");
    }
    return u("<no error>");
}

// The decoded song is thrown away; use this where only acceptance or the kind of refusal matters.
QString decodeError(const QString& text) {
    return formatErrorOf([&] { CvtFile::decode(text); });
}

// The members go into the JSON text as they are, without escaping, so callers must pass a
// well-formed member list. The result ends in exactly two closing braces, which the deep nesting
// test relies on when it reopens the song object.
QString withSong(const char* songMembers) {
    return u("{\"formatVersion\": 1, \"song\": {") + u(songMembers) + u("}}");
}

// The joined std::string is a temporary that lives until the whole return expression is done, so
// the pointer from c_str() stays valid while withSong builds its text from it.
QString withBar(const char* barMembers) {
    return withSong((std::string("\"bars\": [{") + barMembers + "}]").c_str());
}

} // namespace

// Pins member order, indentation and the members a default song leaves out, such as composer, feel
// and transpose. The text includes the app version, so a new version number has to be changed here
// too.
TEST(CvtFile, DefaultSongEncodesToExactLayout) {
    const QString expected = u(R"({
  "formatVersion": 1,
  "appVersion": "2.0.3",
  "song": {
    "title": "",
    "tempoBpm": 120,
    "timeSigNumerator": 4,
    "timeSigDenominator": 4,
    "keySigSharps": 0,
    "keySigFlats": 0,
    "keyName": "C-Dur",
    "clef": "violin",
    "barsPerLine": 4,
    "modus": "modeA",
    "style": "balken",
    "bars": []
  }
})");
    EXPECT_EQ(CvtFile::encode(*Song::make()), expected);
    EXPECT_EQ(CvtFile::encode(*Song::make(), CvtEditorState{}), expected)
        << "an empty editor state is left out";
}

// Real fields carry a decimal point even when whole, so a startBeat of 4 becomes 4.0, while int
// fields such as tempoBpm stay 120. The distinction matters on reading, where some integer fields
// refuse 3.0.
TEST(CvtFile, RealsIntsAndEscapesAreWrittenAsStored) {
    const SongPtr s = Song::make(
        {.title = u("a\"b\\c\u0001\u001fé/"),
         .bars = {Bar::make({.chordBars = {{.startBeat = 4, .lengthBeats = 0.5, .chord = u("C")}}})}});
    const QString text = CvtFile::encode(*s);
    // In the raw string the backslash sequences are literal characters of the file. Quote,
    // backslash and control characters are escaped, while é and the slash stand unescaped.
    EXPECT_TRUE(text.contains(u(R"("title": "a\"b\\c\u0001\u001fé/")"))) << qPrintable(text);
    // The comma is part of the search text so that the number must end there; without it, 4.05
    // would match as well.
    EXPECT_TRUE(text.contains(u("\"startBeat\": 4.0,"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(u("\"lengthBeats\": 0.5,"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(u("\"tempoBpm\": 120,")));
    // Reals whose shortest form the JSON library alone would not find.
    const SongPtr odd =
        Song::make({.bars = {Bar::make({.chordBars = {{.startBeat = 190.2235649546828,
                                                       .lengthBeats = 100000,
                                                       .preExtension = 7.123529411764705}}})}});
    const QString oddText = CvtFile::encode(*odd);
    EXPECT_TRUE(oddText.contains(u("\"startBeat\": 190.2235649546828,"))) << qPrintable(oddText);
    EXPECT_TRUE(oddText.contains(u("\"lengthBeats\": 100000.0,"))) << qPrintable(oddText);
    // Here the number is closed by a line end instead of a comma, because preExtension is the last
    // member written for this chord block.
    EXPECT_TRUE(oddText.contains(u("\"preExtension\": 7.123529411764705\n"))) << qPrintable(oddText);
    // Read back exactly; a free text's place holds the same reals (a chord block that far into a bar
    // is brought into the bar when read).
    const SongPtr oddPlace =
        Song::make({.freeTexts = {FreeTextAnnotation::make(
                        {.id = u("t"), .position = {190.2235649546828, 7.123529411764705}})}});
    EXPECT_EQ(CvtFile::decode(CvtFile::encode(*oddPlace))->freeTexts[0]->position,
              (Offset{190.2235649546828, 7.123529411764705}));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    const CvtEditorState state{.subdivisionsPerBeat = 2, .instrumentPatch = 24, .zoomLevel = 1.25};
    const QString withState = CvtFile::encode(*Song::make(), state);
    // Matching at the end of the text shows that editorState comes last in the file and that no
    // newline follows the closing brace. Members without a value are left out, and the real 2 is
    // written as 2.0 next to the integer 24.
    EXPECT_TRUE(withState.endsWith(u(R"(  "editorState": {
    "subdivisionsPerBeat": 2.0,
    "instrumentPatch": 24,
    "zoomLevel": 1.25
  }
})"))) << qPrintable(withState);
}

// Works in two layers. Encoding the decoded song again and comparing texts finds values lost or
// changed by decode, but a field that encode itself forgot would be missing from both texts. The
// checks field by field against the original song close that gap, so a new field needs a check
// here as well as a value in fullSong.
TEST(CvtFile, EveryFieldSurvivesARoundTrip) {
    const SongPtr s = fullSong();
    const QString once = CvtFile::encode(*s);
    const SongPtr back = CvtFile::decode(once);
    EXPECT_EQ(CvtFile::encode(*back), once);

    EXPECT_EQ(back->title, s->title);
    EXPECT_EQ(back->feel, SongFeel::swing);
    EXPECT_EQ(back->clef, Clef::bass);
    EXPECT_EQ(back->firstLineBarsPerLine, 3);
    EXPECT_EQ(back->modus, SongModus::modeB);
    EXPECT_EQ(back->style, ChordStyle::slashRhythmic);
    EXPECT_EQ(back->lineAutoChordNotes, s->lineAutoChordNotes);
    EXPECT_EQ(back->transpose, -3);
    // A fatal check, since the lines below index into the bars and would run past the end of a
    // shorter list.
    ASSERT_EQ(back->bars.size(), 4);
    const Bar& b = *back->bars[0];
    const Bar& o = *s->bars[0];
    EXPECT_EQ(b.chordBars, o.chordBars);
    EXPECT_EQ(b.notes, o.notes);
    EXPECT_EQ(b.lyrics, o.lyrics);
    EXPECT_EQ(b.multiRestCount, 3);
    EXPECT_EQ(b.timeSigNumerator, 6);
    EXPECT_EQ(b.timeSigDenominator, 8);
    EXPECT_EQ(b.bindingOverride, false);
    EXPECT_EQ(b.repeatCount, 3);
    EXPECT_EQ(b.jumpInstruction, JumpInstruction::dsAlCoda);
    EXPECT_EQ(b.sectionLabelOffset, (Offset{1.5, -2}));
    EXPECT_EQ(b.autoChordNotesMode, AutoChordNotesMode::none) << "a stated none stays stated";
    EXPECT_EQ(b.fineOffset, (Offset{0.5, 0.5}));
    // The third bar never stated a mode and must come back without one. Together with the first
    // bar's stated none, this shows that absent and none remain two different values in the file.
    EXPECT_FALSE(back->bars[2]->autoChordNotesMode.has_value());
    EXPECT_TRUE(back->bars[1]->repeatPrevBar);
    ASSERT_EQ(back->voltaPairs.size(), 2);
    EXPECT_EQ(back->voltaPairs[0]->endings[0]->firstBar2, 3);
    EXPECT_EQ(back->voltaPairs[1]->endings[0]->passes, (QList<int>{1, 2, 3}));
    ASSERT_EQ(back->freeTexts.size(), 2);
    EXPECT_EQ(back->freeTexts[0]->linkedBeatPos, 2.5);
    EXPECT_TRUE(back->freeTexts[0]->isChordTextblock);
    EXPECT_EQ(back->freeTexts[1]->position, (Offset{0.25, 7}));

    // The values are given by position, so they depend on the member order of CvtEditorState: a
    // member inserted in the middle shifts the meaning of those after it. Each value must be one
    // decodeEditorState accepts unchanged, such as patch 128 or zoom 0.75, because others are
    // dropped or brought into range.
    const CvtEditorState state{4.0, true, false, 2.0, u("modeB"), true, false, true, 128, 0.75, false};
    EXPECT_EQ(CvtFile::decodeEditorState(CvtFile::encode(*s, state)), state);
}

// Covers losses that are part of the format. A multiRestCount of 1 and a numerator without a
// denominator come back as absent. A repeatCount of 3 on a bar with the default barline comes back
// as 2, whereas the first bar of fullSong, which ends in a closing repeat, keeps its 3.
TEST(CvtFile, ValuesThatAreNotWrittenReadBackAsDefaults) {
    const SongPtr s = Song::make({.bars = {Bar::make({.multiRestCount = 1}), Bar::make({.repeatCount = 3}),
                                           Bar::make({.timeSigNumerator = 3})}});
    const SongPtr back = CvtFile::decode(CvtFile::encode(*s));
    EXPECT_FALSE(back->bars[0]->multiRestCount.has_value());
    EXPECT_EQ(back->bars[1]->repeatCount, 2);
    EXPECT_FALSE(back->bars[2]->timeSigNumerator.has_value());
    // Looks at the written text to show that the count is already left out by encode, not
    // discarded later by decode.
    EXPECT_FALSE(CvtFile::encode(*s).contains(u("repeatCount")));
}

TEST(CvtFile, FormatErrorsCarryTheirMessages) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The rows also fix the order of the checks: an empty object lacks both version and song, yet
    // the version is reported. A null version counts as missing, and a song of the wrong kind gets
    // the same message as no song. Version 1e300 saturates to 2147483647 in the message, a version
    // in quotes is a type error, and 1.5 and 0 are accepted.
    const Case cases[] = {
        {"[]", "Ungültige Song-Datei (kein JSON-Objekt am Top-Level)"},
        {"42", "Ungültige Song-Datei (kein JSON-Objekt am Top-Level)"},
        {"{}", "Ungültige Song-Datei (kein formatVersion-Feld)"},
        {R"({"formatVersion": null, "song": {}})", "Ungültige Song-Datei (kein formatVersion-Feld)"},
        {R"({"formatVersion": 1})", "Ungültige Song-Datei (kein song-Objekt)"},
        {R"({"formatVersion": 1, "song": []})", "Ungültige Song-Datei (kein song-Objekt)"},
        {R"({"formatVersion": 2, "song": {}})",
         "Unbekannte Song-Format-Version 2: App-Version aktualisieren"},
        {R"({"formatVersion": 1e300, "song": {}})",
         "Unbekannte Song-Format-Version 2147483647: App-Version aktualisieren"},
        {R"({"formatVersion": "1", "song": {}})", "<type error>"},
        {R"({"formatVersion": 1.5, "song": {}})", "<no error>"},
        {R"({"formatVersion": 0, "song": {}})", "<no error>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeError(u(c.text)), u(c.message)) << c.text;

    // The text breaks off after a comma. The rest of the message comes from the JSON reader, so
    // its wording is not pinned; the test asks for the fixed prefix and for something after it.
    const QString notJson = decodeError(u("{\"formatVersion\": 1,"));
    EXPECT_TRUE(notJson.startsWith(u("Ungültige Song-Datei (kein JSON): "))) << qPrintable(notJson);
    EXPECT_GT(notJson.size(), u("Ungültige Song-Datei (kein JSON): ").size())
        << "the reader's message follows";
}

// Marks the strict side of reading, where a value of the wrong JSON kind or a missing required
// member refuses the whole song. LenientReadingRules holds the other side, where odd values fall
// back to defaults.
TEST(CvtFile, WrongKindsAreTypeErrors) {
    // The last rows are about required members as well as kinds: the volta pair lacks
    // volta2LastBar, one free text has no id, and one position has no dy.
    const char* cases[] = {
        R"("title": 5)",
        R"("tempoBpm": "fast")",
        R"("clef": 1)",
        R"("bars": {})",
        R"("bars": [1])",
        R"("manualLineBreaks": "yes")",
        R"("voltaPairs": [{"volta1FirstBar": 0, "volta1LastBar": 0, "volta2FirstBar": 1}])",
        R"("freeTexts": [{"position": {"dx": 0, "dy": 0}}])",
        R"("freeTexts": [{"id": "a", "position": {"dx": 0}}])",
        R"("freeTexts": [{"id": "a", "position": {"dx": "0", "dy": 0}}])",
    };
    for (const char* c : cases)
        EXPECT_EQ(decodeError(withSong(c)), u("<type error>")) << c;
    // A chord block needs startBeat and a note needs lengthBeats. repeatCount must be a JSON
    // integer, so even 3.0 is refused, although a tempoBpm of 99.9 is accepted and cut to 99. An
    // unknown word for jumpInstruction is tolerated, but a number in its place is not.
    const char* barCases[] = {
        R"("chordBars": [{"lengthBeats": 4}])",
        R"("notes": [{"startBeat": 0}])",
        R"("repeatCount": 2.5)",
        R"("repeatCount": 3.0)",
        R"("repeatCount": "3")",
        R"("segnoOffset": [1, 2])",
        R"("jumpInstruction": 3)",
        R"("lyrics": ["a"])",
    };
    for (const char* c : barCases)
        EXPECT_EQ(decodeError(withBar(c)), u("<type error>")) << c;
    // A number beyond double range is refused by the JSON reader itself.
    EXPECT_TRUE(decodeError(withBar(R"("chordBars": [{"startBeat": 1e400, "lengthBeats": 4}])"))
                    .startsWith(u("Ungültige Song-Datei (kein JSON): ")));
}

TEST(CvtFile, LenientReadingRules) {
    // One song packs many oddities together, since none of them may stop the reading. Fractions
    // are cut toward zero, so 99.9 gives 99 and -2.7 gives -2. Unknown words fall back to the
    // default, as "alto" does to the violin clef, and unknown keys are passed over.
    const SongPtr s = CvtFile::decode(withSong(R"(
        "tempoBpm": 99.9, "feel": 7, "clef": "alto", "modus": "modeC", "style": "slashFree",
        "autoChordNotesMode": "weird", "transpose": -2.7, "unknownKey": {"x": 1},
        "lineAutoChordNotes": {"2": "triad", "x": "root", "3": "none", "4": null, "5": 7},
        "bars": [
          {"chordBars": [{"startBeat": 0, "lengthBeats": 4, "bowToNext": 5, "chord": "C"}],
           "notes": [{"startBeat": 0, "lengthBeats": 1, "tiedToNext": true},
                     {"startBeat": 1, "lengthBeats": 1, "bowToNext": "slur", "tiedToNext": true},
                     {"startBeat": 2, "lengthBeats": 1, "bowToNext": null, "tiedToNext": true},
                     {"startBeat": 3, "lengthBeats": 1, "tiedToNext": "yes"}],
           "endBarline": "wavy", "jumpInstruction": "dcAlSegno", "autoChordNotesMode": "weird",
           "timeSigNum": 3},
          {"timeSigNum": 5, "timeSigDen": 8, "multiRestCount": -4, "sectionLabelOffset": null}
        ])"));
    EXPECT_EQ(s->tempoBpm, 99);
    EXPECT_EQ(s->feel, SongFeel::none);
    EXPECT_EQ(s->clef, Clef::violin);
    EXPECT_EQ(s->modus, SongModus::modeA);
    EXPECT_EQ(s->style, ChordStyle::slashFree);
    EXPECT_EQ(s->autoChordNotesMode, AutoChordNotesMode::none);
    EXPECT_EQ(s->transpose, -2);
    // Of the five keys four remain: "x" is not a number, so its entry is dropped. The values null
    // and 7 do not remove their lines but turn into a stated none.
    const QMap<int, AutoChordNotesMode> lines{{2, AutoChordNotesMode::triad},
                                              {3, AutoChordNotesMode::none},
                                              {4, AutoChordNotesMode::none},
                                              {5, AutoChordNotesMode::none}};
    EXPECT_EQ(s->lineAutoChordNotes, lines);
    const Bar& b = *s->bars[0];
    EXPECT_EQ(b.chordBars[0].bowToNext, BowToNext::none);
    // The notes try tiedToNext against bowToNext. With tiedToNext alone, true reads as a tie;
    // beside a slur the slur stays; beside a null bowToNext the result is none, because the key is
    // present. In the fourth note "yes" is not the boolean true, so no tie results and no error is
    // raised.
    EXPECT_EQ(b.notes[0].bowToNext, BowToNext::tie);
    EXPECT_EQ(b.notes[1].bowToNext, BowToNext::slur);
    EXPECT_EQ(b.notes[2].bowToNext, BowToNext::none) << "a present bowToNext wins over tiedToNext";
    EXPECT_EQ(b.notes[3].bowToNext, BowToNext::none);
    EXPECT_EQ(b.endBarline, Barline::normal);
    EXPECT_FALSE(b.jumpInstruction.has_value());
    // An unknown mode on a bar becomes a stated none, not an absent value, while the unknown jump
    // instruction just above becomes absent. The two fallbacks differ and must not be merged.
    EXPECT_EQ(b.autoChordNotesMode, AutoChordNotesMode::none);
    // A numerator without a denominator is no time signature, so the first bar has none of its
    // own; the second bar states 5 and 8 and keeps them.
    EXPECT_FALSE(b.hasOwnTimeSig());
    EXPECT_EQ(s->bars[1]->timeSigNumerator, 5);
    EXPECT_EQ(s->bars[1]->multiRestCount, -4) << "stored as read";
}

TEST(CvtFile, OlderVoltaLayoutIsReadAndWrittenInTheCurrentForm) {
    // Eight empty bars are needed because the endings refer to bars 4 to 7, and endings that point
    // outside the song are dropped on reading.
    const SongPtr s = CvtFile::decode(withSong(R"("bars": [{}, {}, {}, {}, {}, {}, {}, {}],
        "voltaPairs": [{"volta1FirstBar": 4, "volta1LastBar": 5, "volta2FirstBar": 6, "volta2LastBar": 7}])"));
    ASSERT_EQ(s->voltaPairs.size(), 1);
    const VoltaPair& g = *s->voltaPairs[0];
    ASSERT_EQ(g.endings.size(), 2);
    EXPECT_EQ(g.endings[0]->firstBar, 4);
    // The older layout has no pass numbers in it. They are supplied on reading: the first ending
    // belongs to pass 1, the second to pass 2.
    EXPECT_EQ(g.endings[0]->passes, QList<int>{1});
    EXPECT_EQ(g.endings[1]->lastBar, 7);
    EXPECT_EQ(g.endings[1]->passes, QList<int>{2});
    // Saving converts the song: the new text has an endings list and no longer the flat keys, so a
    // file changes layout once it has been read and written again.
    const QString again = CvtFile::encode(*s);
    EXPECT_TRUE(again.contains(u("\"endings\": [")));
    EXPECT_FALSE(again.contains(u("volta1FirstBar")));
}

TEST(CvtFile, LegacyExtensionFileReadsLikeASongFile) {
    // CV_TEST_DATA_DIR must be defined by the build as a string literal, since it is joined to the
    // file name at compile time. The file extension has no influence on reading, because decode is
    // handed only the text.
    QFile f(QStringLiteral(CV_TEST_DATA_DIR "/legacy_song.qxt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const SongPtr s = CvtFile::decode(QString::fromUtf8(f.readAll()));
    EXPECT_EQ(s->title, u("Alte Datei"));
    ASSERT_EQ(s->bars.size(), 2);
    EXPECT_EQ(s->bars[0]->chordBars[0].chord, u("Dm7"));
    EXPECT_EQ(s->bars[1]->notes[0].bowToNext, BowToNext::tie);
    EXPECT_EQ(s->voltaPairs[0]->endings.size(), 2);
}

// Where decode throws, decodeEditorState answers these problems with an empty optional: no state
// at all, a member of the wrong kind, a state that is not an object, and text that is not JSON.
// One member of the wrong kind discards the whole state, unlike a number out of range, which
// affects only its own field.
TEST(CvtFile, EditorStateIsNoneOnAnyProblem) {
    EXPECT_FALSE(CvtFile::decodeEditorState(CvtFile::encode(*Song::make())).has_value());
    EXPECT_FALSE(CvtFile::decodeEditorState(u(R"({"editorState": {"zoomLevel": "big"}})")).has_value());
    EXPECT_FALSE(CvtFile::decodeEditorState(u(R"({"editorState": [1]})")).has_value());
    EXPECT_FALSE(CvtFile::decodeEditorState(u("not json")).has_value());
    // The state is read on its own: format version 9, which decode would refuse, and the missing
    // song do not matter. The patch 4.9 is cut to 4.
    const auto s =
        CvtFile::decodeEditorState(u(R"({"formatVersion": 9, "editorState": {"instrumentPatch": 4.9}})"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->instrumentPatch, 4);
}

TEST(CvtFile, HostileInputNeverCrashes) {
    // Deep nesting: the parser's depth lives on the heap.
    const QString deepArray = QString(10000, QLatin1Char('[')) + QString(10000, QLatin1Char(']'));
    // The brackets balance, so this is well-formed JSON 10000 levels deep. The expected error is
    // therefore the one for a top level that is not an object, not the one for broken JSON.
    EXPECT_EQ(decodeError(deepArray), u("Ungültige Song-Datei (kein JSON-Objekt am Top-Level)"));
    QString deepSong = withSong("\"title\": ");
    // Removes the two closing braces that withSong added, so that the deep array can be put in as
    // the value of title; the braces are added again after it.
    deepSong.chop(2);
    deepSong += QString(10000, QLatin1Char('[')) + QString(10000, QLatin1Char(']')) + u("}}");
    // The document parses completely, and the refusal comes from title being an array instead of a
    // string.
    EXPECT_EQ(decodeError(deepSong), u("<type error>"));
    EXPECT_FALSE(CvtFile::decodeEditorState(deepArray).has_value());

    // Truncated text at every length of a real file.
    const QString full = CvtFile::encode(*fullSong());
    // Takes a cut at every seventh code unit, starting with the empty text. Because n stays below
    // the full size and the text ends in its closing brace, no cut is a complete document, so each
    // must give an error. The expected kind is left open; what counts is that decode reports one.
    for (qsizetype n = 0; n < full.size(); n += 7) {
        const QString cut = full.left(n);
        const QString err = decodeError(cut);
        EXPECT_NE(err, u("<no error>")) << n;
    }

    // Numbers too large for an int saturate, and then come into the ranges the program offers; NaN is
    // no JSON.
    const SongPtr big = CvtFile::decode(
        withSong(R"("tempoBpm": 1e300, "barsPerLine": -1e300, "transpose": 99999999999999999999)"));
    EXPECT_EQ(big->tempoBpm, kMaxTempoBpm);
    EXPECT_EQ(big->barsPerLine, kMinBarsPerLine);
    // Transpose has no range of its own on reading, so it shows the saturated int directly, where
    // tempo and bars per line show the range limit applied after it. The number in the text is 20
    // digits long and exceeds even a 64-bit integer.
    EXPECT_EQ(big->transpose, std::numeric_limits<int>::max());
    EXPECT_TRUE(
        decodeError(withSong(R"("tempoBpm": NaN)")).startsWith(u("Ungültige Song-Datei (kein JSON): ")));
}

TEST(CvtFile, NumbersBeyondTheModelsRangesAreBroughtIntoThemOnReading) {
    const SongPtr s = CvtFile::decode(withSong(R"("timeSigNumerator": 2147483647, "keySigSharps": 2147483647,
        "keySigFlats": -2147483648,
        "bars": [{"timeSigNum": 99999, "timeSigDen": 4, "notes": [
                   {"startBeat": 0, "lengthBeats": 1, "pitchMidi": 2147483647, "forcedAcc": -2147483648},
                   {"startBeat": 1, "lengthBeats": 1, "pitchMidi": -2147483648, "forcedAcc": 2147483647},
                   {"startBeat": 2, "lengthBeats": 1, "pitchMidi": 128, "forcedAcc": 2},
                   {"startBeat": 3, "lengthBeats": 1, "pitchMidi": -1, "forcedAcc": -1},
                   {"startBeat": 3, "lengthBeats": 1, "pitchMidi": 127, "forcedAcc": 1}]},
                 {"timeSigNum": 32, "timeSigDen": 8}],
        "transpose": 2147483647)"));
    // Too many beats are brought down to the limit instead of making the signature unusable, so
    // the bars keep their own signatures; a zero would drop the signature altogether.
    EXPECT_EQ(s->timeSigNumerator, 32) << "the most beats the program offers";
    EXPECT_EQ(s->keySigSharps, 7);
    EXPECT_EQ(s->keySigFlats, 0);
    ASSERT_EQ(s->bars.size(), 2);
    EXPECT_EQ(s->bars[0]->timeSigNumerator, 32);
    EXPECT_EQ(s->bars[1]->timeSigNumerator, 32);
    // Pitches keep their pitch class in the nearest octave MIDI has; forced accidentals other
    // than flat, natural and sharp mean none.
    const struct {
        int pitch;
        std::optional<int> acc;
    } notes[] = {{127, std::nullopt}, {4, std::nullopt}, {116, std::nullopt}, {11, -1}, {127, 1}};
    ASSERT_EQ(s->bars[0]->notes.size(), 5);
    for (qsizetype k = 0; k < 5; ++k) {
        // Worked through modulo 12: 2147483647 leaves 7, and the highest MIDI pitch with that
        // remainder is 127. -2147483648 leaves 4 and lands on 4, the lowest such pitch. 128 leaves
        // 8 and moves down one octave to 116, and -1 moves up one octave to 11. Clamping would
        // give 127 or 0 instead and change the note's name.
        EXPECT_EQ(s->bars[0]->notes[k].pitchMidi, notes[k].pitch) << k;
        EXPECT_EQ(s->bars[0]->notes[k].forcedAcc, notes[k].acc) << k;
    }
    EXPECT_EQ(s->transpose, 2147483647) << "an offset, not a pitch: transposing folds every pitch into range";
    // What the model holds is written back as it is.
    EXPECT_EQ(CvtFile::encode(*CvtFile::decode(CvtFile::encode(*s))), CvtFile::encode(*s));
}

TEST(CvtFile, UnusableValuesAreDroppedOnReading) {
    // A zero time signature would divide by zero in every beat computation.
    const SongPtr s = CvtFile::decode(withSong(R"("timeSigNumerator": 3, "timeSigDenominator": 0,
        "bars": [{"timeSigNum": 3, "timeSigDen": 0}, {"timeSigNum": 0, "timeSigDen": 4}, {}],
        "voltaPairs": [{"endings": [{"firstBar": 1, "lastBar": 2}, {"firstBar": 3, "lastBar": 9}]},
                       {"endings": [{"firstBar": -1, "lastBar": 0}]},
                       {"endings": [{"firstBar": 0, "lastBar": 0, "firstBar2": 2, "lastBar2": 7}]},
                       {"endings": [{"firstBar": 2, "lastBar": 1}]}],
        "freeTexts": [{"id": "a", "position": {"dx": 1, "dy": 2}, "linkedBarIdx": 12, "linkedBeatPos": 1},
                      {"id": "b", "position": {"dx": 1, "dy": 2}, "linkedBarIdx": 2}])"));
    // The signature is dropped as a pair: although the numerator 3 is usable by itself, the zero
    // denominator sends both back to 4/4.
    EXPECT_EQ(s->timeSigNumerator, 4);
    EXPECT_EQ(s->timeSigDenominator, 4);
    // A zero in either half removes the bar's own signature, so both bars fall back on the song's.
    EXPECT_FALSE(s->bars[0]->hasOwnTimeSig());
    EXPECT_FALSE(s->bars[1]->hasOwnTimeSig());
    // With three bars the valid indices are 0 to 2. The first pair loses its ending 3 to 9 and
    // keeps 1 to 2. The second has only an ending starting at -1, so the whole pair goes. The
    // third keeps bar 0 but loses its second segment, which reaches bar 7. The fourth stays, which
    // leaves three pairs.
    ASSERT_EQ(s->voltaPairs.size(), 3);
    ASSERT_EQ(s->voltaPairs[0]->endings.size(), 1);
    EXPECT_EQ(s->voltaPairs[0]->endings[0]->lastBar, 2);
    EXPECT_FALSE(s->voltaPairs[1]->endings[0]->hasSecondSegment());
    // Bars inside the song are kept as written, even in reverse order.
    EXPECT_EQ(s->voltaPairs[2]->endings[0]->firstBar, 2);
    EXPECT_EQ(s->voltaPairs[2]->endings[0]->lastBar, 1);
    EXPECT_FALSE(s->freeTexts[0]->linkedBarIdx.has_value()) << "the text stays, at its own position";
    EXPECT_EQ(s->freeTexts[0]->text, QString());
    // Index 2 is the last bar of the song, so this link is just inside the range and must survive.
    EXPECT_EQ(s->freeTexts[1]->linkedBarIdx, 2);
}

namespace {

QString hostileFile(const char* name) {
    QFile f(QStringLiteral(CV_TEST_DATA_DIR "/hostile/") + u(name));
    // A non-fatal check, because the fatal ASSERT macros can be used only in functions returning
    // void, and this one returns the text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Everything the editor itself makes of a song holds for a song read from any file.
void expectInEditorDomain(const Song& s) {
    EXPECT_GE(s.tempoBpm, kMinTempoBpm);
    EXPECT_LE(s.tempoBpm, kMaxTempoBpm);
    EXPECT_GE(s.barsPerLine, kMinBarsPerLine);
    EXPECT_LE(s.barsPerLine, kMaxBarsPerLine);
    if (s.firstLineBarsPerLine) {
        EXPECT_GE(*s.firstLineBarsPerLine, kMinBarsPerLine);
        EXPECT_LE(*s.firstLineBarsPerLine, kMaxBarsPerLine);
    }
    for (const QString* text : {&s.title, &s.composer, &s.playStyle, &s.keyName})
        EXPECT_LE(text->size(), kMaxTextLength);
    // The start of the bar one past the last equals the total length of the song, so barStartBeat
    // has to accept an index equal to the number of bars.
    const double songEnd = barStartBeat(s, static_cast<int>(s.bars.size()));
    for (int i = 0; i < s.bars.size(); ++i) {
        SCOPED_TRACE(i);
        const Bar& bar = *s.bars[i];
        // Asks for the signature in force at this bar, since the bar's own fields may be absent.
        // This checks the song's signature too wherever a bar has none.
        const TimeSig sig = timeSigAt(s, i);
        EXPECT_TRUE(sig.num >= 1 && sig.num <= kMaxTimeSigNumerator) << sig.num;
        EXPECT_TRUE(sig.den >= 1 && sig.den <= kMaxTimeSigDenominator) << sig.den;
        EXPECT_GE(bar.repeatCount, kMinRepeatCount);
        EXPECT_LE(bar.repeatCount, kMaxRepeatCount);
        EXPECT_LE(bar.lyrics.size(), kMaxTextLength);
        EXPECT_LE(bar.sectionLabel.value_or(QString()).size(), kMaxTextLength);
        EXPECT_LE(bar.notes.size(), kMaxEntriesPerBar);
        EXPECT_LE(bar.chordBars.size(), kMaxEntriesPerBar);
        const double length = barLengthInBeatsAt(s, i);
        for (const Note& n : bar.notes) {
            // Within the editor's own tolerance of a ten-thousandth beat.
            EXPECT_TRUE(n.startBeat >= -1e-4 && n.startBeat < length) << n.debugText().toStdString();
            // The end may touch the bar line, while the start above must lie before it: in a
            // four-beat bar a note from 3 to 4 is fine, and one starting at 4 is not.
            EXPECT_TRUE(n.lengthBeats > 0 && n.startBeat + n.lengthBeats <= length + 1e-4)
                << n.debugText().toStdString();
            // If either tuplet field is present, both must be: ratio 3 and a place from 0 to 2. A
            // ratio or a place standing alone fails here.
            if (n.tupletRatio || n.tupletIndex) {
                EXPECT_EQ(n.tupletRatio, 3);
                EXPECT_TRUE(n.tupletIndex && *n.tupletIndex >= 0 && *n.tupletIndex <= 2);
            }
        }
        const double barStart = barStartBeat(s, i);
        for (const ChordBar& c : bar.chordBars) {
            EXPECT_TRUE(c.startBeat >= -1e-4 && c.startBeat < length) << c.debugText().toStdString();
            // Chord blocks are measured in beats of the whole song, because they may sound past
            // their own bar. With four bars of four beats, a block at the start of bar 2, counted
            // from 0, may last 8 beats: 8 + 0 + 8 = 16, the song's end.
            EXPECT_TRUE(c.lengthBeats > 0 && barStart + c.startBeat + c.lengthBeats <= songEnd + 1e-4)
                << c.debugText().toStdString();
            EXPECT_TRUE(c.preExtension >= 0 && c.preExtension <= 1);
            EXPECT_LE(c.chord.size(), kMaxTextLength);
        }
        for (const std::optional<Offset>& o : {bar.sectionLabelOffset, bar.jumpInstructionOffset,
                                               bar.segnoOffset, bar.codaOffset, bar.fineOffset}) {
            if (!o) continue;
            EXPECT_TRUE(std::abs(o->dx) <= kMaxSheetCoordinate && std::abs(o->dy) <= kMaxSheetCoordinate);
        }
    }
    for (const VoltaPairPtr& g : s.voltaPairs) {
        for (const VoltaEndingPtr& e : g->endings) {
            // Passes share the upper limit of repeatCount, so an ending cannot name a pass beyond
            // the highest number of repeats.
            for (int pass : e->passes)
                EXPECT_TRUE(pass >= 1 && pass <= kMaxRepeatCount) << pass;
        }
    }
    for (const FreeTextPtr& t : s.freeTexts) {
        EXPECT_LE(t->text.size(), kMaxFreeTextLength);
        EXPECT_LE(std::abs(t->position.dx), kMaxSheetCoordinate);
        EXPECT_LE(std::abs(t->position.dy), kMaxSheetCoordinate);
    }
    // Reading is the whole job: what the program wrote reads back as the very same song.
    EXPECT_EQ(CvtFile::encode(*CvtFile::decode(CvtFile::encode(s))), CvtFile::encode(s));
}

// Reduces notes to start and length so that a test can compare a whole list at once. The
// comparison is exact, without the tolerance used above, and other fields have to be checked
// separately.
QList<std::pair<double, double>> spans(const QList<Note>& notes) {
    QList<std::pair<double, double>> out;
    for (const Note& n : notes)
        out << std::pair{n.startBeat, n.lengthBeats};
    return out;
}

} // namespace

TEST(CvtFile, HostileFilesReadAsSongsTheEditorCouldHaveMade) {
    const struct {
        const char* file;
        // Each check returns void, so a failed ASSERT inside it leaves only the lambda. The loop
        // below still goes on to the general checks and the remaining files.
        std::function<void(const Song&)> check;
    } cases[] = {
        {"tuplet_places.cvt",
         [](const Song& s) {
             ASSERT_EQ(s.bars.size(), 2);
             // A place no triplet has, or a ratio other than 3, makes a plain note; a triplet note
             // without a place is the first of its triplet.
             const QList<Note>& notes = s.bars[0]->notes;
             ASSERT_EQ(notes.size(), 4);
             for (int k = 0; k < 3; ++k) {
                 EXPECT_FALSE(notes[k].tupletRatio.has_value()) << k;
                 EXPECT_FALSE(notes[k].tupletIndex.has_value()) << k;
             }
             EXPECT_EQ(notes[3].tupletRatio, 3);
             EXPECT_EQ(notes[3].tupletIndex, 0);
             const QList<Note>& whole = s.bars[1]->notes;
             ASSERT_EQ(whole.size(), 4);
             for (int k = 0; k < 3; ++k)
                 EXPECT_EQ(whole[k].tupletIndex, k) << "a whole triplet stays as written";
             EXPECT_FALSE(whole[3].tupletIndex.has_value()) << "a place without a ratio goes";
         }},
        {"lengths_and_starts.cvt",
         [](const Song& s) {
             ASSERT_EQ(s.bars.size(), 4);
             // Each entry keeps what lies inside its bar; one with nothing inside goes.
             EXPECT_EQ(spans(s.bars[0]->notes), (QList<std::pair<double, double>>{{0, 1}, {2, 2}}));
             // The pitches tell which of the file's notes survived; the spans alone would also
             // match if the wrong ones had been kept.
             EXPECT_EQ(s.bars[0]->notes[0].pitchMidi, 64);
             EXPECT_EQ(s.bars[0]->notes[1].pitchMidi, 65);
             ASSERT_EQ(s.bars[1]->chordBars.size(), 1);
             EXPECT_EQ(s.bars[1]->chordBars[0].chord, u("Bb"));
             EXPECT_EQ(s.bars[1]->chordBars[0].startBeat, 0);
             EXPECT_EQ(s.bars[1]->chordBars[0].lengthBeats, 2);
             // A chord block may sound on to the song's end, no further; a lead-in is at most a whole note.
             ASSERT_EQ(s.bars[2]->chordBars.size(), 1);
             // Bar 2 is the third of four, so these 8 beats cover the rest of the song, beyond the
             // end of the block's own bar.
             EXPECT_EQ(s.bars[2]->chordBars[0].lengthBeats, 8);
             EXPECT_EQ(s.bars[2]->chordBars[0].preExtension, 1.0);
             EXPECT_EQ(spans(s.bars[3]->notes), (QList<std::pair<double, double>>{{0, 4}}));
         }},
        {"layout_numbers.cvt",
         [](const Song& s) {
             EXPECT_EQ(s.tempoBpm, kMaxTempoBpm);
             EXPECT_EQ(s.timeSigDenominator, 16);
             EXPECT_EQ(s.barsPerLine, kMaxBarsPerLine);
             EXPECT_EQ(s.firstLineBarsPerLine, kMinBarsPerLine);
             // Follows from the two limits checked above: the first line holds 1 bar, the next
             // holds 8, from bar 1 to bar 8, and bars 9 to 11 of the twelve are left for the last
             // line.
             EXPECT_EQ(lineStarts(s), (QList<int>{0, 1, 9}));
             ASSERT_EQ(s.bars.size(), 12);
             EXPECT_EQ(s.bars[0]->repeatCount, kMaxRepeatCount);
             EXPECT_EQ(s.bars[2]->repeatCount, kMinRepeatCount);
             EXPECT_EQ(s.bars[1]->timeSigDenominator, 16);
             EXPECT_EQ(s.bars[0]->sectionLabelOffset, (Offset{kMaxSheetCoordinate, -kMaxSheetCoordinate}));
             EXPECT_EQ(s.voltaPairs[0]->endings[0]->passes, (QList<int>{1, 2}));
             ASSERT_EQ(s.freeTexts.size(), 1);
             const FreeTextAnnotation& t = *s.freeTexts[0];
             EXPECT_EQ(t.position, (Offset{kMaxSheetCoordinate, kMaxSheetCoordinate}));
             // The data of a free text's link are bounded along with its own position, so a link
             // cannot carry a place beyond the sheet limits.
             EXPECT_EQ(t.linkedBeatPos, 0.0);
             EXPECT_EQ(t.linkedOffset, (Offset{-kMaxSheetCoordinate, 5}));
         }},
        {"editor_values.cvt", [](const Song& s) { EXPECT_EQ(s.bars.size(), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SongPtr song = CvtFile::decode(hostileFile(c.file));
        c.check(*song);
        // Runs after the file's own check for every fixture, so even one with a very short check
        // is held to all the general limits and to a stable second round trip.
        expectInEditorDomain(*song);
    }
}

TEST(CvtFile, TextsAndListsLongerThanAnyRealUseAreCut) {
    // About a million characters, far past both text caps, so the same string can be used for
    // every text field.
    const QString mega(1 << 20, QLatin1Char('x'));
    // A character outside the first plane is two code units; a cut never splits one.
    const QString clefs = QString(kMaxTextLength - 1, QLatin1Char('a')) + QString::fromUtf8("𝄞𝄞");
    QString notes, chords;
    for (int k = 0; k < 1000; ++k) {
        // Each entry is tiny but valid and lies inside the bar, so none is removed for its
        // position or length. What shortens the lists of 1000 can only be the cap on entries.
        notes += u(R"({"startBeat": 0.001, "lengthBeats": 0.001, "pitchMidi": 60},)");
        chords += u(R"({"startBeat": 0, "lengthBeats": 0.001, "chord": "C"},)");
    }
    // JSON allows no comma after the last element, so the one left by the loop has to go before
    // the list is inserted.
    notes.chop(1);
    chords.chop(1);
    const QString text =
        u(R"({"formatVersion": 1, "song": {"title": "%1", "composer": "%1", "playStyle": "%1",
        "keyName": "%1", "bars": [{"lyrics": "%1", "sectionLabel": "%2",
        "chordBars": [{"startBeat": 0, "lengthBeats": 4, "chord": "%1", "ctId": "%1"}]}, {"notes": [%3], "chordBars": [%4]}],
        "freeTexts": [{"id": "%1", "position": {"dx": 0, "dy": 0}, "text": "%1"}]}})")
            .arg(mega, clefs, notes, chords);
    const SongPtr s = CvtFile::decode(text);
    expectInEditorDomain(*s);
    EXPECT_EQ(s->title, mega.left(kMaxTextLength));
    EXPECT_EQ(s->bars[0]->lyrics.size(), kMaxTextLength);
    // The text is kMaxTextLength - 1 letters followed by two clefs of two code units each. A plain
    // cut at the cap would keep half of the first clef, so the result must be one unit shorter
    // than the cap, letters only.
    EXPECT_EQ(s->bars[0]->sectionLabel, clefs.left(kMaxTextLength - 1))
        << "the pair that does not fit goes whole";
    EXPECT_EQ(s->bars[0]->chordBars[0].chord.size(), kMaxTextLength);
    EXPECT_EQ(s->bars[0]->chordBars[0].ctId->size(), kMaxTextLength);
    // Free texts have a cap of their own, separate from the one for titles, chords and ids.
    EXPECT_EQ(s->freeTexts[0]->text.size(), kMaxFreeTextLength);
    EXPECT_EQ(s->freeTexts[0]->id.size(), kMaxTextLength);
    EXPECT_EQ(s->bars[1]->notes.size(), kMaxEntriesPerBar);
    EXPECT_EQ(s->bars[1]->chordBars.size(), kMaxEntriesPerBar);
    // Texts within the caps are kept exactly.
    const QString real = u("Gute Nacht, Freunde 𝄞");
    EXPECT_EQ(CvtFile::decode(withSong(qPrintable(u("\"title\": \"%1\"").arg(real))))->title, real);
}

TEST(CvtFile, EditorValuesComeOnlyAsTheProgramOffersThem) {
    // Two policies appear in the table. Values picked from a set are dropped when they are not in
    // it: patch -7, 3 subdivisions, "modeC". Values on a scale are brought to the nearest limit:
    // -3 count-in bars become 0 and zoom 1e9 becomes kMaxZoomLevel. Small deviations are tidied
    // up, so 4.00001 subdivisions give 4.0 and patch 24.9 gives 24.
    const struct {
        const char* members;
        CvtEditorState expected;
    } cases[] = {
        {R"("instrumentPatch": -7)", {}},
        {R"("instrumentPatch": 2147483647)", {}},
        {R"("instrumentPatch": 128)", {.instrumentPatch = 128}},
        {R"("instrumentPatch": 24.9)", {.instrumentPatch = 24}},
        {R"("subdivisionsPerBeat": -1)", {}},
        {R"("subdivisionsPerBeat": 1e308)", {}},
        {R"("subdivisionsPerBeat": 3)", {}},
        {R"("subdivisionsPerBeat": 0.25)", {.subdivisionsPerBeat = 0.25}},
        {R"("subdivisionsPerBeat": 4.00001)", {.subdivisionsPerBeat = 4.0}},
        {R"("countInBars": -3)", {.countInBars = 0.0}},
        {R"("countInBars": 1e300)", {.countInBars = kMaxCountInBars}},
        {R"("countInBars": 0.5)", {.countInBars = 0.5}},
        {R"("zoomLevel": 1e9)", {.zoomLevel = kMaxZoomLevel}},
        {R"("zoomLevel": -1e300)", {.zoomLevel = kMinZoomLevel}},
        {R"("zoomLevel": 0.87)", {.zoomLevel = 0.87}},
        {R"("globalModus": "modeC")", {}},
        {R"("globalModus": "modeB")", {.globalModus = u("modeB")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        const auto state = CvtFile::decodeEditorState(
            u(R"({"formatVersion": 1, "song": {}, "editorState": {%1}})").arg(u(c.members)));
        // The state must exist even when its only value was dropped; an empty state differs from
        // the absent one that a wrong kind produces.
        ASSERT_TRUE(state.has_value());
        // Comparing the whole state also shows that no other field was filled in along the way.
        EXPECT_EQ(*state, c.expected);
    }
    // Both fixtures together: the values the program cannot offer are not stated at all.
    const auto layout = CvtFile::decodeEditorState(hostileFile("layout_numbers.cvt"));
    EXPECT_EQ(layout, (CvtEditorState{.countInBars = 0.0, .zoomLevel = kMaxZoomLevel}));
    const auto editor = CvtFile::decodeEditorState(hostileFile("editor_values.cvt"));
    EXPECT_EQ(editor, (CvtEditorState{.metronomeOn = true,
                                      .countInBars = kMaxCountInBars,
                                      .globalModus = u("modeB"),
                                      .zoomLevel = kMinZoomLevel,
                                      .zoomFitMode = false}));
}

TEST(CvtFile, BoundingCopiesOnlyTheBarsItChanges) {
    // The fields are built by hand and passed straight to boundBarContents, so that its effect on
    // the list can be seen without encoding or decoding in between.
    SongFields f;
    for (int k = 0; k < 2000; ++k)
        f.bars << Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = u("C")}}});
    f.bars << Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 99, .chord = u("C")}}});
    // This copy holds the same bar pointers and is not affected by later changes to f.bars. The
    // comparisons below are therefore about identity: an equal but newly made bar would count as a
    // needless copy.
    const QList<BarPtr> before = f.bars;
    boundBarContents(f);
    for (int k = 0; k < 2000; ++k)
        ASSERT_EQ(f.bars[k], before[k]) << k;
    EXPECT_NE(f.bars.last(), before.last());
    // In the last bar a chord block has no further bar to sound into, so 99 beats shrink to the 4
    // that remain under the default 4/4. In an earlier bar it could have run on to the song's end.
    EXPECT_EQ(f.bars.last()->chordBars[0].lengthBeats, 4);
}

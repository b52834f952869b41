// Hostile MusicXML input: entity bombs, external entities, deep nesting, huge files and absurd
// numbers end in a clear error or a song with sane values, never in a hang or a crash.
#include "io/musicxml_archive.h"
#include "io/musicxml_import.h"

#include "musicxml_test_util.h"
#include "zip_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Every beat value of the song is finite and every pitch a MIDI note.
void expectSane(const SongPtr& song, double maxBeat) {
    // Bars and notes are only checked if present, so an empty song passes; callers check the
    // number of bars themselves.
    for (const BarPtr& bar : song->bars) {
        for (const Note& n : bar->notes) {
            // The finite check also catches NaN, which a range check alone reports less clearly.
            EXPECT_TRUE(std::isfinite(n.startBeat) && n.startBeat >= 0) << n.startBeat;
            EXPECT_TRUE(std::isfinite(n.lengthBeats) && n.lengthBeats >= 0) << n.lengthBeats;
            EXPECT_LE(n.startBeat + n.lengthBeats, maxBeat);
            // Notes may have no pitch, as rests do, so the range applies only where one is set.
            if (n.pitchMidi) {
                EXPECT_TRUE(*n.pitchMidi >= 0 && *n.pitchMidi <= 127) << *n.pitchMidi;
            }
        }
        for (const ChordBar& c : bar->chordBars) {
            // Chord positions only have to be finite; maxBeat limits the notes alone.
            EXPECT_TRUE(std::isfinite(c.startBeat) && std::isfinite(c.lengthBeats));
        }
    }
}

} // namespace

// Each entity holds ten references to the one below: lol1 stands for 10 copies of "lol", lol2 for
// 100, and lol9 for 10 to the power of 9. The title uses lol9, so expanding it would fill the
// memory.
TEST(MusicXmlHostile, EntityBombIsNeverExpanded) {
    QString dtd = QStringLiteral("<!DOCTYPE score-partwise [<!ENTITY lol \"lol\">");
    for (int i = 1; i <= 9; ++i) {
        dtd += QStringLiteral("<!ENTITY lol%1 \"").arg(i);
        for (int k = 0; k < 10; ++k)
            dtd += QStringLiteral("&lol%1;").arg(i == 1 ? QString() : QString::number(i - 1));
        dtd += QStringLiteral("\">");
    }
    dtd += QStringLiteral("]>");
    // An XML declaration may only stand at the very start of a file. The DOCTYPE goes in front of
    // the score here, so everything up to the end of the score's own declaration is cut off.
    const QString text = dtd + scoreOf(measure(note(QStringLiteral("C"), 4, 4)),
                                       QStringLiteral("<work><work-title>&lol9;</work-title></work>"))
                                   .section(QStringLiteral("?>\n"), 1);
    const SongPtr song = MusicXmlImport::decode(text);
    // The limit leaves open whether the reference stays as literal text or is dropped.
    EXPECT_LT(song->title.size(), 100) << "expanded, the title would hold a thousand million characters";
    ASSERT_EQ(song->bars.size(), 1);
}

TEST(MusicXmlHostile, ExternalEntitiesAndDtdsAreNeverLoaded) {
    QTemporaryDir dir;
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    {
        // The inner block closes the file and so flushes it before decoding. If the text were
        // still in the buffer, a loaded entity would be empty and the test would pass for the
        // wrong reason.
        QFile f(secretPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TOP-SECRET");
    }
    // Three ways to pull in outside content: the external DTD, a general entity used in the title
    // and a lyric, and a parameter entity. Only %1 is a placeholder for arg(), which fills in both
    // places; "%remote;" has no digit and stays as it is.
    const QString text =
        QStringLiteral("<!DOCTYPE score-partwise SYSTEM \"file://%1\" [<!ENTITY xxe SYSTEM \"file://%1\">"
                       "<!ENTITY % remote SYSTEM \"http://127.0.0.1:9/evil.dtd\"> %remote;]>")
            .arg(secretPath) +
        scoreOf(measure(note(QStringLiteral("C"), 4, 4, QStringLiteral("<lyric><text>&xxe;</text></lyric>"))),
                QStringLiteral("<movement-title>&xxe;</movement-title>"))
            .section(QStringLiteral("?>\n"), 1);
    const SongPtr song = MusicXmlImport::decode(text);
    EXPECT_FALSE(song->title.contains(QStringLiteral("TOP-SECRET")));
    ASSERT_EQ(song->bars.size(), 1);
    EXPECT_FALSE(song->bars[0]->lyrics.contains(QStringLiteral("TOP-SECRET")));
}

TEST(MusicXmlHostile, DeepNestingEverywhere) {
    // Deep enough that a walk with one call per level would be likely to run out of stack.
    constexpr int depth = 100000;
    const QString open = QStringLiteral("<x>").repeated(depth);
    const QString close = QStringLiteral("</x>").repeated(depth);
    // Inside a measure (lyrics and harmony searches walk it), inside the header, and as the root.
    const QString inMeasure =
        scoreOf(measure(note(QStringLiteral("C"), 4, 4) + QStringLiteral("<direction>") + open +
                        QStringLiteral("<lyric><text>deep</text></lyric><harmony/>") + close +
                        QStringLiteral("</direction>")),
                QStringLiteral("<work>") + open + QStringLiteral("<work-title>T</work-title>") + close +
                    QStringLiteral("</work>"));
    const SongPtr song = MusicXmlImport::decode(inMeasure);
    // The title and the lyric are found beneath all the levels, so the search may not simply stop
    // at some depth.
    EXPECT_EQ(song->title, QStringLiteral("T"));
    ASSERT_EQ(song->bars.size(), 1);
    EXPECT_EQ(song->bars[0]->lyrics, QStringLiteral("deep"));

    // Well-formed, but the root is no score, so the error is the expected one rather than a crash.
    EXPECT_THROW(MusicXmlImport::decode(open + close), SongFormatError);
    EXPECT_THROW(MusicXmlImport::decode(open), SongFormatError) << "unclosed";

    const QString deepDoctype = QStringLiteral("<!DOCTYPE a [") + QStringLiteral("<!x ").repeated(depth) +
                                QStringLiteral(">").repeated(depth) + QStringLiteral("]>") +
                                scoreOf(measure({})).section(QStringLiteral("?>\n"), 1);
    // The inner declarations open and close in equal number, so the end of the DOCTYPE is found
    // only by keeping track of the nesting. The score behind it has one empty measure, which still
    // counts as a bar.
    EXPECT_EQ(MusicXmlImport::decode(deepDoctype)->bars.size(), 1);

    // A deep container description in a compressed file.
    const QByteArray zip = makeZip(
        {{"META-INF/container.xml", (open + close).toUtf8()}, {"score.xml", scoreOf(measure({})).toUtf8()}});
    // The container names no score file, yet score.xml has to be found in the archive.
    EXPECT_EQ(MusicXmlImport::decode(mxlEntpacken(zip))->bars.size(), 1);
}

// A file read in many chunks, with more measures than any per-measure recursion could take on
// the stack, imports whole.
TEST(MusicXmlHostile, LargeFileImportsWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.musicxml"));
    const QString oneMeasure =
        measure(harmony(QStringLiteral("C")) +
                note(QStringLiteral("E"), 4, 4, QStringLiteral("<lyric><text>la</text></lyric>")));
    constexpr int measures = 20000;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(scoreOf(oneMeasure.repeated(measures)).toUtf8());
    }
    // Makes sure the file is really large: with 20000 measures, each needs at least 53 bytes to
    // pass 1 MiB.
    ASSERT_GT(QFileInfo(path).size(), 1024 * 1024);
    const SongPtr song = MusicXmlImport::decode(musicXmlTextLesen(path));
    ASSERT_EQ(song->bars.size(), measures);
    // The last bar is checked because a cut-off or damaged tail would show there first.
    EXPECT_EQ(song->bars.back()->chordBars.at(0).chord, QStringLiteral("C"));
    EXPECT_EQ(song->bars.back()->lyrics, QStringLiteral("la"));
}

TEST(MusicXmlHostile, AbsurdNumbersGiveASaneSong) {
    // The largest signed 64-bit value: adding even 1 to it overflows, which the forward after the
    // first note would provoke.
    const QString huge = QStringLiteral("9223372036854775807");
    const struct {
        const char* what;
        QString measures;
        // Rows without a third value get 1024. The huge time signature needs its own limit:
        // 2147483647 whole notes are 4 * 2147483647 beats, and four such bars give 4 * 4 *
        // 2147483647.
        double maxBeat = 1024.0; // notes stay within 1024 beats or four bar lengths
    } cases[] = {
        {"largest duration",
         measure(
             QStringLiteral("<attributes><divisions>1</divisions></attributes>") +
             QStringLiteral("<note><pitch><step>C</step></pitch><duration>%1</duration></note>").arg(huge) +
             QStringLiteral("<forward><duration>%1</duration></forward>").arg(huge) +
             note(QStringLiteral("D"), 4, 1) + harmony(QStringLiteral("G")))},
        {"durations that overflow and negative ones",
         measure(QStringLiteral(
                     "<note><pitch><step>C</step></pitch><duration>99999999999999999999999</duration></note>"
                     "<note><pitch><step>D</step></pitch><duration>-5</duration></note>"
                     "<backup><duration>-9223372036854775808</duration></backup>") +
                 note(QStringLiteral("E"), 4, 1))},
        {"largest divisions",
         measure(QStringLiteral("<attributes><divisions>%1</divisions></attributes>").arg(huge) +
                 note(QStringLiteral("C"), 4, 1) +
                 harmony(QStringLiteral("F"), QStringLiteral("major"),
                         QStringLiteral("<offset>1e308</offset>")))},
        {"zero and negative divisions are ignored",
         measure(QStringLiteral("<attributes><divisions>0</divisions></attributes>") +
                 note(QStringLiteral("C"), 4, 2)) +
             measure(QStringLiteral("<attributes><divisions>-4</divisions></attributes>") +
                     note(QStringLiteral("C"), 4, 2))},
        {"huge offsets", measure(note(QStringLiteral("C"), 4, 1) +
                                 harmony(QStringLiteral("C"), QStringLiteral("major"),
                                         QStringLiteral("<offset>1e400</offset>")) +
                                 harmony(QStringLiteral("D"), QStringLiteral("major"),
                                         QStringLiteral("<offset>-1e308</offset>")))},
        {"huge time signature and multiple rest",
         measure(
             QStringLiteral(
                 "<attributes><time><beats>2147483647</beats><beat-type>1</beat-type></time>"
                 "<measure-style><multiple-rest>2147483647</multiple-rest></measure-style></attributes>") +
             QStringLiteral("<note><pitch><step>C</step></pitch><duration>%1</duration></note>").arg(huge)) +
             measure(QStringLiteral(
                 "<attributes><time><beats>99999999999</beats><beat-type>4</beat-type></time></attributes>")),
         4.0 * 4.0 * 2147483647.0},
        {"many notes in one measure", measure(note(QStringLiteral("C"), 4, 1000000).repeated(20000))},
    };
    for (const auto& c : cases) {
        // Failures inside expectSane point to its own lines; the trace adds which row was being
        // decoded.
        SCOPED_TRACE(c.what);
        const SongPtr song = MusicXmlImport::decode(scoreOf(c.measures));
        expectSane(song, c.maxBeat);
        // expectSane has nothing to check in a song without bars, so this keeps such a song from
        // passing.
        EXPECT_FALSE(song->bars.isEmpty());
    }
}

// Refused rests over a long run are also checked for time in bench_musicxml_import.
TEST(MusicXmlHostile, MultipleRestsReachingPastATimeChangeAreRefused) {
    // Every one of the first m measures asks for a rest that reaches past the time change in
    // measure m, so each is refused.
    constexpr int m = 300;
    QString measures;
    for (int i = 0; i < 2 * m; ++i) {
        if (i < m) {
            // The rest asked for in measure i covers i to i + 300. From measure 0 it just includes
            // the change at 300, and from measure 299 it ends at 599, the last measure. It never
            // runs past the end of the song, so the time change is the only reason to refuse it.
            measures += measure(QStringLiteral("<attributes><measure-style><multiple-rest>%1</multiple-rest>"
                                               "</measure-style></attributes>")
                                    .arg(m + 1));
        } else if (i == m) {
            measures += measure(QStringLiteral(
                "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"));
        } else {
            measures += measure({});
        }
    }
    const SongPtr song = MusicXmlImport::decode(scoreOf(measures));
    // A refused rest leaves its measures in place, one bar each.
    ASSERT_EQ(song->bars.size(), 2 * m);
    for (int i = 0; i < m; ++i)
        ASSERT_FALSE(song->bars[i]->multiRestCount.has_value()) << i;
    EXPECT_EQ(song->bars[m]->timeSigNumerator, 3);
}

// MusicXML import of a lead sheet from text: N measures, each with two chord symbols, four
// notes with lyrics, and now and then endings, repeats and a rehearsal mark; and of N measures of
// refused multi-bar rests. Both must grow linearly.
#include "io/musicxml_import.h"

#include <benchmark/benchmark.h>

namespace {

// Builds two kinds of MusicXML score in memory and times the importer's decoding of each over a
// range of sizes. Each benchmark has its own text builder, which runs once before the timed loop,
// so string building stays out of the measured time. The text is then decoded anew in each
// iteration, and the measure count is handed to the library as N for the linear fit. The builders
// share no state, and their output depends only on the measure count, so runs are comparable.
QString scoreText(int measures) {
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
                               "<work><work-title>Bench</work-title></work><part-list><score-part id=\"P1\">"
                               "<part-name>Lead</part-name></score-part></part-list><part id=\"P1\">");
    static const char* const steps[] = {"C", "D", "E", "F", "G", "A", "B"};
    for (int i = 0; i < measures; ++i) {
        s += QStringLiteral("<measure number=\"%1\">").arg(i + 1);
        if (i == 0) {
            // Divisions of 24 per quarter make each note's duration of 24 one beat, so the four
            // notes fill the 4/4 measure. Written once, these attributes hold for all later
            // measures.
            s += QStringLiteral("<attributes><divisions>24</divisions><key><fifths>-1</fifths></key>"
                                "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign></"
                                "clef></attributes>");
        }
        if (i % 8 == 0)
            s += QStringLiteral(
                "<direction><direction-type><rehearsal>A</rehearsal></direction-type></direction>");
        // Measures 15 and 16 of each 16 carry the endings: i = 14 opens and closes ending 1 and
        // repeats back, i = 15 closes ending 2.
        if (i % 16 == 14)
            s += QStringLiteral("<barline location=\"left\"><ending number=\"1\" type=\"start\"/></barline>");
        s += QStringLiteral(
                 "<harmony><root><root-step>%1</root-step></root><kind>minor-seventh</kind></harmony>")
                 .arg(QLatin1String(steps[i % 7]));
        for (int n = 0; n < 4; ++n) {
            // Written before the third note, so the second chord falls on beat 3.
            if (n == 2)
                s += QStringLiteral("<harmony><root><root-step>G</root-step></root><kind "
                                    "text=\"7\">dominant</kind></harmony>");
            // The four steps climb from the measure's root and wrap after B: i = 5 gives A, B, C,
            // D.
            s += QStringLiteral(
                     "<note><pitch><step>%1</step><octave>4</octave></pitch><duration>24</duration><voice>1</"
                     "voice>"
                     "<type>quarter</type><lyric><syllabic>single</syllabic><text>la</text></lyric></note>")
                     .arg(QLatin1String(steps[(i + n) % 7]));
        }
        if (i % 16 == 14)
            s += QStringLiteral("<barline location=\"right\"><ending number=\"1\" type=\"stop\"/><repeat "
                                "direction=\"backward\"/></barline>");
        if (i % 16 == 15)
            s += QStringLiteral(
                "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline>");
        s += QStringLiteral("</measure>");
    }
    return s + QStringLiteral("</part></score-partwise>");
}

void BM_MusicXmlImport(benchmark::State& state) {
    const QString text = scoreText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The song is released at the end of each iteration, so the time includes letting go of
        // it.
        cv::SongPtr song = cv::MusicXmlImport::decode(text);
        benchmark::DoNotOptimize(song);
    }
    state.SetComplexityN(state.range(0));
    // The text is pure ASCII, so its count of UTF-16 units equals its size in UTF-8 bytes.
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_MusicXmlImport)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The first half of the measures each asks for a multi-bar rest reaching past the time change in
// the middle, so every one is refused; checking bar by bar would make this quadratic.
QString refusedMultiRestsText(int measures) {
    const int half = measures / 2;
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
                               "<part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">");
    for (int i = 0; i < measures; ++i) {
        s += QStringLiteral("<measure number=\"%1\">").arg(i + 1);
        if (i < half) {
            // A length of half + 1 is the shortest that takes even the first measure's rest over
            // the change. With 7500 measures, half is 3750: the rest at index 0 covers 0 to 3750,
            // where the time changes, and the one at 3749 ends at 7499, the last measure. With an
            // even count, then, no rest runs past the end of the score.
            s += QStringLiteral("<attributes><measure-style><multiple-rest>%1</multiple-rest></measure-style>"
                                "</attributes>")
                     .arg(half + 1);
        } else if (i == half) {
            s += QStringLiteral(
                "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>");
        }
        s += QStringLiteral("</measure>");
    }
    return s + QStringLiteral("</part></score-partwise>");
}

void BM_MusicXmlImportRefusedMultiRests(benchmark::State& state) {
    const QString text = refusedMultiRestsText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cv::SongPtr song = cv::MusicXmlImport::decode(text);
        benchmark::DoNotOptimize(song);
    }
    state.SetComplexityN(state.range(0));
}
// From 7500 to 60000 the size grows eightfold, so linear work takes about 8 times as long and
// quadratic work about 64 times.
BENCHMARK(BM_MusicXmlImportRefusedMultiRests)
    ->Arg(7500)
    ->Arg(15000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();

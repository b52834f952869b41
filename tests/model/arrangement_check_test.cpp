// Findings of the arrangement check, their order, and the runs of the playing order.
#include "model/arrangement_check.h"

#include "song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

using K = ArrangementIssueKind;
using L = ArrangementLink;

// Bars count from 0. `bar` is empty for a finding about the whole order, and `related` holds
// further bars of the same finding: bars 1 and 2 that never sound are one error at 1 with {2}.
ArrangementIssue err(K kind, std::optional<int> bar, QList<int> related = {}) {
    return {kind, ArrangementSeverity::fehler, bar, related};
}
ArrangementIssue hint(K kind, int bar) {
    return {kind, ArrangementSeverity::hinweis, bar, {}};
}

// A run covers `first` to `last` inclusive, and `link` says how it was reached. `skipped` lists
// the bars jumped over on the way in: with endings on bars 2 and 3, the second pass plays 0 to 1,
// leaves out 2 and starts a new run at 3. The parameters put `skipped` before `labels`, while the
// struct takes them the other way round.
ArrangementSegment seg(int first, int last, L link, QList<int> skipped = {}, QStringList labels = {},
                       bool seen = false) {
    return {first, last, labels, skipped, link, seen};
}

// One song and its expected report. `changes` pairs a bar index with what differs from a plain
// bar; the other bars stay plain.
struct CheckCase {
    const char* name;
    int bars;
    QList<std::pair<int, Bar::Changes>> changes;
    QList<VoltaPairPtr> voltas;
    // Compared in order: a finding without a bar first, then errors, then hints, each group by
    // bar. An error can therefore precede a hint on an earlier bar, as with bar 3 before bar 2 in
    // the endings without a repeat end.
    QList<ArrangementIssue> issues;
    // Left empty, the runs are not compared at all. In the D.S. al Coda row, bars 0 to 4 play, the
    // jump goes back to the segno at 1, To Coda leaves after 3, and the coda starts at 5 with 4
    // skipped.
    QList<ArrangementSegment> segments;
};

// Shows kind and bar, with "-" for no bar. Severity and related bars are left out, so a difference
// in those alone does not appear in this text.
std::string describe(const QList<ArrangementIssue>& issues) {
    std::string s;
    for (const auto& i : issues) {
        s += enumName(i.kind).toStdString() + "@" + (i.bar ? std::to_string(*i.bar) : "-") + " ";
    }
    return s;
}

} // namespace

TEST(ArrangementCheck, Reports) {
    // Without a repeat count the passage plays twice: an end at bar 1 of four gives the runs 0 to
    // 1 and 0 to 3.
    const Bar::Changes repeatEnd{.endBarline = Barline::repeatEnd};
    // A repeat end can sit inside an ending that the first pass skips. With bars 1 and 2 reserved
    // for pass 2, playing goes from 0 straight to 3, never meets the repeat end at 2, and so no
    // second pass comes about. Hiding bar 2 removes it from the list of silent bars and drops the
    // error about the repeat, but the hint about the last ending remains.
    const CheckCase cases[] = {
        {"no marks", 4, {}, {}, {}, {seg(0, 3, L::anfang)}},
        {"al Coda without segno, coda and To Coda",
         3,
         {{1, jumpAt(JumpInstruction::dsAlCoda)}},
         {},
         {err(K::dsOhneSegno, 1), err(K::alCodaOhneCoda, 1), err(K::alCodaOhneToCoda, 1)},
         {seg(0, 2, L::anfang)}},
        {"a segno without D.S.",
         3,
         {{1, {.segnoMarker = true}}},
         {},
         {hint(K::segnoOhneDs, 1)},
         {seg(0, 2, L::anfang)}},
        {"two segnos and one D.S.",
         5,
         {{1, {.segnoMarker = true}}, {2, {.segnoMarker = true}}, {3, jumpAt(JumpInstruction::ds)}},
         {},
         {hint(K::zweitesSegno, 2)},
         {seg(0, 3, L::anfang), seg(1, 4, L::dalSegno)}},
        {"marks that nothing uses",
         6,
         {{1, {.codaMarker = true}},
          {2, {.fineMarker = true}},
          {3, {.codaMarker = true}},
          {4, jumpAt(JumpInstruction::toCoda)}},
         {},
         {hint(K::codaOhneAlCoda, 1), hint(K::fineOhneAlFine, 2), hint(K::zweiteCoda, 3),
          hint(K::toCodaOhneAlCoda, 4)},
         {seg(0, 5, L::anfang)}},
        {"al Fine without Fine plays on",
         3,
         {{2, jumpAt(JumpInstruction::dcAlFine)}},
         {},
         {err(K::alFineOhneFine, 2)},
         {seg(0, 2, L::anfang), seg(0, 2, L::daCapo, {}, {}, true)}},
        {"a plain repeat", 4, {{1, repeatEnd}}, {}, {}, {seg(0, 1, L::anfang), seg(0, 3, L::wiederholung)}},
        {"first and second ending",
         5,
         {{0, {.leadingRepeat = true}}, {2, repeatEnd}},
         {VoltaPair::make(2, 2, 3, 3)},
         {},
         {seg(0, 2, L::anfang), seg(0, 1, L::wiederholung), seg(3, 4, L::uebersprungen, {2})}},
        {"D.S. al Coda",
         7,
         {{1, {.segnoMarker = true}},
          {3, jumpAt(JumpInstruction::toCoda)},
          {4, jumpAt(JumpInstruction::dsAlCoda)},
          {5, {.codaMarker = true}}},
         {},
         {},
         {seg(0, 4, L::anfang), seg(1, 3, L::dalSegno), seg(5, 6, L::zurCoda, {4})}},
        {"an only ending with the repeat end",
         3,
         {{1, repeatEnd}},
         {voltaGroup({{.firstBar = 1, .lastBar = 1, .passes = {1}}})},
         {hint(K::letzteVoltaMitWiederholung, 1)},
         {seg(0, 1, L::anfang), seg(0, 0, L::wiederholung), seg(2, 2, L::uebersprungen, {1})}},
        {"endings without any repeat end",
         5,
         {},
         {VoltaPair::make(2, 2, 3, 3)},
         {err(K::taktKlingtNie, 3), hint(K::voltaOhneWiederholung, 2)},
         {seg(0, 2, L::anfang), seg(4, 4, L::uebersprungen, {3})}},
        {"an ending only for the second pass of a repeat that never acts",
         4,
         {{0, {.leadingRepeat = true}}, {2, repeatEnd}},
         {voltaGroup({{.firstBar = 1, .lastBar = 2, .passes = {2}}})},
         {err(K::taktKlingtNie, 1, {2}), err(K::wiederholungGreiftNie, 2),
          hint(K::letzteVoltaMitWiederholung, 2)},
         {seg(0, 0, L::anfang), seg(3, 3, L::uebersprungen, {1, 2})}},
        {"hidden bars are not reported",
         4,
         {{0, {.leadingRepeat = true}}, {2, {.endBarline = Barline::repeatEnd, .hidden = true}}},
         {voltaGroup({{.firstBar = 1, .lastBar = 2, .passes = {2}}})},
         {err(K::taktKlingtNie, 1), hint(K::letzteVoltaMitWiederholung, 2)},
         {seg(0, 0, L::anfang), seg(3, 3, L::uebersprungen, {1, 2})}},
        {"a runaway repeat: no bar first, errors before hints",
         6,
         {{0, {.segnoMarker = true}}, {3, {.endBarline = Barline::repeatEnd, .repeatCount = 1000}}},
         {},
         {err(K::ablaufDrehtSich, std::nullopt), err(K::taktKlingtNie, 4, {5}), hint(K::segnoOhneDs, 0)},
         {}}, // its runs: RunawayOrderIsCutIntoRunsToo
        {"endings beyond the song's end",
         4,
         {},
         {voltaGroup({{.firstBar = 8, .lastBar = 12}})},
         {hint(K::voltaOhneWiederholung, 8)},
         {seg(0, 3, L::anfang)}},
    };
    for (const CheckCase& c : cases) {
        const SongPtr s = songOf(barsWith(c.bars, c.changes), {.voltaPairs = c.voltas});
        const ArrangementReport r = checkArrangement(*s);
        EXPECT_EQ(r.issues, c.issues) << c.name << ": " << describe(r.issues);
        if (!c.segments.isEmpty()) {
            EXPECT_EQ(r.segments, c.segments) << c.name;
        }
        // Played bars are counted with their repetitions, so the number can exceed the length of
        // the song.
        EXPECT_EQ(r.gespielteTakte(), r.order.size()) << c.name;
    }
}

TEST(ArrangementCheck, EmptySong) {
    const ArrangementReport r = checkArrangement(*songOf({}));
    EXPECT_TRUE(r.issues.isEmpty());
    EXPECT_TRUE(r.segments.isEmpty());
    EXPECT_EQ(r.gespielteTakte(), 0);
}

// Labels are trimmed, and a blank one adds nothing. A run counts as seen when the same first and
// last bar came up together before: the second 0 to 3 does, the closing 0 to 4 does not, although
// four of its bars have already played.
TEST(ArrangementCheck, RunsCarryTheirLabelsAndRepeatsAreSeenBefore) {
    const SongPtr s = songOf(barsWith(5, {{0, {.sectionLabel = QStringLiteral("  A ")}},
                                          {1, {.sectionLabel = QStringLiteral("  ")}},
                                          {2, {.sectionLabel = QStringLiteral("B")}},
                                          {3, {.endBarline = Barline::repeatEnd, .repeatCount = 3}},
                                          {4, {.sectionLabel = QStringLiteral("C")}}}));
    const ArrangementReport r = checkArrangement(*s);
    EXPECT_TRUE(r.issues.isEmpty());
    // A count of 3 means three passes in total. The third does not jump back but runs on into bar
    // 4, so both belong to one run.
    EXPECT_EQ(r.order, (QList<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4}));
    EXPECT_EQ(r.segments, (QList<ArrangementSegment>{seg(0, 3, L::anfang, {}, {"A", "B"}),
                                                     seg(0, 3, L::wiederholung, {}, {"A", "B"}, true),
                                                     seg(0, 4, L::wiederholung, {}, {"A", "B", "C"})}));
}

TEST(ArrangementCheck, RunawayOrderIsCutIntoRunsToo) {
    const SongPtr s = songOf(barsWith(4, {{3, {.endBarline = Barline::repeatEnd, .repeatCount = 100}}}));
    const ArrangementReport r = checkArrangement(*s);
    EXPECT_EQ(r.issues, (QList<ArrangementIssue>{err(K::ablaufDrehtSich, std::nullopt)}));
    // A hundred passes of 4 bars would be 400. The order is cut at 384, which is 96 whole passes
    // and therefore 96 runs, the last of them at index 95.
    EXPECT_EQ(r.gespielteTakte(), 384);
    ASSERT_EQ(r.segments.size(), 96);
    EXPECT_EQ(r.segments[0], seg(0, 3, L::anfang));
    EXPECT_EQ(r.segments[95], seg(0, 3, L::wiederholung, {}, {}, true));
}

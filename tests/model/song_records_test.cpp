// Song, bar, chord-block, note, volta and free-text records: defaults, copyWith, equality, texts.
#include "model/number_format.h"
#include "model/song.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace cv;

// Checks the song's records as plain values and shared objects: what make fills in, what copyWith
// carries over, what counts as equal, and which texts come out. Songs, bars, endings and free
// texts are handled through pointers, so comparing two of them asks whether they are the same
// object, while chord blocks and notes compare by content. An edit goes through copyWith, which
// leaves the source as it was and returns a changed copy. The number texts are checked against the
// standard library's own conversions.
TEST(SongRecords, DefaultSongHasTableDefaults) {
    const SongPtr s = Song::make();
    EXPECT_TRUE(s->bars.isEmpty());
    EXPECT_EQ(s->timeSigNumerator, 4);
    EXPECT_EQ(s->timeSigDenominator, 4);
    EXPECT_EQ(s->tempoBpm, 120);
    EXPECT_EQ(s->keyName, QStringLiteral("C-Dur"));
    EXPECT_EQ(s->clef, Clef::violin);
    EXPECT_EQ(s->barsPerLine, 4);
    EXPECT_FALSE(s->firstLineBarsPerLine.has_value());
}

TEST(SongRecords, CopyWithCarriesFieldsWithoutParameter) {
    const SongPtr s = Song::make({.barsPerLine = 3,
                                  .firstLineBarsPerLine = 2,
                                  .modus = SongModus::modeB,
                                  .style = ChordStyle::slashFree,
                                  .lineAutoChordNotes = {{1, AutoChordNotesMode::triad}}});
    const SongPtr t =
        s->copyWith({.bars = QList<BarPtr>{Bar::make(), Bar::make()}, .title = QStringLiteral("X")});
    EXPECT_NE(s, t);
    EXPECT_EQ(t->title, QStringLiteral("X"));
    EXPECT_EQ(t->firstLineBarsPerLine, 2);
    EXPECT_EQ(t->modus, SongModus::modeB);
    EXPECT_EQ(t->style, ChordStyle::slashFree);
    EXPECT_EQ(t->lineAutoChordNotes.value(1), AutoChordNotesMode::triad);
    // Even an empty change gives a new object, so unequal pointers do not prove that the contents
    // differ.
    EXPECT_NE(s->copyWith({}), s) << "every copyWith makes a new object";
}

TEST(SongRecords, BarCopyWithClearFlagsWin) {
    const BarPtr plain = Bar::make();
    // A numerator without a denominator is stored but does not make a signature of the bar's own;
    // both halves are needed.
    EXPECT_FALSE(plain->copyWith({.timeSigNumerator = 3})->hasOwnTimeSig());
    // A field left out of the changes means keep, so removing a value needs a flag of its own. The
    // flag beats a value given in the same call and empties both halves of the signature.
    const BarPtr cleared = plain->copyWith({.timeSigNumerator = 3, .clearTimeSig = true});
    EXPECT_FALSE(cleared->timeSigNumerator.has_value());
    EXPECT_FALSE(cleared->timeSigDenominator.has_value());
    const BarPtr withRest = plain->copyWith({.multiRestCount = 4});
    EXPECT_EQ(withRest->multiRestCount, 4);
    EXPECT_FALSE(withRest->copyWith({.multiRestCount = 5, .clearMultiRest = true})->multiRestCount);
    const BarPtr bound = Bar::make({.bindingOverride = true});
    EXPECT_EQ(bound->copyWith({.lyrics = QStringLiteral("la")})->bindingOverride, true);
}

TEST(SongRecords, ChordBarAndNoteCompareByValue) {
    const ChordBar a{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("C")};
    ChordBar b = a;
    EXPECT_EQ(a, b);
    // Equal values must hash alike, or a lookup in a QHash could miss an entry that is present.
    EXPECT_EQ(qHash(a), qHash(b));
    b.ctId = QStringLiteral("x");
    EXPECT_NE(a, b);
    EXPECT_FALSE(b.copyWith({.ctId = QStringLiteral("y"), .clearCtId = true}).ctId.has_value());

    const Note n{.startBeat = 1, .lengthBeats = 1, .pitchMidi = 60};
    Note m = n;
    EXPECT_EQ(qHash(n), qHash(m));
    m.forcedAcc = 1;
    EXPECT_NE(n, m);
    EXPECT_FALSE(m.copyWith({.forcedAcc = 0, .clearForcedAcc = true}).forcedAcc.has_value());
}

TEST(SongRecords, NoChordSlashAndBlankTests) {
    struct Case {
        const char* chord;
        bool noChord;
        bool slash;
    };
    // The no-chord mark is recognised in any mix of cases, whereas the slash must match exactly: a
    // leading space already makes it something else.
    for (const Case& c : {Case{"N.C.", true, false}, Case{"n.c.", true, false}, Case{"N.c.", true, false},
                          Case{"/", false, true}, Case{" /", false, false}, Case{"C", false, false}}) {
        const ChordBar cb{.startBeat = 0, .lengthBeats = 4, .chord = QString::fromLatin1(c.chord)};
        EXPECT_EQ(cb.isNoChord(), c.noChord) << c.chord;
        EXPECT_EQ(cb.isSlash(), c.slash) << c.chord;
    }
    // The two blank tests differ in strictness. A chord text of one space passes as blank but
    // keeps the bar from being blank for a multi-bar rest; lyrics stand in the way of neither.
    const BarPtr spaceOnly =
        Bar::make({.chordBars = {{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral(" ")}}});
    EXPECT_TRUE(spaceOnly->isBlank());
    EXPECT_FALSE(spaceOnly->isBlankForMultiRest());
    const BarPtr lyricsOnly = Bar::make({.lyrics = QStringLiteral("la la")});
    EXPECT_TRUE(lyricsOnly->isBlank());
    EXPECT_TRUE(lyricsOnly->isBlankForMultiRest());
    EXPECT_FALSE(Bar::make({.slashes = BarSlashes::off})->effectiveSlashes(true));
    EXPECT_TRUE(Bar::make({.slashes = BarSlashes::on})->effectiveSlashes(false));
    EXPECT_TRUE(Bar::make()->effectiveSlashes(true));
}

TEST(SongRecords, ABarsOwnModeAndNotationWinOverTheGlobalOnesItOtherwiseInherits) {
    EXPECT_TRUE(Bar::make({.modus = BarModus::modeB})->effectiveModeB(SongModus::modeA));
    EXPECT_FALSE(Bar::make({.modus = BarModus::modeA})->effectiveModeB(SongModus::modeB));
    EXPECT_TRUE(Bar::make()->effectiveModeB(SongModus::modeB));
    EXPECT_FALSE(Bar::make()->effectiveModeB(SongModus::modeA));

    // Inheriting, the setting of the mode the bar is drawn in counts.
    const BarPtr inherits = Bar::make();
    // These two calls differ in their first argument alone, and the result follows it; the
    // differing values of the other two show which one decides.
    EXPECT_TRUE(inherits->effectiveShowNotation(true, false, true));
    EXPECT_FALSE(inherits->effectiveShowNotation(false, false, true));
    EXPECT_TRUE(Bar::make({.showNotation = BarShowNotation::on})->effectiveShowNotation(false, false, false));
    EXPECT_FALSE(Bar::make({.showNotation = BarShowNotation::off})->effectiveShowNotation(true, true, true));
}

TEST(SongRecords, DebugTexts) {
    const ChordBar cb{.startBeat = 0,
                      .lengthBeats = 4,
                      .chord = QStringLiteral("Am7"),
                      .preExtension = 0.25,
                      .hideInPrintMode = true,
                      .bowToNext = BowToNext::tie,
                      .ctId = QStringLiteral("ct1")};
    // Flags and optional values appear when they are set, in a fixed order. Note texts work the
    // same way, and a rest is written without a pitch.
    EXPECT_EQ(
        cb.debugText(),
        QStringLiteral("ChordBar(start: 0.0, len: 4.0, chord: \"Am7\", pre: 0.25, hidden, tie, ct: ct1)"));
    const Note n{.startBeat = 1.5,
                 .lengthBeats = 1.0 / 3,
                 .pitchMidi = 64,
                 .bowToNext = BowToNext::slur,
                 .tupletRatio = 3,
                 .tupletIndex = 1};
    EXPECT_EQ(n.debugText(),
              QStringLiteral("Note(start: 1.5, len: 0.3333333333333333, pitch: 64, slur, tup3[1])"));
    EXPECT_EQ(Note({.startBeat = 2, .lengthBeats = 1, .isRest = true}).debugText(),
              QStringLiteral("Note(start: 2.0, len: 1.0, rest)"));
    EXPECT_EQ(enumDebugText(SongFeel::none), QStringLiteral("SongFeel.none"));
    EXPECT_EQ(enumDebugText(Barline::repeatBoth), QStringLiteral("Barline.repeatBoth"));
}

TEST(SongRecords, RealsAreWrittenShortestWithWholeValuesEndingInPointZero) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values keep a ".0" so that they still read as reals, and negative zero keeps its sign.
    // Among these rows plain digits reach up to 1e20 and down to 0.00001; 1e21 and 1e-7 are
    // written with an exponent.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {4.0, "4.0"},
        {0.5, "0.5"},
        {-2.0, "-2.0"},
        {100000.0, "100000.0"},
        {3e6, "3000000.0"},
        {1e15, "1000000000000000.0"},
        {1e20, "100000000000000000000.0"},
        {9007199254740991.0, "9007199254740991.0"},
        {-9007199254740992.0, "-9007199254740992.0"},
        {18014398509481988.0, "18014398509481988.0"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1e-7, "1e-7"},
        {-2.5e-10, "-2.5e-10"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {190.2235649546828, "190.2235649546828"},
        {7.123529411764705, "7.123529411764705"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortestReal(c.value), c.text) << c.text;
    EXPECT_EQ(Note({.startBeat = 100000, .lengthBeats = 0.00001}).debugText(),
              QStringLiteral("Note(start: 100000.0, len: 0.00001)"));

    // Any double: reads back exactly, with no more significant digits than the shortest form.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns spread over all exponents, unlike random numbers from a range.
        // Infinities and NaNs turn up among them and are skipped, as they have no digits to
        // compare.
        const std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string text = shortestReal(v);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Compares bits, not values, because == would accept 0.0 for -0.0.
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        char buf[64];
        // Without a precision, to_chars writes the fewest digits that still read back exactly,
        // which makes it the yardstick. It adds no terminating null, so the returned end pointer
        // sets the string's length.
        const std::string sci(buf,
                              std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr);
        // Reduces a number to its digits without sign, point, exponent or outer zeros, so that
        // different layouts can be compared: "100000.0" and "1e+05" both become "1".
        const auto significant = [](const std::string& s) {
            std::string d;
            for (char ch : s.substr(0, s.find_first_of("eE"))) {
                if (ch >= '0' && ch <= '9') d += ch;
            }
            // For zero, find_first_not_of returns npos and the whole string goes; npos + 1 then
            // wraps to 0, and the second erase works on an empty string.
            d.erase(0, d.find_first_not_of('0'));
            d.erase(d.find_last_not_of('0') + 1);
            return d;
        };
        ASSERT_EQ(significant(text), significant(sci)) << text;
    }
}

TEST(SongRecords, VoltaPairFromFourBars) {
    const VoltaPairPtr g = VoltaPair::make(4, 5, 6, 7);
    ASSERT_EQ(g->endings.size(), 2);
    EXPECT_EQ(g->endings[0]->passes, QList<int>{1});
    EXPECT_EQ(g->endings[1]->passes, QList<int>{2});
    EXPECT_EQ(g->volta2FirstBar(), 6);
    EXPECT_EQ(g->endings[0]->definitiveLastBar(), 5);
    EXPECT_FALSE(g->endings[0]->hasSecondSegment());

    // A second segment with a first bar but no last bar is incomplete: bar 9 counts as a segment
    // start but not as a continuation, and the ending still finishes at bar 5. With one ending in
    // the group, volta2FirstBar falls back to that ending's first bar, 4.
    const VoltaPairPtr half =
        VoltaPair::make({VoltaEnding::make({.firstBar = 4, .lastBar = 5, .firstBar2 = 9})});
    EXPECT_FALSE(half->isContinuationSegment(9));
    EXPECT_TRUE(half->isSegmentStart(9));
    EXPECT_EQ(half->endings[0]->definitiveLastBar(), 5);
    EXPECT_EQ(half->volta2FirstBar(), 4);

    // With both ends given, bars 4 to 6 continue the first ending, so its last bar moves from 3 to
    // 6.
    const VoltaPairPtr split = VoltaPair::make(2, 3, 8, 8, {.volta1FirstBar2 = 4, .volta1LastBar2 = 6});
    EXPECT_TRUE(split->isContinuationSegment(5));
    EXPECT_EQ(split->endings[0]->definitiveLastBar(), 6);
}

TEST(SongRecords, VoltaLabels) {
    struct Case {
        QList<int> passes;
        int number;
        const char16_t* label;
    };
    // An empty list falls back to the ending's number. Otherwise the passes are sorted, and two or
    // more that rise by one each are joined as a range, so {3, 1, 2} reads like {1, 2, 3}. One gap
    // or duplicate makes the whole list appear singly, as in {1, 2, 4}. The search for neighbours
    // must not overflow at the int limits, where INT_MAX + 1 and 1 - INT_MIN would.
    const Case cases[] = {
        {{}, 1, u"1."},
        {{}, 2, u"2."},
        {{3, 1, 2}, 1, u"1.\u20133."},
        {{1, 2}, 1, u"1.\u20132."},
        {{1, 3}, 1, u"1.,3."},
        {{2}, 1, u"2."},
        {{1, 1}, 1, u"1.,1."},
        {{1, 2, 4}, 1, u"1.,2.,4."},
        // Passes read from a damaged file may sit at the int limits.
        {{INT_MAX, INT_MAX}, 1, u"2147483647.,2147483647."},
        {{INT_MAX, INT_MAX - 1}, 1, u"2147483646.\u20132147483647."},
        {{INT_MIN, 1}, 1, u"-2147483648.,1."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voltaEndingLabel(c.passes, c.number), QString::fromUtf16(c.label));
}

TEST(SongRecords, FirstEndingPassCountSetsRepeatCount) {
    QList<BarPtr> bars;
    for (int i = 0; i < 8; ++i)
        bars << Bar::make();
    const VoltaPairPtr g = VoltaPair::make(4, 5, 6, 7);
    EXPECT_EQ(firstEndingPassCount(*g), 1);

    // The first ending gets passes 1 to 3 and the second the one after, 4. The repeat count goes
    // on the last bar of the first ending, bar 5, and is one higher than the pass count because
    // the final pass is counted too.
    auto [g3, bars3] = voltaWithFirstEndingPassCount(g, bars, 3);
    EXPECT_EQ(g3->endings[0]->passes, (QList<int>{1, 2, 3}));
    EXPECT_EQ(g3->endings[1]->passes, QList<int>{4});
    EXPECT_EQ(bars3[5]->repeatCount, 4);
    EXPECT_EQ(bars3[4], bars[4]) << "other bars are shared";
    EXPECT_EQ(firstEndingPassCount(*g3), 3);

    // g and bars still hold their old values here, since the call above returned new ones. A count
    // of 0 is raised to 1.
    auto [g0, bars0] = voltaWithFirstEndingPassCount(g, bars, 0);
    EXPECT_EQ(g0->endings[0]->passes, QList<int>{1});
    EXPECT_EQ(g0->endings[1]->passes, QList<int>{2});
    EXPECT_EQ(bars0[5]->repeatCount, 2);

    // Without a second ending to renumber, the repeat count is still the pass count plus one.
    const VoltaPairPtr single = VoltaPair::make({VoltaEnding::make({.firstBar = 1, .lastBar = 2})});
    auto [s2, barsS] = voltaWithFirstEndingPassCount(single, bars, 2);
    ASSERT_EQ(s2->endings.size(), 1);
    EXPECT_EQ(s2->endings[0]->passes, (QList<int>{1, 2}));
    EXPECT_EQ(barsS[2]->repeatCount, 3);

    const VoltaPairPtr outside = VoltaPair::make(40, 50, 60, 70);
    auto [o, barsO] = voltaWithFirstEndingPassCount(outside, bars, 2);
    EXPECT_EQ(barsO, bars) << "an ending past the last bar leaves the bars alone";
}

TEST(SongRecords, FreeTextCopyWithKeepsIdentityFields) {
    const FreeTextPtr t = FreeTextAnnotation::make({.id = QStringLiteral("a"),
                                                    .position = {1, 2},
                                                    .linkedBarIdx = 3,
                                                    .linkedBeatPos = 1.5,
                                                    .isChordTextblock = true});
    const FreeTextPtr u = t->copyWith({.text = QStringLiteral("hi")});
    EXPECT_EQ(u->id, QStringLiteral("a"));
    EXPECT_EQ(u->linkedBeatPos, 1.5);
    EXPECT_TRUE(u->isChordTextblock);
    EXPECT_EQ(u->linkedBarIdx, 3);
    EXPECT_EQ(u->text, QStringLiteral("hi"));
}

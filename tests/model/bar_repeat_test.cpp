// Whether a bar may become a one-bar repeat, the typed "%" rule and accepted chord entries.
#include "model/bar_repeat.h"

#include "song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(BarRepeat, BlockReasons) {
    using R = BarRepeatBlock;
    const BarPtr c = Bar::make({.chordBars = {chord("C")}});
    const BarPtr blank = Bar::make({.chordBars = {chord("  ")}});
    const BarPtr rep = Bar::make({.repeatPrevBar = true});
    const BarPtr head = Bar::make({.multiRestCount = 2});
    const struct {
        const char* name;
        QList<BarPtr> bars;
        int bar;
        std::optional<R> reason;
    } rows[] = {
        {"allowed", {c, Bar::make()}, 1, std::nullopt},
        {"first bar", {c, Bar::make()}, 0, R::firstBar},
        {"below the bars", {c, Bar::make()}, -1, R::outOfRange},
        {"past the bars", {c, Bar::make()}, 2, R::outOfRange},
        {"over a run of repeats", {c, rep, rep, Bar::make()}, 3, std::nullopt},
        {"only a blank block before", {blank, Bar::make()}, 1, R::nothingToRepeat},
        {"repeats back to bar 0", {rep, rep, Bar::make()}, 2, R::nothingToRepeat},
        {"a rest's head", {c, head, Bar::make()}, 1, R::inMultiRest},
        {"covered by a rest", {c, head, Bar::make()}, 2, R::inMultiRest},
        {"a count of 1 is no rest", {c, Bar::make({.multiRestCount = 1})}, 1, std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(barRepeatBlockReason(*songOf(r.bars), r.bar), r.reason) << r.name;
    EXPECT_EQ(barRepeatBlockReason(*songOf({}), 0), R::outOfRange);
}

TEST(BarRepeat, TypedRepeatSign) {
    const BarPtr plain = Bar::make({.chordBars = {chord("C")}, .lyrics = QStringLiteral("la")});
    const BarPtr repeat = Bar::make({.repeatPrevBar = true, .lyrics = QStringLiteral("la")});

    // " % " in any block makes a repeat without blocks; other fields stay.
    const BarPtr typed =
        Bar::make({.chordBars = {chord("F", 0, 2), chord(" % ", 2, 2)}, .lyrics = QStringLiteral("la")});
    const BarPtr r1 = applyBarRepeatRules(typed, plain);
    EXPECT_TRUE(r1->repeatPrevBar);
    EXPECT_TRUE(r1->chordBars.isEmpty());
    EXPECT_EQ(r1->lyrics, QStringLiteral("la"));

    // "F" typed into a repeat ends it and keeps the block.
    const BarPtr withF = repeat->copyWith({.chordBars = QList<ChordBar>{chord("F")}});
    const BarPtr r2 = applyBarRepeatRules(withF, repeat);
    EXPECT_FALSE(r2->repeatPrevBar);
    EXPECT_EQ(r2->chordBars, (QList<ChordBar>{chord("F")}));

    // Emptying a block of a repeat bar leaves it a repeat: the bar itself comes back.
    const BarPtr emptied = repeat->copyWith({.chordBars = QList<ChordBar>{chord(" ")}});
    EXPECT_EQ(applyBarRepeatRules(emptied, repeat), emptied);
    EXPECT_TRUE(emptied->repeatPrevBar);

    // A chord typed into an ordinary bar, or with no old bar, changes nothing.
    EXPECT_EQ(applyBarRepeatRules(plain, Bar::make()), plain);
    EXPECT_EQ(applyBarRepeatRules(plain, nullptr), plain);
    EXPECT_EQ(applyBarRepeatRules(withF, nullptr), withF) << "no old bar: the repeat is not ended";
    EXPECT_FALSE(applyBarRepeatRules(Bar::make({.chordBars = {chord("%%")}}), nullptr)->repeatPrevBar);
}

TEST(BarRepeat, AcceptedChordEntries) {
    const struct {
        const char* text;
        bool accepted;
    } rows[] = {{"%", true},    {" %", false}, {"% ", false}, {"C", true},  {"Cmaj7", true},
                {"N.C.", true}, {"/", true},   {"", false},   {"H7", true}, {"xyz", false}};
    for (const auto& r : rows)
        EXPECT_EQ(istGueltigeAkkordEingabe(QString::fromUtf8(r.text)), r.accepted) << r.text;
}

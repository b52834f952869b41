// Keys typed between the click that opens a field and the field's focus: held in order for the field
// awaited, handed to it when it opens, given back when it does not come in time.
#include "sheet/interaction/type_ahead.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// A character key without modifiers (Qt names letter and digit keys by their upper-case code).
HeldKey letter(char c) {
    const QChar ch = QChar::fromLatin1(c);
    return {ch.toUpper().unicode(), {}, QString(ch), false};
}

AwaitedField awaitedField(const char* id) {
    return {.freeTextId = QString::fromUtf8(id), .kind = AwaitedField::Kind::freeText};
}

AwaitedField label(int bar) {
    return {.bar = bar, .kind = AwaitedField::Kind::sectionLabel};
}

QList<HeldKey> letters(const char* text) {
    QList<HeldKey> keys;
    for (const char* c = text; *c; ++c)
        keys << letter(*c);
    return keys;
}

} // namespace

TEST(TypeAhead, NothingIsHeldWhileNoFieldIsAwaited) {
    TypeAhead ahead;
    EXPECT_FALSE(ahead.awaiting());
    EXPECT_FALSE(ahead.hold(letter('a')));
    EXPECT_EQ(ahead.fieldOpened({2, 0}), std::nullopt);
    EXPECT_EQ(ahead.frameEnded(), std::nullopt);
}

TEST(TypeAhead, TheAwaitedFieldTakesEveryKeyInOrderAndWaitingEnds) {
    struct Case {
        AwaitedField awaited;
        AwaitedField opened;
        bool takes;
    };
    const Case cases[] = {
        {{2, 0}, {2, 0}, true},
        {{2, 1.5}, {2, 1.50001}, true}, // within the beat tolerance
        {{2, 1.5}, {2, 2.5}, false},    // another block of the bar
        {{2, 0}, {3, 0}, false},        // another bar
        {awaitedField("t1"), awaitedField("t1"), true},
        {awaitedField("t1"), awaitedField("t2"), false}, // another free text
        {awaitedField("t1"), {0, 0}, false},             // a chord field where a free text is awaited
        {{0, 0}, awaitedField("t1"), false},
        {label(3), label(3), true},
        {label(3), label(4), false}, // another bar's label
        {label(3), {3, 0}, false},   // the chord field of the label's bar
    };
    for (const Case& c : cases) {
        TypeAhead ahead;
        EXPECT_TRUE(ahead.await(c.awaited).isEmpty());
        for (const HeldKey& key : letters("am7"))
            EXPECT_TRUE(ahead.hold(key));
        const auto taken = ahead.fieldOpened(c.opened);
        if (c.takes) {
            ASSERT_TRUE(taken.has_value()) << c.opened.bar << " " << c.opened.startBeat;
            EXPECT_EQ(*taken, letters("am7"));
            EXPECT_FALSE(ahead.awaiting());
        } else {
            EXPECT_EQ(taken, std::nullopt) << c.opened.bar << " " << c.opened.startBeat;
            EXPECT_TRUE(ahead.awaiting()) << "the awaited field may still come";
        }
    }
}

TEST(TypeAhead, AFieldThatDoesNotComeInTimeGivesItsKeysBack) {
    TypeAhead ahead;
    ahead.await({4, 0});
    ahead.hold(letter('c'));
    for (int frame = 1; frame < TypeAhead::kFramesToOpen; ++frame)
        EXPECT_EQ(ahead.frameEnded(), std::nullopt) << frame;
    ahead.hold(letter('d'));
    EXPECT_EQ(ahead.frameEnded(), letters("cd"));
    EXPECT_FALSE(ahead.awaiting());
    EXPECT_FALSE(ahead.hold(letter('e')));
    EXPECT_EQ(ahead.fieldOpened({4, 0}), std::nullopt) << "too late: its keys went back";
}

TEST(TypeAhead, AskingForTheSameFieldAgainKeepsItsKeysAndAnotherFieldGetsNoneOfThem) {
    TypeAhead ahead;
    ahead.await({1, 2});
    ahead.hold(letter('g'));
    // The field's own opening asks again: its time starts anew, the keys stay.
    for (int frame = 1; frame < TypeAhead::kFramesToOpen; ++frame)
        ahead.frameEnded();
    EXPECT_TRUE(ahead.await({1, 2}).isEmpty());
    EXPECT_EQ(ahead.frameEnded(), std::nullopt);
    ahead.hold(letter('7'));
    // A click on another slot: the keys typed before it go back, the new field starts empty.
    EXPECT_EQ(ahead.await({5, 0}), (QList<HeldKey>{letter('g'), letter('7')}));
    EXPECT_TRUE(ahead.awaiting());
    ahead.hold(letter('f'));
    EXPECT_EQ(ahead.fieldOpened({5, 0}), letters("f"));
}

TEST(TypeAhead, ModifiersTextAndRepeatsAreKeptAsTyped) {
    TypeAhead ahead;
    ahead.await({0, 0});
    const QList<HeldKey> typed{
        {Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"), false},
        {Qt::Key_NumberSign, Qt::ShiftModifier, QStringLiteral("#"), false},
        {Qt::Key_Backspace, {}, QString(), true},
        {Qt::Key_Return, {}, QStringLiteral("\r"), false},
    };
    for (const HeldKey& key : typed)
        ahead.hold(key);
    EXPECT_EQ(ahead.fieldOpened({0, 0}), typed);
}

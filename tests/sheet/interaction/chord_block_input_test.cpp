// What a chord block makes of typed entries, keys and clicks.
#include "sheet/interaction/chord_block_input.h"

#include "buses/platform_keys.h"

#include "model/chord_syntax.h"

#include <gtest/gtest.h>

using namespace cv;

// The three outcomes are kept apart so that a blank entry, which is empty, is not confused with
// text that is no chord. Surrounding spaces and letter case do not matter, but a percent sign
// counts only when it stands alone.
TEST(ChordBlockInput, TypedEntriesAreStoredInTheirCanonicalFormOrRejected) {
    using K = ChordEntry::Kind;
    struct Case {
        const char* typed;
        ChordEntry entry;
    };
    const Case cases[] = {
        {"cMIN7", {K::accepted, QStringLiteral("Cm7")}},
        {"  cmaj7 ", {K::accepted, QStringLiteral("Cmaj7")}},
        {"%", {K::accepted, QStringLiteral("%")}},
        {" % ", {K::accepted, QStringLiteral("%")}},
        {"n.c.", {K::accepted, QStringLiteral("N.C.")}},
        {"Corvantis", {K::accepted, QStringLiteral("Corvantis")}},
        {"", {K::empty, QString()}},
        {"   ", {K::empty, QString()}},
        {"Hxyz", {K::rejected, QString()}},
        {"%%", {K::rejected, QString()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judgeChordEntry(QString::fromUtf8(c.typed)), c.entry) << c.typed;
    }
}

// The empty flag changes the meaning of Backspace alone: on an empty field it deletes the slot,
// otherwise it yields none and is left to erase text.
TEST(ChordBlockInput, TheFieldsKeysCancelWalkCommitAndDeleteAnEmptySlot) {
    struct Case {
        QKeyCombination key;
        bool empty;
        ChordFieldKey action;
    };
    // Shift with Tab appears twice because Qt may report it as Key_Backtab or as Key_Tab with
    // Shift. Keypad Enter carries KeypadModifier, which has to be ignored for it to commit. Other
    // modifiers do count: Shift with Escape and Control with Tab give none.
    const Case cases[] = {
        {QKeyCombination(Qt::Key_Escape), false, ChordFieldKey::cancel},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Escape), false, ChordFieldKey::none},
        {QKeyCombination(Qt::Key_Tab), false, ChordFieldKey::tabForward},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), false, ChordFieldKey::tabReverse},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Tab), false, ChordFieldKey::tabReverse},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Tab), false, ChordFieldKey::none},
        {QKeyCombination(Qt::Key_Return), false, ChordFieldKey::commit},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), true, ChordFieldKey::commit},
        {QKeyCombination(Qt::Key_Backspace), true, ChordFieldKey::deleteSlot},
        {QKeyCombination(Qt::Key_Backspace), false, ChordFieldKey::none},
        {QKeyCombination(Qt::Key_A), true, ChordFieldKey::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chordFieldKeyFor(c.key, c.empty), c.action) << c.key.toCombined();
}

// Here no text is being edited, so Backspace and Delete remove the slot outright and Return opens
// the editor instead of committing.
TEST(ChordBlockInput, ASelectedBlockTakesItsKeysAndLeavesTheRestToThePage) {
    using S = SelectedChordKey;
    // The anticipation takes the key given with ⌃ (Ctrl off macOS); the other modifier, Command on
    // macOS and the desktop's Meta key elsewhere, is not it.
    const Qt::KeyboardModifier other =
        kControlKeyModifier == Qt::ControlModifier ? Qt::MetaModifier : Qt::ControlModifier;
    struct Case {
        QKeyCombination key;
        S action;
    };
    // Shift does not stop Delete or an arrow, but the anticipation needs its exact modifier: A
    // alone, A with the other modifier and A with both give none. Ctrl with C gives none too,
    // which leaves copying to the page.
    const Case cases[] = {
        {QKeyCombination(Qt::Key_Backspace), S::deleteSlot},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete), S::deleteSlot},
        {QKeyCombination(Qt::Key_Return), S::startEdit},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), S::startEdit},
        {QKeyCombination(Qt::Key_Tab), S::tabForward},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), S::tabReverse},
        {QKeyCombination(Qt::Key_Left), S::arrowLeft},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Right), S::arrowRight},
        {QKeyCombination(Qt::Key_Up), S::arrowUp},
        {QKeyCombination(Qt::Key_Down), S::arrowDown},
        {QKeyCombination(Qt::Key_Escape), S::clearSelection},
        {QKeyCombination(kControlKeyModifier, Qt::Key_A), S::cycleAnticipation},
        {QKeyCombination(other, Qt::Key_A), S::none},
        {QKeyCombination(kControlKeyModifier | other, Qt::Key_A), S::none},
        {QKeyCombination(Qt::Key_A), S::none},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_C), S::none},
    };
    // The second argument tells whether the press is an auto-repeat; the whole table is for first
    // presses.
    for (const Case& c : cases)
        EXPECT_EQ(selectedChordKeyFor(c.key, false), c.action) << c.key.toCombined();
    // A held arrow repeats through the page's shortcuts, not the block.
    EXPECT_EQ(selectedChordKeyFor(QKeyCombination(Qt::Key_Right), true), S::none);
}

TEST(ChordBlockInput, TwoClicksWithin300MsAreADoubleClick) {
    // The timer remembers the last unpaired click and takes the time in milliseconds from the
    // caller, so the test needs no waiting. The calls below build on one another and their order
    // matters.
    DoubleTapTimer timer;
    EXPECT_FALSE(timer.tap(0)); // the clock may start at 0
    // Exactly 300 ms still counts as a double click; the limit is inclusive.
    EXPECT_TRUE(timer.tap(300));
    EXPECT_FALSE(timer.tap(400)); // a third click is a new first one
    // This is 301 ms after the click at 400, one too many. It becomes a first click itself, which
    // is why 702 completes a pair.
    EXPECT_FALSE(timer.tap(701));
    EXPECT_TRUE(timer.tap(702));
    // Only 298 ms after 702, but that click was used up by its pair, so this one starts anew.
    EXPECT_FALSE(timer.tap(1000));
    timer.reset();
    // Without the reset this would be a double click, 100 ms after the one at 1000.
    EXPECT_FALSE(timer.tap(1100));
    // A clock going backwards never makes a double click.
    EXPECT_FALSE(timer.tap(900));
}

// The note-input bindings of the three key layouts and the modifier state of bar clicks.
#include "sheet/interaction/sheet_intents.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace cv;

namespace {

// Exercises the note-input key lookup and the function that decides whether bar clicks are active.
// noteInputShortcuts turns a layout into a list of bindings, and noteInputIntentFor searches such
// a list for a pressed combination, giving a pointer to the intent or nullptr. A second test
// compares the keys inside each layout's list with one another. The bar-click test is stateful:
// each result becomes the previous mode of the next call, so the order of its steps matters.
QKeyCombination key(Qt::KeyboardModifiers mods, Qt::Key k) {
    return QKeyCombination(mods, k);
}

} // namespace

TEST(SheetIntents, EachLayoutBindsValuesGridsTripletAndDot) {
    struct Case {
        NoteInputScheme scheme;
        QKeyCombination pressed;
        NoteInputIntent intent;
    };
    // Qt reports keypad digits with an extra modifier, so they need bindings of their own. Values
    // are in beats and grids in steps per beat, so they run opposite ways: a grid of 2 steps by
    // half a beat, a grid of 0.25 by four beats.
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    const Case cases[] = {
        {NoteInputScheme::corvantis, key(Qt::NoModifier, Qt::Key_1), SetNoteValueIntent{4}},
        {NoteInputScheme::corvantis, key(Qt::NoModifier, Qt::Key_6), SetNoteValueIntent{0.25}},
        {NoteInputScheme::corvantis, key(Qt::ShiftModifier, Qt::Key_8), SetGridIntent{2}},
        {NoteInputScheme::corvantis, key(pad, Qt::Key_4), SetNoteValueIntent{1}},
        {NoteInputScheme::corvantis, key(Qt::NoModifier, Qt::Key_3), ToggleTupletIntent{}},
        {NoteInputScheme::corvantis, key(pad, Qt::Key_3), ToggleTupletIntent{}},
        {NoteInputScheme::museScore, key(Qt::NoModifier, Qt::Key_3), SetNoteValueIntent{0.25}},
        {NoteInputScheme::museScore, key(Qt::ControlModifier, Qt::Key_3), ToggleTupletIntent{}},
        {NoteInputScheme::museScore, key(Qt::ControlModifier | pad, Qt::Key_3), ToggleTupletIntent{}},
        {NoteInputScheme::museScore, key(Qt::ShiftModifier | pad, Qt::Key_7), SetGridIntent{0.25}},
        {NoteInputScheme::dorico, key(Qt::ShiftModifier, Qt::Key_8), SetGridIntent{0.25}},
        {NoteInputScheme::dorico, key(Qt::NoModifier, Qt::Key_Semicolon), ToggleTupletIntent{}},
        {NoteInputScheme::dorico, key(Qt::NoModifier, Qt::Key_4), SetNoteValueIntent{0.25}},
        {NoteInputScheme::dorico, key(Qt::NoModifier, Qt::Key_Period), DotNoteIntent{}},
        {NoteInputScheme::dorico, key(pad, Qt::Key_Period), DotNoteIntent{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed.toCombined());
        // Held in a variable so that the list is still alive when the returned pointer is
        // dereferenced below.
        const QList<NoteInputBinding> bindings = noteInputShortcuts(c.scheme);
        const NoteInputIntent* intent = noteInputIntentFor(bindings, c.pressed);
        // Has to be an ASSERT: the next line dereferences the pointer, so an unbound key must end
        // the test here.
        ASSERT_NE(intent, nullptr);
        EXPECT_EQ(*intent, c.intent);
    }
    // What a layout does not bind stays unbound.
    EXPECT_EQ(
        noteInputIntentFor(noteInputShortcuts(NoteInputScheme::museScore), key(Qt::NoModifier, Qt::Key_8)),
        nullptr);
    // Plain 3 toggles the tuplet in this layout, so an extra modifier must not be ignored by the
    // lookup.
    EXPECT_EQ(noteInputIntentFor(noteInputShortcuts(NoteInputScheme::corvantis),
                                 key(Qt::ControlModifier, Qt::Key_3)),
              nullptr);
}

TEST(SheetIntents, NoTwoBindingsOfALayoutShareAKey) {
    for (NoteInputScheme scheme :
         {NoteInputScheme::corvantis, NoteInputScheme::museScore, NoteInputScheme::dorico}) {
        const QList<NoteInputBinding> bindings = noteInputShortcuts(scheme);
        // A set drops duplicates, so two bindings on one key leave it smaller than the list.
        QSet<int> keys;
        for (const NoteInputBinding& b : bindings)
            keys.insert(b.key.toCombined());
        EXPECT_EQ(keys.size(), bindings.size()) << enumName(scheme).toStdString();
        // Five values and five grids on both key rows, the triplet twice, the dot twice.
        EXPECT_EQ(bindings.size(), scheme == NoteInputScheme::dorico ? 23 : 24)
            << enumName(scheme).toStdString();
    }
}

TEST(SheetIntents, BarClicksNeedCommandAndShiftWithoutOption) {
    struct Step {
        Qt::KeyboardModifiers held;
        bool mode;
    };
    const auto run = [](bool start, std::initializer_list<Step> steps) {
        bool mode = start;
        int i = 0;
        for (const Step& s : steps) {
            // The earlier mode counts: Control alone gives false in the first step but true in the
            // third, because Control with Shift switched the mode on in between.
            mode = nextBarClickMode(mode, s.held);
            EXPECT_EQ(mode, s.mode) << "step " << i++;
        }
    };
    // Releasing Shift only keeps the mode; releasing both ends it.
    run(false, {{Qt::ControlModifier, false},
                {Qt::ControlModifier | Qt::ShiftModifier, true},
                {Qt::ControlModifier, true},
                {Qt::NoModifier, false}});
    // With Option held it never switches on.
    run(false,
        {{Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, false}, {Qt::ShiftModifier, false}});
}

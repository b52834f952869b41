// The sheet's key table, what stays bound while something is edited, which intents repeat, the page
// handler's own keys, the Delete, Escape, Enter and arrow chains, and the keyboard bar marking.
#include "sheet/interaction/bar_marking_keys.h"
#include "sheet/interaction/sheet_keymap.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Checks the sheet's keyboard decisions as plain functions: a pressed key or a set of flags goes
// in, and an intent, a step or a marking comes out. The key table maps combinations to intents,
// pageKeyStep classifies keys by their text and code, and the Delete, Escape, Enter and arrow
// functions choose one step from the current state by priority. The chain tests change one context
// object as they go, so the order of their rows is itself the expectation. The bar marking test
// does the same kind of check against a small song with bars that cannot be marked.
QKeyCombination combo(Qt::KeyboardModifiers mods, Qt::Key k) {
    return QKeyCombination(mods, k);
}

} // namespace

TEST(SheetKeymap, KeysGiveTheirIntentsAndOnlyUndoRedoAndEscapeStayBoundWhileEditing) {
    // The table takes a layout because it also holds that layout's note keys. The last rows of the
    // cases below, such as 4 for one beat, therefore hold for this layout and may differ in
    // another.
    const QList<SheetShortcut> table = sheetShortcuts(NoteInputScheme::corvantis);
    const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    struct Case {
        QKeyCombination pressed;
        SheetIntent intent;
        bool whileEditing;
    };
    // The first two numbers of MoveNoteIntent are the direction in time and in pitch, with up as
    // +1. The first flag is set by Shift with Alt, the second by Shift alone on Left and Right.
    // Command with an arrow expects the same intent as the bare arrow.
    const Case cases[] = {
        {combo(cmd, Qt::Key_Z), UndoIntent{}, true},
        {combo(cmd | shift, Qt::Key_Z), RedoIntent{}, true},
        {combo(Qt::NoModifier, Qt::Key_Escape), ExitCutModeIntent{}, true},
        {combo(cmd, Qt::Key_C), ClipCopyIntent{}, false},
        {combo(cmd, Qt::Key_X), ClipCutIntent{}, false},
        {combo(cmd, Qt::Key_V), ClipPasteIntent{}, false},
        {combo(Qt::NoModifier, Qt::Key_Left), MoveNoteIntent{-1, 0, false, false}, false},
        {combo(cmd, Qt::Key_Right), MoveNoteIntent{1, 0, false, false}, false},
        {combo(Qt::NoModifier, Qt::Key_Up), MoveNoteIntent{0, 1, false, false}, false},
        {combo(cmd, Qt::Key_Down), MoveNoteIntent{0, -1, false, false}, false},
        {combo(shift | alt, Qt::Key_Up), MoveNoteIntent{0, 1, true, false}, false},
        {combo(shift | alt, Qt::Key_Left), MoveNoteIntent{-1, 0, true, false}, false},
        {combo(shift, Qt::Key_Left), MoveNoteIntent{-1, 0, false, true}, false},
        {combo(shift, Qt::Key_Right), MoveNoteIntent{1, 0, false, true}, false},
        {combo(Qt::NoModifier, Qt::Key_Return), CommitNoteMoveIntent{}, false},
        {combo(Qt::KeypadModifier, Qt::Key_Enter), CommitNoteMoveIntent{}, false},
        {combo(shift, Qt::Key_Return), ToggleBowIntent{}, false},
        {combo(shift | Qt::KeypadModifier, Qt::Key_Enter), ToggleBowIntent{}, false},
        {combo(Qt::NoModifier, Qt::Key_C), ToggleCutModeIntent{}, false},
        {combo(Qt::NoModifier, Qt::Key_L), SongToolIntent{SongToolAction::lyrics}, false},
        {combo(Qt::NoModifier, Qt::Key_N), SongToolIntent{SongToolAction::noten}, false},
        {combo(Qt::NoModifier, Qt::Key_R), SongToolIntent{SongToolAction::wdh}, false},
        {combo(Qt::NoModifier, Qt::Key_A), SongToolIntent{SongToolAction::section}, false},
        {combo(Qt::NoModifier, Qt::Key_V), SongToolIntent{SongToolAction::volta}, false},
        {combo(Qt::NoModifier, Qt::Key_D), SongToolIntent{SongToolAction::daCapo}, false},
        {combo(Qt::NoModifier, Qt::Key_E), SongToolIntent{SongToolAction::segno}, false},
        {combo(Qt::NoModifier, Qt::Key_O), SongToolIntent{SongToolAction::coda}, false},
        {combo(Qt::NoModifier, Qt::Key_X), SongToolIntent{SongToolAction::noChord}, false},
        {combo(Qt::NoModifier, Qt::Key_I), SongToolIntent{SongToolAction::strich}, false},
        {combo(Qt::NoModifier, Qt::Key_K), SongToolIntent{SongToolAction::noteEdit}, false},
        {combo(Qt::NoModifier, Qt::Key_W), SongToolIntent{SongToolAction::timeSig}, false},
        {combo(Qt::NoModifier, Qt::Key_T), SongToolIntent{SongToolAction::text}, false},
        {combo(Qt::NoModifier, Qt::Key_P), MultiRestIntent{}, false},
        {combo(Qt::NoModifier, Qt::Key_4), SetNoteValueIntent{1}, false},
        {combo(shift, Qt::Key_6), SetGridIntent{4}, false},
        {combo(Qt::KeypadModifier, Qt::Key_8), SetNoteValueIntent{0.5}, false},
        {combo(Qt::NoModifier, Qt::Key_3), ToggleTupletIntent{}, false},
        {combo(Qt::NoModifier, Qt::Key_Period), DotNoteIntent{}, false},
    };
    for (const Case& c : cases) {
        const auto got = sheetIntentFor(table, c.pressed, false);
        // Stops the test before the optional is dereferenced in the next check.
        ASSERT_TRUE(got.has_value()) << c.pressed.toCombined();
        EXPECT_EQ(*got, c.intent) << c.pressed.toCombined();
        // The same key is looked up again with the editing flag set. Here just the presence of a
        // result is compared, since the intent itself was checked above.
        EXPECT_EQ(sheetIntentFor(table, c.pressed, true).has_value(), c.whileEditing)
            << c.pressed.toCombined();
    }
    // Unbound keys and modifiers that change the meaning give nothing.
    for (const QKeyCombination k :
         {combo(Qt::NoModifier, Qt::Key_B), combo(cmd, Qt::Key_Q), combo(alt, Qt::Key_Left),
          combo(shift, Qt::Key_Up), combo(Qt::NoModifier, Qt::Key_Delete)})
        EXPECT_FALSE(sheetIntentFor(table, k, false).has_value()) << k.toCombined();
    // Each key is bound once.
    for (qsizetype i = 0; i < table.size(); ++i)
        for (qsizetype j = i + 1; j < table.size(); ++j)
            EXPECT_NE(table[i].key, table[j].key) << table[i].key.toCombined();
}

TEST(SheetKeymap, TheNoteKeysFollowTheLayoutInTheSettings) {
    // One beat sits on 5 here but on 4 in the layout of the previous test, so a table that ignored
    // its argument would fail.
    const QList<SheetShortcut> muse = sheetShortcuts(NoteInputScheme::museScore);
    EXPECT_EQ(sheetIntentFor(muse, combo(Qt::NoModifier, Qt::Key_5), false),
              SheetIntent{SetNoteValueIntent{1}});
    EXPECT_EQ(sheetIntentFor(muse, combo(Qt::ControlModifier, Qt::Key_3), false),
              SheetIntent{ToggleTupletIntent{}});
    const QList<SheetShortcut> dorico = sheetShortcuts(NoteInputScheme::dorico);
    EXPECT_EQ(sheetIntentFor(dorico, combo(Qt::NoModifier, Qt::Key_Semicolon), false),
              SheetIntent{ToggleTupletIntent{}});
    // Plain 3 toggles the tuplet in the first layout. Dorico uses the semicolon for that, and the
    // digit must not linger as a second binding.
    EXPECT_FALSE(sheetIntentFor(dorico, combo(Qt::NoModifier, Qt::Key_3), false).has_value());
}

TEST(SheetKeymap, TogglesWaitForAFreshPressWhileMovesAndUndoRepeat) {
    const SheetIntent repeating[] = {
        UndoIntent{},          RedoIntent{},     MoveNoteIntent{1, 0, false, false},
        SetNoteValueIntent{1}, SetGridIntent{2}, ClipCopyIntent{},
        ClipPasteIntent{},     ClipCutIntent{}};
    // Holding down a toggle key would flip its state back and forth with each repeat event, so
    // these intents must answer false. Leaving cut mode and committing a move belong to the same
    // group, as one press is enough for them.
    const SheetIntent toggles[] = {ToggleCutModeIntent{}, SongToolIntent{SongToolAction::volta},
                                   ToggleTupletIntent{},  ToggleBowIntent{},
                                   DotNoteIntent{},       MultiRestIntent{},
                                   ExitCutModeIntent{},   CommitNoteMoveIntent{}};
    for (const SheetIntent& i : repeating)
        EXPECT_TRUE(firesOnAutoRepeat(i)) << i.index();
    for (const SheetIntent& i : toggles)
        EXPECT_FALSE(firesOnAutoRepeat(i)) << i.index();
}

TEST(SheetKeymap, ThePageHandlerTakesHelpMarkingAccidentalAndDelete) {
    struct Case {
        QString text;
        int key;
        bool editingInPlace;
        bool noteEdit;
        PageKeyStep step;
        int direction;
        bool extend;
    };
    // The two characters given by code point are ≤ and ≥. They arrive with Key_unknown, so the
    // decision has to come from the text, whereas Delete is recognised with empty text. The
    // direction is nonzero just for bar marking, and extend is set for ≤ and ≥ but not for < and
    // >. While something is edited in place, Delete has a step of its own, ignoreDelete, instead
    // of being passed on like the other keys.
    const Case cases[] = {
        {"?", Qt::Key_Question, false, true, PageKeyStep::helpSlides, 0, false},
        {"?", Qt::Key_Question, false, false, PageKeyStep::passOn, 0, false},
        {"?", Qt::Key_Question, true, true, PageKeyStep::passOn, 0, false},
        {"<", Qt::Key_Less, false, false, PageKeyStep::barMark, -1, false},
        {">", Qt::Key_Greater, false, false, PageKeyStep::barMark, 1, false},
        {QString(QChar(0x2264)), Qt::Key_unknown, false, false, PageKeyStep::barMark, -1, true},
        {QString(QChar(0x2265)), Qt::Key_unknown, false, true, PageKeyStep::barMark, 1, true},
        {">", Qt::Key_Greater, true, false, PageKeyStep::passOn, 0, false},
        {"#", Qt::Key_NumberSign, false, false, PageKeyStep::cycleAccidental, 0, false},
        {"", Qt::Key_Delete, false, false, PageKeyStep::deleteChain, 0, false},
        {"\b", Qt::Key_Backspace, false, false, PageKeyStep::deleteChain, 0, false},
        {"", Qt::Key_Delete, true, false, PageKeyStep::ignoreDelete, 0, false},
        {"c", Qt::Key_C, false, false, PageKeyStep::passOn, 0, false},
    };
    for (const Case& c : cases) {
        const PageKeyDecision d = pageKeyStep(c.text, c.key, c.editingInPlace, c.noteEdit);
        EXPECT_EQ(d.step, c.step) << c.text.toStdString() << " " << c.key;
        EXPECT_EQ(d.direction, c.direction) << c.text.toStdString();
        EXPECT_EQ(d.extend, c.extend) << c.text.toStdString();
    }
}

TEST(SheetKeymap, DeleteTakesTheFirstOfItsChain) {
    // Everything set, then one kind after the other taken away: each step names the next.
    DeleteContext c{.lastPlacedMarker = true,
                    .selectedMarker = true,
                    .selectedSection = true,
                    .selectedVolta = true,
                    .selectedBarline = true,
                    .repeatRegion = true,
                    .freeTextSelected = true,
                    .noteSelected = true,
                    .noteEditMode = true,
                    .stepCursor = true,
                    .barsSelected = true};
    // The rows are in priority order, highest first. Pointers to members let the loop clear
    // exactly the flag that produced the step. noteEditMode has no row because it selects nothing
    // by itself; it must stay true so that the cursor row can yield swallowRest.
    const std::pair<bool DeleteContext::*, DeleteStep> chain[] = {
        {&DeleteContext::lastPlacedMarker, DeleteStep::removeLastPlacedMarker},
        {&DeleteContext::selectedMarker, DeleteStep::removeSelectedMarker},
        {&DeleteContext::selectedSection, DeleteStep::deleteSection},
        {&DeleteContext::selectedVolta, DeleteStep::deleteVolta},
        {&DeleteContext::selectedBarline, DeleteStep::deleteBarline},
        {&DeleteContext::repeatRegion, DeleteStep::deleteRepeatBars},
        {&DeleteContext::freeTextSelected, DeleteStep::deleteFreeText},
        {&DeleteContext::noteSelected, DeleteStep::removeNote},
        {&DeleteContext::stepCursor, DeleteStep::swallowRest},
    };
    // The check comes before the clearing: at each turn this row's flag and those below it are
    // still set, so a wrong priority shows up as a later row's step. Swapping two rows here
    // without changing deleteStep fails the test.
    for (const auto& [field, expected] : chain) {
        EXPECT_EQ(deleteStep(c), expected) << static_cast<int>(expected);
        c.*field = false;
    }
    // What is left now is noteEditMode and barsSelected, so the bar selection is the last thing
    // Delete acts on.
    EXPECT_EQ(deleteStep(c), DeleteStep::deleteBars);
    c.barsSelected = false;
    // Note edit mode alone gives Delete nothing to remove.
    EXPECT_EQ(deleteStep(c), DeleteStep::ignore);

    // The cursor's rest only in note edit mode; a rest not swallowed falls back to the bars.
    EXPECT_EQ(deleteStep({.noteEditMode = false, .stepCursor = true, .barsSelected = true}),
              DeleteStep::deleteBars);
    // The first argument says whether the rest was swallowed, the second whether bars are
    // selected. Once a rest is swallowed the key press is used up, so even selected bars stay.
    EXPECT_EQ(deleteStepAfterSwallow(false, true), DeleteStep::deleteBars);
    EXPECT_EQ(deleteStepAfterSwallow(false, false), DeleteStep::ignore);
    EXPECT_EQ(deleteStepAfterSwallow(true, true), DeleteStep::ignore);
    // A marker just placed goes before a bar selection.
    EXPECT_EQ(deleteStep({.lastPlacedMarker = true, .barsSelected = true}),
              DeleteStep::removeLastPlacedMarker);
}

TEST(SheetKeymap, EscapeWalksDownItsChainOneStepPerPress) {
    EscapeContext c{.editingSection = true,
                    .editingFreeText = true,
                    .recordArmed = true,
                    .sectionPlacing = true,
                    .voltaActive = true,
                    .markerPlacing = true,
                    .tupletActive = true,
                    .lastPlacedMarker = true,
                    .selectedMarker = true,
                    .textTool = true,
                    .selectedSection = true,
                    .selectedVolta = true,
                    .selectedBarline = true,
                    .selectedFreeText = true,
                    .noteEditMode = true,
                    .noteSelected = true,
                    .stepCursor = true};
    // The last three rows expect the same step. Clearing their flags one by one shows that edit
    // mode, a selected note and a step cursor each suffice alone to lead to exitNoteEditMode.
    const std::pair<bool EscapeContext::*, EscapeStep> chain[] = {
        {&EscapeContext::editingSection, EscapeStep::endSectionEdit},
        {&EscapeContext::editingFreeText, EscapeStep::cancelFreeTextEdit},
        {&EscapeContext::recordArmed, EscapeStep::disarmRecord},
        {&EscapeContext::sectionPlacing, EscapeStep::completeSectionTool},
        {&EscapeContext::voltaActive, EscapeStep::cancelVoltaTool},
        {&EscapeContext::markerPlacing, EscapeStep::deactivateMarkerTool},
        {&EscapeContext::tupletActive, EscapeStep::resetTuplet},
        {&EscapeContext::lastPlacedMarker, EscapeStep::clearLastPlacedMarker},
        {&EscapeContext::selectedMarker, EscapeStep::clearSelectedMarker},
        {&EscapeContext::textTool, EscapeStep::exitTextTool},
        {&EscapeContext::selectedSection, EscapeStep::clearSelectedSection},
        {&EscapeContext::selectedVolta, EscapeStep::clearSelectedVolta},
        {&EscapeContext::selectedBarline, EscapeStep::clearSelectedBarline},
        {&EscapeContext::selectedFreeText, EscapeStep::clearSelectedFreeText},
        {&EscapeContext::noteEditMode, EscapeStep::exitNoteEditMode},
        {&EscapeContext::noteSelected, EscapeStep::exitNoteEditMode},
        {&EscapeContext::stepCursor, EscapeStep::exitNoteEditMode},
    };
    // Each turn stands for one press of Escape whose step has ended its state, so the next press
    // reaches the next row.
    for (const auto& [field, expected] : chain) {
        EXPECT_EQ(escapeStep(c), expected) << static_cast<int>(expected);
        c.*field = false;
    }
    // With every flag cleared, Escape still has a step, unlike Delete, which ends in ignore.
    EXPECT_EQ(escapeStep(c), EscapeStep::exitCutMode);
    // With note edit mode off a selected note still goes through leaving note edit mode, not cut mode.
    EXPECT_EQ(escapeStep({.noteSelected = true}), EscapeStep::exitNoteEditMode);
}

TEST(SheetKeymap, EnterAndTheArrowsPickTheNoteTheCursorOrNothing) {
    struct EnterCase {
        EnterContext c;
        EnterStep step;
    };
    // Editing in place blocks everything. Next comes the tuplet, but just in note edit mode: the
    // same flags with the mode off fall through to noteCommit. A selected note wins over the
    // cursor and needs no mode, while the cursor does need it. Fields left out of an initialiser
    // take their defaults, and the empty context expects nothing.
    const EnterCase enters[] = {
        {{.editingInPlace = true, .noteEditMode = true, .noteSelected = true}, EnterStep::nothing},
        {{.noteEditMode = true, .tripletActiveOrBuilding = true, .stepCursor = true}, EnterStep::tupletEnter},
        {{.noteEditMode = true, .tripletActiveOrBuilding = true, .noteSelected = true},
         EnterStep::tupletEnter},
        {{.noteEditMode = false, .tripletActiveOrBuilding = true, .noteSelected = true},
         EnterStep::noteCommit},
        {{.noteEditMode = true, .noteSelected = true, .stepCursor = true}, EnterStep::noteCommit},
        {{.noteEditMode = true, .stepCursor = true}, EnterStep::cursorEnter},
        {{.noteEditMode = false, .stepCursor = true}, EnterStep::nothing},
        {{}, EnterStep::nothing},
    };
    for (const EnterCase& e : enters)
        EXPECT_EQ(enterStep(e.c), e.step) << static_cast<int>(e.step);

    // The arguments are tried from left to right: the first true blocks the arrows, the second
    // picks the note, and the cursor moves when the third and fourth are both true. The four calls
    // switch one of them off at a time.
    EXPECT_EQ(arrowStep(true, true, true, true), ArrowStep::nothing);
    EXPECT_EQ(arrowStep(false, true, true, true), ArrowStep::noteMove);
    EXPECT_EQ(arrowStep(false, false, true, true), ArrowStep::cursorMove);
    EXPECT_EQ(arrowStep(false, false, true, false), ArrowStep::nothing);

    // Shift+Left: a quarter beat whatever the grid; Left: one grid step.
    EXPECT_DOUBLE_EQ(noteMoveBeatShift({-1, 0, false, true}, 4), -0.25);
    EXPECT_DOUBLE_EQ(noteMoveBeatShift({-1, 0, false, true}, 1), -0.25);
    // The shift is the direction divided by the grid: -1 / 2 = -0.5 here, and 1 / 0.5 = 2 beats in
    // the next line.
    EXPECT_DOUBLE_EQ(noteMoveBeatShift({-1, 0, false, false}, 2), -0.5);
    EXPECT_DOUBLE_EQ(noteMoveBeatShift({1, 0, false, false}, 0.5), 2.0);
    // A pure pitch move has direction 0 in time, so it must not shift the beat.
    EXPECT_DOUBLE_EQ(noteMoveBeatShift({0, 1, false, false}, 2), 0.0);
}

namespace {

// Eight bars; bar 0 hidden, bars 4 to 6 one multi-bar rest (5 and 6 covered).
SongPtr markingSong() {
    SongFields f;
    for (int i = 0; i < 8; ++i) {
        Bar b;
        b.hidden = i == 0;
        // The count includes the bar that carries it, so 3 on bar 4 reaches to bar 6. Bars 5 and 6
        // have no mark of their own; that they are covered follows from bar 4 alone. Together with
        // the hidden bar 0 this leaves 1, 2, 3, 4 and 7 as places the cursor can stop.
        if (i == 4) b.multiRestCount = 3;
        f.bars.append(Bar::make(std::move(b)));
    }
    return Song::make(std::move(f));
}

// Sorting makes the comparison independent of the order in which the marked bars are iterated.
QList<int> sortedBars(const BarMarking& m) {
    QList<int> out(m.marked.begin(), m.marked.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(SheetKeymap, TheBarMarkingStartsWhereTheSelectionSaysAndSkipsUnmarkableBars) {
    const SongPtr song = markingSong();
    // Nothing selected, no current bar: the first markable bar, without a step.
    BarMarkInputs in;
    auto m = barMarkStep(*song, in, 1, false);
    // Guards the dereferences below, since barMarkStep returns an empty result when there is
    // nothing to mark.
    ASSERT_TRUE(m);
    EXPECT_EQ(sortedBars(*m), QList<int>{1});
    EXPECT_EQ(m->cursor, 1);
    // ">" again moves on; "≥" then extends from the first to the third.
    in = {.selectedBars = {1}, .anchor = 1, .head = 1};
    m = barMarkStep(*song, in, 1, false);
    EXPECT_EQ(sortedBars(*m), QList<int>{2});
    in = {.selectedBars = {2}, .anchor = 2, .head = 2};
    m = barMarkStep(*song, in, 1, true);
    // The anchor stays at 2 while the head moves to 3, and the marking is the range between them.
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(sortedBars(*m), (QList<int>{2, 3}));
    // Over a multi-bar rest: its first bar counts, the covered ones are passed.
    in = {.selectedBars = {3}, .anchor = 3, .head = 3};
    EXPECT_EQ(barMarkStep(*song, in, 1, false)->cursor, 4);
    in = {.selectedBars = {4}, .anchor = 4, .head = 4};
    // From 4 a plain step of one would land on 5, but 5 and 6 are covered, so the cursor goes on
    // to 7.
    EXPECT_EQ(barMarkStep(*song, in, 1, false)->cursor, 7);
    // "<" at the first markable bar stays.
    in = {.selectedBars = {1}, .anchor = 1, .head = 1};
    // Bar 0 is hidden, so there is no earlier bar to go to; the marking is kept rather than
    // cleared.
    EXPECT_EQ(sortedBars(*barMarkStep(*song, in, -1, false)), QList<int>{1});
    // A current bar without a selection is where the step starts.
    in = {.currentBar = 3};
    EXPECT_EQ(barMarkStep(*song, in, -1, false)->cursor, 2);

    // Bars 2 to 7 selected by a band, no marking before: "<" marks bar 1 alone, "≤" bars 1 to 7.
    in = {.selectedBars = {2, 3, 4, 5, 6, 7}};
    // Without an anchor or head the step starts from the edge of the selection that lies in its
    // direction: the lowest bar is 2, and 2 - 1 = 1.
    EXPECT_EQ(sortedBars(*barMarkStep(*song, in, -1, false)), QList<int>{1});
    m = barMarkStep(*song, in, -1, true);
    // Covered bars 5 and 6 are in the result: they are skipped as a cursor position but included
    // in a range that spans them.
    EXPECT_EQ(sortedBars(*m), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    // Extending downwards fixes the anchor at the opposite end of the old selection, so the whole
    // band stays marked.
    EXPECT_EQ(m->anchor, 7);
    // A marking whose ends are no longer selected counts for nothing.
    in = {.selectedBars = {2, 3}, .anchor = 6, .head = 7};
    // Bars 6 and 7 are not among the selected 2 and 3, so the step starts from the selection's
    // upper edge: 3 + 1 = 4. Going on from the old head at 7 would give a different bar.
    EXPECT_EQ(sortedBars(*barMarkStep(*song, in, 1, false)), QList<int>{4});

    // A song without bars has no markable bar, so the result is empty instead of a marking with no
    // bars in it.
    EXPECT_FALSE(barMarkStep(*Song::make(SongFields{}), {}, 1, false).has_value());
}

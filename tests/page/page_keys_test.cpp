// The sheet's keyboard on a real view: keys reach a focused chord block or field first, then the
// page's own handler (bar marking, Delete), then the shortcut table; held toggles do not flip back
// and forth while undo and the value keys repeat; Escape and Delete walk their chains.

#include "page/sheet_view_stage.h"

#include "page/page_intents.h"
#include "page/page_keys.h"
#include "page/page_marks.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

SongPtr keysSong() {
    QList<QList<ChordBar>> bars(8);
    bars[0] = {slot("C", 0, 4)};
    bars[1] = {slot("G7", 0, 4)};
    bars[2] = {slot("Am", 0, 4)};
    return songOfBars(bars);
}

// A key held down: the first press, then `repeats` auto-repeated presses, through the shortcut path
// the window system takes.
void holdKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods, int repeats, const QString& text = {}) {
    QTest::simulateEvent(w, true, key, mods, text, false);
    for (int i = 0; i < repeats; ++i)
        QTest::simulateEvent(w, true, key, mods, text, true);
    QTest::simulateEvent(w, false, key, mods, text, false);
}

// A typed character the desktop layout makes with a dead key or a third level.
void typeChar(QWidget* w, char16_t ch) {
    const QString text(QChar{ch});
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key(ch), text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key(ch), text, Qt::NoModifier);
}

const AppSettings& settingsOf(SheetViewStage& st) {
    return st.fx.settings.settings();
}

} // namespace

TEST(PageKeys, UndoAndRedoRepeatWhileHeld) {
    SheetViewStage st(keysSong());
    EditDocument& doc = st.fx.page->document();
    for (const char* chord : {"D", "E", "F"}) {
        doc.pushUndo();
        Bar b = *st.song().bars[3];
        b.chordBars = {slot(chord, 0, 4)};
        QList<BarPtr> bars = st.song().bars;
        bars[3] = Bar::make(b);
        st.fx.page->setSong(st.song().copyWith({.bars = bars}));
    }
    st.frame();
    holdKey(&st.view, Qt::Key_Z, Qt::ControlModifier, 1);
    st.frame();
    ASSERT_EQ(st.song().bars[3]->chordBars.size(), 1);
    EXPECT_EQ(st.song().bars[3]->chordBars[0].chord, "D"); // two steps back: press and one repeat
    st.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    st.frame();
    EXPECT_EQ(st.song().bars[3]->chordBars[0].chord, "E");
}

TEST(PageKeys, TogglesIgnoreAutoRepeatAndTheToolLettersPostTheirTool) {
    SheetViewStage st(keysSong());
    CutModeController& cut = st.fx.buses.tools.cut;
    holdKey(&st.view, Qt::Key_C, Qt::NoModifier, 5, "c");
    st.frame();
    EXPECT_TRUE(cut.active()); // one press, one toggle
    st.key(Qt::Key_C);
    st.frame();
    EXPECT_FALSE(cut.active());

    // Triplet: held, it is switched on once.
    holdKey(&st.view, Qt::Key_3, Qt::NoModifier, 4, "3");
    EXPECT_EQ(settingsOf(st).activeTupletRatio, 3);

    struct Letter {
        Qt::Key key;
        SongToolAction action;
    };
    for (const Letter& l :
         {Letter{Qt::Key_V, SongToolAction::volta}, Letter{Qt::Key_E, SongToolAction::segno},
          Letter{Qt::Key_I, SongToolAction::strich}, Letter{Qt::Key_W, SongToolAction::timeSig}}) {
        st.fx.buses.songTools.take();
        st.key(l.key);
        EXPECT_EQ(st.fx.buses.songTools.pending(), l.action) << l.key;
    }
}

TEST(PageKeys, NoteValueGridAndTripletKeysSetTheSettings) {
    SheetViewStage st(keysSong());
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        double note;
        double grid;
    };
    const Case cases[] = {
        {Qt::Key_4, Qt::NoModifier, 1.0, 2.0},
        {Qt::Key_6, Qt::NoModifier, 0.25, 4.0},
        {Qt::Key_8, Qt::NoModifier, 0.5, 2.0},
        {Qt::Key_1, Qt::ShiftModifier, 0.5, 0.25},
        {Qt::Key_2, Qt::KeypadModifier, 2.0, 2.0},
        {Qt::Key_6, Qt::ShiftModifier | Qt::KeypadModifier, 2.0, 4.0},
    };
    for (const Case& c : cases) {
        st.key(c.key, c.mods);
        EXPECT_DOUBLE_EQ(settingsOf(st).activeNoteValue, c.note) << c.key << " " << c.mods.toInt();
        EXPECT_DOUBLE_EQ(settingsOf(st).subdivisionsPerBeat, c.grid) << c.key << " " << c.mods.toInt();
    }
    // A note value ends an active triplet.
    st.key(Qt::Key_3);
    EXPECT_EQ(settingsOf(st).activeTupletRatio, 3);
    st.key(Qt::Key_4);
    EXPECT_EQ(settingsOf(st).activeTupletRatio, 1);
}

TEST(PageKeys, EscapeResetsTheTripletFirstAndThenGoesOnDownItsChain) {
    SongPtr song = keysSong();
    QList<BarPtr> bars = song->bars;
    bars[2] = bars[2]->copyWith({.endBarline = Barline::repeatEnd});
    SheetViewStage st(song->copyWith({.bars = bars}));
    st.fx.buses.tools.cut.activate();
    st.fx.settings.setActiveTupletRatio(3);
    st.selection().barline = 2;
    st.frame();
    st.key(Qt::Key_Escape);
    EXPECT_EQ(settingsOf(st).activeTupletRatio, 1);
    EXPECT_EQ(st.selection().barline, 2);
    EXPECT_TRUE(st.fx.buses.tools.cut.active());
    st.key(Qt::Key_Escape);
    EXPECT_FALSE(st.selection().barline.has_value());
    EXPECT_TRUE(st.fx.buses.tools.cut.active());
    st.key(Qt::Key_Escape);
    EXPECT_FALSE(st.fx.buses.tools.cut.active());

    // With note edit mode off, a selected note goes by leaving note edit mode; cut mode stays.
    st.fx.buses.tools.cut.activate();
    st.selection().note = NoteRef{0, 0};
    st.key(Qt::Key_Escape);
    EXPECT_FALSE(st.selection().note.has_value());
    EXPECT_TRUE(st.fx.buses.tools.cut.active());
}

TEST(PageKeys, DeleteRemovesTheMarkerJustPlacedBeforeTheSelectedBarsAndThenClearsTheBars) {
    SongPtr song = keysSong();
    QList<BarPtr> bars = song->bars;
    bars[1] = bars[1]->copyWith({.codaMarker = true});
    SheetViewStage st(song->copyWith({.bars = bars}));
    st.fx.page->marks().state().lastPlacedMarker = MarkerRef{1, MarkerKind::coda};
    st.selection().bars = {0, 2};
    st.frame();
    st.key(Qt::Key_Delete);
    st.frame();
    EXPECT_FALSE(st.song().bars[1]->codaMarker);
    EXPECT_EQ(st.song().bars[0]->chordBars.size(), 1); // the bars are untouched
    EXPECT_EQ(st.song().bars[2]->chordBars.size(), 1);
    st.fx.page->marks().state().lastPlacedMarker.reset();

    // Then Backspace empties the selected bars and nothing between them.
    st.key(Qt::Key_Backspace);
    st.frame();
    EXPECT_TRUE(st.song().bars[0]->chordBars.isEmpty());
    EXPECT_EQ(st.song().bars[1]->chordBars.size(), 1);
    EXPECT_TRUE(st.song().bars[2]->chordBars.isEmpty());
    EXPECT_EQ(st.song().bars.size(), 8);

    // A repeat barline selected goes back to normal.
    bars = st.song().bars;
    bars[4] = bars[4]->copyWith({.endBarline = Barline::repeatEnd});
    st.fx.page->setSong(st.song().copyWith({.bars = bars}));
    st.selection().clearChordsAndBars();
    st.selection().barline = 4;
    st.frame();
    st.key(Qt::Key_Delete);
    st.frame();
    EXPECT_EQ(st.song().bars[4]->endBarline, Barline::normal);
    EXPECT_FALSE(st.selection().barline.has_value());

    // Nothing selected: Delete changes nothing.
    const SongPtr before = st.fx.page->song();
    st.key(Qt::Key_Delete);
    st.frame();
    EXPECT_EQ(st.fx.page->song(), before);
}

TEST(PageKeys, WhileAChordFieldIsOpenLettersTypeIntoItAndUndoStaysTheSheets) {
    SheetViewStage st(keysSong());
    EditDocument& doc = st.fx.page->document();
    const SongPtr before = st.fx.page->song();
    EmptySlotItem* gap = st.emptySlot(3, 0);
    ASSERT_NE(gap, nullptr);
    st.click(gap, gap->boundingRect().center());
    st.frame();
    ChordBlockItem* block = st.block(3, 0);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(block->isEditing());
    ASSERT_FALSE(st.fx.page->intents().chordTyping().openChordFields.isEmpty());
    st.fx.buses.songTools.take();
    st.type("cv");
    st.key(Qt::Key_4);
    st.key(Qt::Key_C, Qt::ControlModifier); // the field's own copy, not the sheet's
    EXPECT_EQ(block->editor()->text(), "cv4");
    EXPECT_FALSE(st.fx.buses.tools.cut.active());
    EXPECT_FALSE(st.fx.buses.songTools.pending().has_value());
    EXPECT_DOUBLE_EQ(settingsOf(st).activeNoteValue, 1.0);
    EXPECT_FALSE(st.fx.clipboard.hatInhalt());
    // Undo is the sheet's: the slot the click made goes again.
    ASSERT_EQ(doc.undoStack().size(), 1);
    st.key(Qt::Key_Z, Qt::ControlModifier);
    st.frame();
    EXPECT_EQ(st.fx.page->song(), before);
    EXPECT_TRUE(doc.undoStack().isEmpty());
}

TEST(PageKeys, TheBarMarkingKeysMoveAndExtendTheMarking) {
    SheetViewStage st(keysSong());
    st.type(">");
    st.frame();
    EXPECT_EQ(st.selection().bars, QList<int>{0});
    st.type(">");
    st.type(">");
    EXPECT_EQ(st.selection().bars, QList<int>{2});
    typeChar(&st.view, u'\u2265');
    EXPECT_EQ(st.selection().bars, (QList<int>{2, 3}));
    typeChar(&st.view, u'\u2264');
    typeChar(&st.view, u'\u2264');
    EXPECT_EQ(st.selection().bars, (QList<int>{1, 2}));
    st.type("<");
    EXPECT_EQ(st.selection().bars, QList<int>{0});
    st.type("<");
    EXPECT_EQ(st.selection().bars, QList<int>{0});
    EXPECT_TRUE(st.fx.barsSelected.value());
    EXPECT_TRUE(st.selection().chords.isEmpty());
}

TEST(PageKeys, ASelectedChordBlockTakesDeleteBeforeThePage) {
    SheetViewStage st(keysSong());
    st.selection().bars = {0};
    ChordBlockItem* g = st.block(1, 0);
    ASSERT_NE(g, nullptr);
    st.click(g, QPointF(40, 20));
    st.frame();
    ASSERT_TRUE(g->hasFocus());
    st.key(Qt::Key_Delete);
    st.frame();
    EXPECT_TRUE(st.song().bars[1]->chordBars.isEmpty());
    EXPECT_EQ(st.song().bars[0]->chordBars.size(), 1);
}

// "#" is Shift+3 on a US keyboard, and the window system offers it to the shortcuts as Shift+3 as
// well, which the museScore layout binds to the grid. The page's handler comes first: with a note to
// change, "#" sharpens it and the grid stays; with nothing to change, the key goes on to the grid.
TEST(PageKeys, AHashTypedWithShiftAndThreeCyclesTheAccidentalBeforeTheGridKeyGetsIt) {
    AppSettings settings;
    settings.globalModus = SongModus::modeB;
    settings.noteInputScheme = NoteInputScheme::museScore;
    Note c5;
    c5.lengthBeats = 1;
    c5.pitchMidi = 72;
    SheetViewStage st(Song::make({.bars = {Bar::make({.notes = {c5}}), Bar::make()}}), settings);
    const double gridBefore = settingsOf(st).subdivisionsPerBeat;
    ASSERT_NE(gridBefore, 4.0);
    const auto typeHash = [&st] {
        // As the window system delivers it: the digit's key with Shift, typing "#".
        QTest::sendKeyEvent(QTest::Press, &st.view, Qt::Key_3, QStringLiteral("#"), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Release, &st.view, Qt::Key_3, QStringLiteral("#"), Qt::ShiftModifier);
        st.frame();
    };
    st.selection().note = NoteRef{0, 0};
    typeHash();
    EXPECT_EQ(st.song().bars[0]->notes[0].forcedAcc, 1);
    EXPECT_EQ(st.song().bars[0]->notes[0].pitchMidi, 73);
    EXPECT_DOUBLE_EQ(settingsOf(st).subdivisionsPerBeat, gridBefore);

    st.selection().note.reset();
    typeHash();
    EXPECT_DOUBLE_EQ(settingsOf(st).subdivisionsPerBeat, 4.0) << "no note to change: Shift+3 sets the grid";
    EXPECT_EQ(st.song().bars[0]->notes[0].pitchMidi, 73);
}

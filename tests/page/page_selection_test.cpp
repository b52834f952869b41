// The page's side of the selection and of its messages: requests from the bars go through the rules
// on the document's selection, what the rules ask besides happens, the selection reaches the bars,
// the tab's flag and a real engine after the build, and refusals reach the pill or the snack bar in
// the interface language.

#include "audio/audio_engine_fakes.h"
#include "page/page_fixture.h"

#include "buses/status_overlay_controller.h"
#include "i18n/cv_strings.h"
#include "model/chord_syntax.h"
#include "model/song_geometry.h"
#include "page/bar_view.h"
#include "page/page_intents.h"
#include "page/page_items.h"
#include "page/page_note_keys.h"
#include "page/page_selection.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;
using namespace Qt::StringLiterals;

namespace {

// 8 bars of 4/4 in lines of 4; bars 0, 1, 3 and 5 hold chords.
SongPtr chordSong() {
    // Lines of four put bar 5 directly under bar 1, which the vertical arrow steps rely on.
    SongFields f;
    f.barsPerLine = 4;
    for (int i = 0; i < 8; ++i) {
        Bar b;
        // The only bar with two slots: C on beats 0 and 1, F on beats 2 and 3. A ref such as {0,
        // 1} therefore exists in bar 0 alone.
        if (i == 0)
            b.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 2, .chord = "C"},
                           ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = "F"}};
        // One chord fills each of these bars, so its only slot is 0. Bars 2, 4, 6 and 7 stay
        // without a slot, which gives the arrows gaps to cross and an empty end to stop at.
        if (i == 1 || i == 3 || i == 5)
            b.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = "G7"}};
        f.bars.append(Bar::make(std::move(b)));
    }
    return Song::make(std::move(f));
}

// A page with the chord song and an engine, already built once. The member order matters: h is
// bound from fx.page in the initialiser list, so fx has to be declared before it, and h is usable
// only as long as that page lives.
struct SelectionStage {
    PageFixture fx;
    EngineRig rig;
    LineHost& h;

    explicit SelectionStage(AppSettings s = {}) : fx(std::move(s)), h(fx.page->barHost()) {
        // The engine goes in through the same inputs the fixture uses, with one field replaced, so
        // the rest of the page's wiring stays as it was. The two frames at the end let the first
        // build run before a test looks at anything.
        PageSheetInputs in = fx.inputs();
        in.audioEngine = rig.engine.get();
        fx.page->updateInputs(in);
        fx.page->setSong(chordSong());
        fx.frame(2);
    }
    // The document's own selection, which a request changes at once. The bars' copy in published()
    // follows only after a build, so tests run frames before they read that one.
    Selection& sel() { return fx.page->document().selection(); }
    const SelectionState& published() { return fx.page->items().selection.state(); }
};

} // namespace

// No frame runs in this test: each request has to change the document's selection before the call
// returns.
TEST(PageSelection, RequestsFromTheBarsSelectExtendClearAndWalkTheSlots) {
    SelectionStage st;
    st.h.selectionRequest(1, 0, SelectionMode::single);
    EXPECT_EQ(st.sel().chords, (QList<ChordRef>{{1, 0}}));
    EXPECT_EQ(st.sel().anchor, (ChordRef{1, 0}));

    // Extending from the anchor in bar 1 to bar 3 takes every slot of bars 1 to 3.
    st.h.selectionRequest(3, 0, SelectionMode::extend);
    // Bar 2 lies within the range but has no slot, so three bars give two refs. The anchor stays
    // where the single selection put it, so a further extension would still start from bar 1.
    EXPECT_EQ(st.sel().orderedChords(), (QList<ChordRef>{{1, 0}, {3, 0}}));
    EXPECT_EQ(st.sel().anchor, (ChordRef{1, 0}));

    // The arrows pass over bars without chords and stop at the song's ends.
    struct Step {
        // One arrow press: the slot it starts from, the axis, the direction (true for back or up)
        // and the single slot selected afterwards.
        ChordRef from;
        bool horizontal;
        bool backOrUp;
        ChordRef expected;
    };
    // Right from bar 1 skips bar 2 and lands on bar 3; left from {0, 1} stays within bar 0. Right
    // from bar 5 finds no chord in bars 6 and 7 and keeps its place. Down from bar 1 adds a line
    // of 4 bars and reaches bar 5, and up goes back.
    const Step steps[] = {
        {{1, 0}, true, false, {3, 0}}, {{3, 0}, true, true, {1, 0}},  {{0, 1}, true, true, {0, 0}},
        {{0, 0}, true, true, {0, 0}},  {{5, 0}, true, false, {5, 0}}, {{1, 0}, false, false, {5, 0}},
        {{5, 0}, false, true, {1, 0}},
    };
    // Each step first selects its own starting slot, so the rows don't depend on one another or on
    // their order.
    for (const Step& s : steps) {
        st.h.selectionRequest(s.from.bar, s.from.slot, SelectionMode::single);
        if (s.horizontal) {
            st.h.chordArrow(s.from.bar, s.from.slot, s.backOrUp);
        } else {
            st.h.chordVerticalArrow(s.from.bar, s.from.slot, s.backOrUp);
        }
        EXPECT_EQ(st.sel().chords, (QList<ChordRef>{s.expected}))
            << s.from.bar << "/" << s.from.slot << (s.horizontal ? " horizontal" : " vertical");
    }

    // Clearing has to drop the anchor too, or a later extension would start from a slot that is no
    // longer selected.
    st.h.clearSelection();
    EXPECT_TRUE(st.sel().chords.isEmpty());
    EXPECT_FALSE(st.sel().anchor.has_value());
}

// Follows one selection out of the document to its three readers. Each change is followed by
// frames, because the values are handed on with the build and not with the request.
TEST(PageSelection, TheBuildPublishesTheSelectionToTheBarsTheTabAndTheEngine) {
    SelectionStage st;
    AudioEngine& engine = *st.rig.engine;
    st.h.selectionRequest(3, 0, SelectionMode::single);
    st.fx.frame(2);
    EXPECT_EQ(st.published().chords, (QList<ChordRef>{{3, 0}}));
    // The tab's flag speaks of bars only, so a selected chord leaves it false. The chord does move
    // the engine's start, to 3 bars × 4 beats = 12, but sets no loop.
    EXPECT_FALSE(st.fx.barsSelected.value());
    EXPECT_DOUBLE_EQ(engine.startBeat(), 12.0); // bar 3 of 4/4
    EXPECT_FALSE(engine.loopStart().has_value());

    // Bars selected inside another change reach the engine at the end of the next build: the loop
    // runs from the first selected bar to where the bar after the last one begins.
    st.sel().clearChordsAndBars();
    // Written straight into the selection and out of order, so no request announces it and the
    // build has to be asked for by hand. The lowest bar, 3, gives the start at beat 12; the
    // highest, 7, ends at 8 × 4 = 32. Bars 5 and 6 are not selected but lie inside the loop.
    st.sel().bars = {7, 3, 4};
    st.fx.page->markNeedsBuild();
    st.fx.frame(2);
    EXPECT_TRUE(st.fx.barsSelected.value());
    // The bars get the list in the order it was set; only the engine's range depends on the lowest
    // and highest bar.
    EXPECT_EQ(st.published().bars, (QList<int>{7, 3, 4}));
    EXPECT_DOUBLE_EQ(engine.startBeat(), 12.0);
    // Stops the test here if either end is unset, since the next lines dereference both.
    ASSERT_TRUE(engine.loopStart() && engine.loopEnd());
    EXPECT_DOUBLE_EQ(*engine.loopStart(), 12.0);
    EXPECT_DOUBLE_EQ(*engine.loopEnd(), 32.0);

    st.h.clearSelection();
    st.fx.frame(2);
    EXPECT_FALSE(st.fx.barsSelected.value());
    // Without selected bars the loop has to go as well, or playback would keep to a range nobody
    // can see.
    EXPECT_FALSE(engine.loopStart().has_value());
    EXPECT_FALSE(engine.loopEnd().has_value());
}

TEST(PageSelection, TheChordPathEndsNoteEditModeAndDropsTheNoteWithItsStepCursor) {
    SelectionStage st;
    st.fx.buses.tools.noteEdit.activate();
    // The note and the step cursor are set by hand, so that the chord request has both to drop.
    // They live in different places, one in the document's selection and one in the page's note
    // keys, and have to go together.
    st.sel().note = NoteRef{2, 0};
    st.fx.page->noteKeys().entry().stepCursor = StepCursor{2, 0, 0};
    st.h.selectionRequest(0, 1, SelectionMode::single);
    EXPECT_FALSE(st.fx.buses.tools.noteEdit.active());
    EXPECT_FALSE(st.sel().note.has_value());
    EXPECT_FALSE(st.fx.page->noteKeys().entry().stepCursor.has_value());
    EXPECT_EQ(st.sel().chords, (QList<ChordRef>{{0, 1}}));
}

TEST(PageSelection, ASingleItemWhoseObjectIsGoneGoesWhenASongIsInstalled) {
    SelectionStage st;
    // The selection holds this very object, so the song below is given the same pointer and not an
    // equal group.
    const VoltaPairPtr group = VoltaPair::make(
        {VoltaEnding::make({.firstBar = 2, .lastBar = 2}), VoltaEnding::make({.firstBar = 3, .lastBar = 3})});
    st.fx.page->setSong(st.fx.page->song()->copyWith({.voltaPairs = QList<VoltaPairPtr>{group}}));
    st.sel().volta = group;
    // Valid while the song has 8 bars, and out of range once a song with bars 0 to 3 is installed.
    st.sel().barline = 6;
    // A song without the group, and of fewer bars than the barline's bar, comes in (as an undo would).
    SongFields f;
    for (int i = 0; i < 4; ++i)
        f.bars.append(Bar::make());
    st.fx.page->setSong(Song::make(std::move(f)));
    st.fx.frame(2);
    EXPECT_EQ(st.sel().volta, nullptr);
    EXPECT_FALSE(st.sel().barline.has_value());
}

TEST(PageIntents, RefusalsAndNoticesShowInTheInterfaceLanguageWhereTheirStyleSays) {
    // A notice, the language it is shown in, and what should come out: the display (true for the
    // snack bar, false for the pill), the text and the time it stays.
    struct Case {
        EditRefusal notice;
        AppLanguage language;
        bool snack;
        QString text;
        int ms;
    };
    // A time of 0 in the notice falls back on the display's own: 2000 ms for the snack bar, 4000
    // ms for the pill. Any other time is kept, as the 3000 of the status message shows, which also
    // goes to the pill. Where the expected text comes from CvStrings, the case checks the
    // language, the display and the argument, not the wording.
    const Case cases[] = {
        {{"toolNeedsSelection", {}, EditRefusal::Style::snackBar, 2000},
         AppLanguage::en,
         true,
         "Select a bar or chord first.",
         2000},
        {{"toolNeedsSelection", {}, EditRefusal::Style::snackBar, 2000},
         AppLanguage::de,
         true,
         u"Wähle zuerst einen Takt oder Akkord."_s,
         2000},
        {{"multiRestNeedsContiguous", {}, EditRefusal::Style::hintPill, 0},
         AppLanguage::en,
         false,
         "The selected bars must be adjacent to form a multi-bar rest.",
         4000},
        {{"restNeedsNoteBefore", {}, EditRefusal::Style::statusMessage, 3000},
         AppLanguage::it,
         false,
         u"Questa pausa non si può eliminare: non c'è nessuna nota prima che possa assorbirla."_s,
         3000},
        {{"hideBarNeedsEmpty", {}, EditRefusal::Style::snackBar, 0},
         AppLanguage::es,
         true,
         CvStrings(AppLanguage::es).hideBarNeedsEmpty(),
         2000},
        {{"labelForBarRepeatBlock", {"firstBar"}, EditRefusal::Style::hintPill, 0},
         AppLanguage::de,
         false,
         CvStrings(AppLanguage::de).labelForBarRepeatBlock(BarRepeatBlock::firstBar),
         4000},
        {{"labelForMultiRestBlock", {"notBlank"}, EditRefusal::Style::hintPill, 0},
         AppLanguage::en,
         false,
         CvStrings(AppLanguage::en).labelForMultiRestBlock(MultiRestBlock::notBlank),
         4000},
    };
    for (const Case& c : cases) {
        // A new page for each case, since the language comes from its settings and a message left
        // in a display would spoil the next check.
        PageFixture fx(AppSettings{.language = c.language});
        ManualTimerSource timers;
        StatusOverlayController pill(timers);
        QList<std::pair<QString, std::optional<std::chrono::milliseconds>>> snacks;
        fx.page->intents().setDisplays(
            {&pill, [&](std::function<QString()> t, std::optional<std::chrono::milliseconds> d) {
                 // The text arrives as a function, not as a string, so it is called here to get
                 // the words in the page's language.
                 snacks.append({t(), d});
             }});
        // Raised directly, without an edit that is refused, so each style can be tried without
        // setting up its cause.
        emit fx.page->noticeRequested(c.notice);
        const QString what = c.notice.messageId;
        // An empty expected text would let a missing translation pass as a match.
        ASSERT_FALSE(c.text.isEmpty()) << what.toStdString();
        if (c.snack) {
            ASSERT_EQ(snacks.size(), 1) << what.toStdString();
            EXPECT_EQ(snacks[0].first, c.text);
            EXPECT_EQ(snacks[0].second, std::chrono::milliseconds(c.ms));
            EXPECT_FALSE(pill.message().has_value());
        } else {
            EXPECT_TRUE(snacks.isEmpty()) << what.toStdString();
            EXPECT_EQ(pill.message(), c.text);
            EXPECT_EQ(pill.duration(), std::chrono::milliseconds(c.ms));
        }
    }
}

TEST(PageIntents, AnEditRefusedForWantOfASelectionReachesTheSnackBar) {
    PageFixture fx(AppSettings{.language = AppLanguage::en});
    fx.frame(2);
    QList<std::pair<QString, std::optional<std::chrono::milliseconds>>> snacks;
    // Only the snack bar is connected; this refusal has no use for the pill.
    fx.page->intents().setDisplays(
        {nullptr, [&](std::function<QString()> t, std::optional<std::chrono::milliseconds> d) {
             snacks.append({t(), d});
         }});
    // "No chord" from the toolbar with nothing selected.
    fx.buses.barMutation.request(BarMutationIntent::noChord);
    fx.frame(2);
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0].first, "Select a bar or chord first.");
    EXPECT_EQ(snacks[0].second, std::chrono::milliseconds(2000));
}

TEST(PageIntents, ChordFieldsAreTrackedAndTheProductWordCelebratesOncePerOpening) {
    PageFixture fx;
    fx.frame(2);
    LineHost& h = fx.page->barHost();
    ChordTypingState& state = fx.page->intents().chordTyping();
    // Marks bar 2 as having celebrated already, so that opening its field has something to reset.
    state.smileyBars.insert(2);
    h.chordEditingChanged(2, 0, true);
    // Reported open twice on purpose: the field is listed once, and a single close below removes
    // it.
    h.chordEditingChanged(2, 0, true);
    EXPECT_EQ(state.openChordFields, (QList<ChordRef>{{2, 0}}));
    EXPECT_FALSE(state.smileyBars.contains(2)); // opening the field lets the word celebrate again
    h.chordEditingChanged(2, 0, false);
    EXPECT_TRUE(state.openChordFields.isEmpty());

    // Stands in for typing: replaces bar 2's chords with one whole-bar chord through the bars'
    // host, then lets the page build.
    const auto type = [&](const QString& text) {
        const BarPtr bar = fx.page->song()->bars[2];
        h.updateBar(2, bar->copyWith({.chordBars = QList<ChordBar>{
                                          ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = text}}}));
        fx.frame(2);
    };
    type("C");
    EXPECT_EQ(fx.page->intents().smiley(), nullptr);
    QSignalSpy celebrated(&fx.page->intents(), &PageIntents::celebrated);
    type(ChordSyntax::productToken);
    EXPECT_EQ(celebrated.count(), 1);
    const QGraphicsSimpleTextItem* smiley = fx.page->intents().smiley();
    ASSERT_NE(smiley, nullptr);
    EXPECT_EQ(smiley->text(), u"\U0001F600"_s);
    EXPECT_EQ(smiley->font().pixelSize(), 96);
    EXPECT_EQ(smiley->scene(), fx.page->scene());
    EXPECT_TRUE(state.smileyBars.contains(2));
    // Typed again without reopening the field: no second smiley.
    type("D");
    type(ChordSyntax::productToken);
    EXPECT_EQ(celebrated.count(), 1);
}

TEST(PageSelection, SelectingAndExtendingOverManyBarsAssemblesNoBarAgain) {
    PageFixture fx;
    QList<QList<ChordBar>> chords(64);
    for (auto& c : chords)
        c = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = "Dm7"}};
    SongFields f;
    f.barsPerLine = 4;
    for (auto& c : chords) {
        Bar b;
        b.chordBars = c;
        b.notes = {Note{.lengthBeats = 4, .pitchMidi = 62}};
        f.bars.append(Bar::make(std::move(b)));
    }
    fx.page->setSong(Song::make(std::move(f)));
    fx.frame(4);
    // Adds up how often each bar on the page has been assembled. The cast is unchecked, so it
    // relies on barItems() holding nothing but BarView objects.
    const auto builds = [&] {
        int n = 0;
        for (const PageItems::Line& line : fx.page->items().lines)
            for (QGraphicsItem* item : line.view->barItems())
                n += static_cast<BarView*>(item)->buildCount();
        return n;
    };
    // Taken after the first frames, so the initial assembly of the 64 bars is not counted.
    const int before = builds();
    LineHost& h = fx.page->barHost();
    h.selectionRequest(5, 0, SelectionMode::single);
    fx.frame(2);
    h.selectionRequest(55, 0, SelectionMode::extend);
    fx.frame(2);
    // Bars 5 to 55 inclusive give 55 − 5 + 1 = 51 chords. This also proves that the selection
    // reached the bars; without it, an unchanged build count would say nothing.
    EXPECT_EQ(fx.page->items().selection.state().chords.size(), 51);
    h.clearSelection();
    fx.frame(2);
    EXPECT_EQ(builds(), before);
}

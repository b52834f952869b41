// The song toolbar: every mode it starts ends the others, the repeat cycle, the requests it takes
// from the song-tools bus (and those it leaves to the sheet), the notes flyout's rows and hints per
// note-input scheme, the section popup, the tooltip's delay on the test's clock, the width drag
// limits, and its glyphs in a light and a dark scheme.

#include "shell/notes_flyout.h"
#include "shell/section_label_popup.h"
#include "shell/song_toolbar.h"
#include "shell/song_toolbar_button.h"
#include "shell/song_toolbar_glyphs.h"

#include "buses/frame_scheduler.h"
#include "buses/tab_buses.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "support/gui_app.h"
#include "theme/cv_colors.h"
#include "theme/cv_theme.h"
#include "widgets/popup_overlay.h"
#include "widgets/popup_rows.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;
using namespace std::chrono_literals;

namespace {

// Runs the toolbar column in a plain window and checks both directions: clicks and bus requests
// must change the tab's mode controllers, and changes in those controllers or in the settings must
// show in the buttons' inputs. The column is bound to one set of tab buses at a time through
// setInputs. The window owns the column and is declared after the settings, timers and buses, so
// it is destroyed before what the column points to. The flyout tests at the end need no window:
// they call the row builders and the result handler directly.
struct Column : ::testing::Test {
    MemoryPreferenceStore preferences;
    // Mode B keeps the compass enabled at the start; tests that need it disabled switch to mode A
    // or turn chord notes on. English fixes the tooltip and labels that the tests compare.
    AppSettingsController settings{AppSettings{.globalModus = SongModus::modeB, .language = AppLanguage::en},
                                   preferences};
    AppSettingsScope scope{settings};
    // Time moves for the column only when a test calls advance, so the delay is checked to the
    // millisecond without waiting.
    ManualTimerSource timers;
    FrameScheduler frames;
    TabBuses tab{frames};
    // A second tab's buses, for binding the column elsewhere while the first set lives on.
    TabBuses other{frames};
    QWidget window;
    CvSongToolbar* bar = nullptr;

    void SetUp() override {
        window.resize(900, 1000);
        bar = new CvSongToolbar(scope, timers, nullptr, &window);
        bar->setGeometry(0, 0, 72, 1000);
        bar->setInputs(inputsOf(tab));
        // The pointer far from the window: the column starts without hover, whatever a test before moved.
        QCursor::setPos(5000, 5000);
        window.show();
        runPosted();
    }
    // Pending deletions are delivered while the window, buses and settings still exist.
    void TearDown() override { nextTurn(); }
    // The general call leaves objects queued by deleteLater at this loop level alive, so the
    // second call names DeferredDelete. Without it a closed popup would still be found among the
    // window's children.
    static void nextTurn() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The initialiser is positional, so the order must match the members of SongToolbarInputs. It
    // holds addresses, so the buses must live as long as the column is bound to them.
    static SongToolbarInputs inputsOf(TabBuses& b) {
        return {&b.tools.volta,  &b.tools.section, &b.tools.text, &b.tools.noteEdit, &b.chordNotesMode,
                &b.tools.marker, &b.tools.cut,     &b.songTools,  &b.songInfo};
    }
    StBtn* button(const char* id) { return bar->button(QString::fromLatin1(id)); }
    // Runs a turn after the click, so that what the click posted has happened before the caller
    // looks at popups or modes.
    void tap(const char* id) {
        QTest::mouseClick(button(id), Qt::LeftButton);
        nextTurn();
    }
    // The event goes straight to the widget and the real pointer stays where it is. Entering one
    // widget therefore does not leave another: a test that moves on must call leave itself.
    void enter(QWidget* w) {
        QEnterEvent e(QPointF(10, 10), QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(w, &e);
    }
    void leave(QWidget* w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
    // Hidden panels are skipped, because a closed one can still be a child of the window. Tests
    // index the result, so they assert its size first.
    std::vector<popup::MenuRow*> menuRows() {
        std::vector<popup::MenuRow*> rows;
        for (popup::Panel* p : window.findChildren<popup::Panel*>()) {
            if (!p->isVisible()) continue;
            for (auto* r : p->findChildren<popup::MenuRow*>())
                rows.push_back(r);
        }
        return rows;
    }
    // The section popup is recognised by its footer, which counts even when hidden; call nextTurn
    // first so that a closed popup is really gone.
    bool popupOpen() { return !menuRows().empty() || !window.findChildren<SectionInputFooter*>().isEmpty(); }
    // Every tool of the tab on, each as its own controller allows.
    void allToolsOn(std::optional<PointerTool> except = std::nullopt) {
        // Volta and section can be left out because a tap on their button ends a running mode;
        // with them on, a case could not show what the button does from idle.
        if (except != PointerTool::volta) tab.tools.volta.activate();
        if (except != PointerTool::section) tab.tools.section.activate(QStringLiteral("B"));
        tab.tools.text.activate();
        // Coda is a kind that no case in the mode test expects, so a leftover marker cannot pass
        // for the one the button should have chosen.
        tab.tools.marker.activate(MarkerKind::coda);
        tab.tools.noteEdit.activate();
        tab.tools.cut.setActive(true);
    }
    // An empty optional equals no tool, so nullopt demands that all six are off. Volta counts as
    // on in every state but idle, since it passes through several while its endings are set;
    // section and marker count as on only while placing.
    void expectAllOffBut(std::optional<PointerTool> on) {
        EXPECT_EQ(tab.tools.volta.state() != VoltaModeState::idle, on == PointerTool::volta);
        EXPECT_EQ(tab.tools.section.state() == SectionModeState::placing, on == PointerTool::section);
        EXPECT_EQ(tab.tools.text.active(), on == PointerTool::text);
        EXPECT_EQ(tab.tools.marker.state() == MarkerPlaceState::placing, on == PointerTool::marker);
        EXPECT_EQ(tab.tools.noteEdit.active(), on == PointerTool::noteEdit);
        EXPECT_EQ(tab.tools.cut.active(), on == PointerTool::cut);
    }
};

} // namespace

// Each case starts from a crowded state and expects at most one survivor. The buttons that open a
// flyout or popup expect none: the old modes end on opening, and a new placement begins only with
// a choice.
TEST_F(Column, EveryModeTheColumnStartsEndsTheOthers) {
    struct Case {
        const char* name;
        std::function<void()> start;
        // The tool that must be running after the tap, or nullopt where the button just offers a
        // choice.
        std::optional<PointerTool> on;
        std::optional<MarkerKind> kind;
    };
    const QList<Case> cases{
        {"segno button", [this] { tap("st.segno"); }, PointerTool::marker, MarkerKind::segno},
        {"time signature button", [this] { tap("st.timesig"); }, PointerTool::marker, MarkerKind::timeSig},
        {"repeat button", [this] { tap("st.wdh"); }, PointerTool::marker, MarkerKind::wdhStart},
        {"volta button", [this] { tap("st.volta"); }, PointerTool::volta, std::nullopt},
        {"jump flyout", [this] { tap("st.dacapo"); }, std::nullopt, std::nullopt},
        {"barline flyout", [this] { tap("st.strich"); }, std::nullopt, std::nullopt},
        {"notes flyout", [this] { tap("st.noten"); }, std::nullopt, std::nullopt},
        {"section popup", [this] { tap("st.section"); }, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The volta and section tools each end themselves when they are on (tested below).
        allToolsOn(c.name == std::string("volta button")    ? std::optional(PointerTool::volta)
                   : c.name == std::string("section popup") ? std::optional(PointerTool::section)
                                                            : std::nullopt);
        c.start();
        expectAllOffBut(c.on);
        if (c.kind) {
            EXPECT_EQ(tab.tools.marker.kind(), c.kind);
        }
        // Whatever opened closes without a choice.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
        nextTurn();
        // Escape deals with an open popup; a mode that a button started is cleared here, so that
        // the next case does not inherit it.
        tab.tools.endAll();
    }
    // From idle the volta button starts the volta tool alone.
    tab.tools.text.activate();
    tap("st.volta");
    expectAllOffBut(PointerTool::volta);
    // The second tap ends the running tool and starts nothing in its place.
    tap("st.volta");
    expectAllOffBut(std::nullopt);
}

// All marker buttons share one controller that holds a single kind. A tap on the running kind ends
// placing, while a tap on another kind replaces it in one step: coda, then segno, leaves segno
// placing and the coda button dark.
TEST_F(Column, MarkerButtonsToggleTheirOwnKindAndSwitchFromAnother) {
    tap("st.segno");
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::segno);
    EXPECT_TRUE(button("st.segno")->inputs().active);
    tap("st.segno");
    EXPECT_EQ(tab.tools.marker.state(), MarkerPlaceState::idle);
    tap("st.coda");
    tap("st.segno");
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::segno);
    EXPECT_FALSE(button("st.coda")->inputs().active);
}

// Unlike the segno button, a further tap here does not end placing but flips the kind: start, end,
// start. Bus requests and the button advance the same cycle.
TEST_F(Column, TheRepeatCycle) {
    tab.songTools.request(SongToolAction::wdh);
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::wdhStart);
    tab.songTools.request(SongToolAction::wdh);
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::wdhEnd);
    tap("st.wdh");
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::wdhStart);
    EXPECT_TRUE(button("st.wdh")->inputs().active);
    // After the sheet placed a start repeat, the tool begins with the end.
    tab.tools.marker.deactivate();
    // With placing ended, the remembered kind alone decides the next start. Were the tool still
    // running on wdhStart, the tap would reach wdhEnd through the cycle and prove nothing about
    // the memory.
    tab.tools.marker.setLastRepeatKind(MarkerKind::wdhStart);
    tap("st.wdh");
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::wdhEnd);
}

// A request stays pending until it is taken, so an empty bus straight after request means the
// column took it at once, and a pending one was left for the sheet.
TEST_F(Column, TakesItsOwnRequestsFromTheBusAndLeavesTheSheets) {
    struct Case {
        SongToolAction action;
        bool taken;
    };
    const Case cases[] = {
        {SongToolAction::lyrics, false},   {SongToolAction::noteEdit, false},
        {SongToolAction::scissors, false}, {SongToolAction::text, false},
        {SongToolAction::dotNote, false},  {SongToolAction::cycleAccidental, false},
        {SongToolAction::volta, true},     {SongToolAction::segno, true},
        {SongToolAction::coda, true},      {SongToolAction::noChord, true},
        {SongToolAction::timeSig, true},   {SongToolAction::wdh, true},
        {SongToolAction::section, true},   {SongToolAction::daCapo, true},
        {SongToolAction::strich, true},    {SongToolAction::noten, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        tab.songTools.request(c.action);
        EXPECT_EQ(!tab.songTools.pending().has_value(), c.taken);
        // Clears a request the column left alone, so that it is not still pending in the next
        // case.
        tab.songTools.take();
        // Some of the taken requests open a flyout or popup, which has to close before the next
        // request.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
        nextTurn();
        tab.tools.endAll();
    }
    // The N.C. request toggles its placement.
    tab.songTools.request(SongToolAction::noChord);
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::noChord);
    tab.songTools.request(SongToolAction::noChord);
    EXPECT_EQ(tab.tools.marker.state(), MarkerPlaceState::idle);
}

TEST_F(Column, AfterATabSwitchTheOldBusNoLongerReachesTheColumn) {
    // Switched on before the column is bound to these buses, so the button can only light if
    // setInputs reads the current state instead of waiting for a change.
    other.tools.text.activate();
    bar->setInputs(inputsOf(other));
    EXPECT_TRUE(button("st.text")->inputs().active) << "the new tab's modes show at once";
    // A request on the old bus must stay pending, and the new tab's marker must stay idle: the
    // column neither takes it nor applies it to the wrong tab.
    tab.songTools.request(SongToolAction::segno);
    EXPECT_TRUE(tab.songTools.pending().has_value());
    EXPECT_EQ(other.tools.marker.state(), MarkerPlaceState::idle);
    other.songTools.request(SongToolAction::segno);
    EXPECT_EQ(other.tools.marker.kind(), MarkerKind::segno);
}

// Chord notes mode disables both buttons, mode A only the compass, so the two causes are tested
// one after the other.
TEST_F(Column, ChordNotesModeAndModeADisableNotesAndCompass) {
    tab.chordNotesMode.setValue(true);
    EXPECT_TRUE(button("st.noten")->inputs().disabled);
    EXPECT_TRUE(button("st.kompass")->inputs().disabled);
    // The disabled eighth note in the tertiary colour at 45 %.
    QColor tertiary = CvColors::textTertiary();
    // The share multiplies the colour's own alpha: an opaque colour ends at 0.45, one at 0.8 would
    // end at 0.36.
    tertiary.setAlphaF(tertiary.alphaF() * 0.45f);
    EXPECT_EQ(button("st.noten")->iconColour(), tertiary);
    // Gives the request something to end. Being disabled keeps the flyout shut, but the request is
    // still taken and still ends the running tool.
    tab.tools.volta.activate();
    tab.songTools.request(SongToolAction::noten);
    EXPECT_EQ(tab.tools.volta.state(), VoltaModeState::idle) << "N ends every tool";
    EXPECT_FALSE(popupOpen()) << "but opens no flyout";
    // With chord notes off again, the mode is the one remaining reason for a disabled compass, and
    // the notes button comes back.
    tab.chordNotesMode.setValue(false);
    settings.setGlobalModus(SongModus::modeA);
    EXPECT_TRUE(button("st.kompass")->inputs().disabled);
    EXPECT_EQ(button("st.kompass")->inputs().tooltip, QStringLiteral("Compass only available in Mode B."));
    EXPECT_FALSE(button("st.noten")->inputs().disabled);
}

// Each notifier is bound to the buttons whose rules read it: its change hands new inputs to those
// buttons and leaves every other button as it was (here: with a label no rule gives).
TEST_F(Column, ANotifiersChangeReachesOnlyTheButtonsBoundToIt) {
    // The list must also name buttons that no case binds, such as st.lyrics and st.dacapo;
    // otherwise an update that reaches too far would go unseen.
    const QStringList ids{"st.lyrics",  "st.noten",    "st.kompass", "st.wdh",  "st.section",
                          "st.volta",   "st.dacapo",   "st.segno",   "st.coda", "st.strich",
                          "st.timesig", "st.scissors", "st.text"};
    struct Case {
        const char* what;
        std::function<void(TabBuses&)> change;
        QStringList bound;
    };
    const std::vector<Case> cases{
        {"cut mode", [](TabBuses& b) { b.tools.cut.setActive(true); }, {"st.scissors"}},
        {"text tool", [](TabBuses& b) { b.tools.text.activate(); }, {"st.text"}},
        {"volta mode", [](TabBuses& b) { b.tools.volta.activate(); }, {"st.volta"}},
        {"section mode", [](TabBuses& b) { b.tools.section.activate(QStringLiteral("B")); }, {"st.section"}},
        {"note edit", [](TabBuses& b) { b.tools.noteEdit.activate(); }, {"st.kompass"}},
        {"chord notes", [](TabBuses& b) { b.chordNotesMode.setValue(true); }, {"st.noten", "st.kompass"}},
        {"marker placing",
         [](TabBuses& b) { b.tools.marker.activate(MarkerKind::segno); },
         {"st.noten", "st.wdh", "st.segno", "st.coda", "st.timesig"}},
    };
    for (const Case& c : cases) {
        // New buses for each case start with their modes off, so the change is a real transition
        // and earlier cases leave no trace.
        TabBuses fresh{frames};
        bar->setInputs(inputsOf(fresh));
        for (const QString& id : ids) {
            // Copies what the column handed out and swaps just the label. When the column computes
            // the inputs anew, its own label replaces the mark.
            StBtnInputs marked = bar->button(id)->inputs();
            marked.label = QStringLiteral("untouched");
            bar->button(id)->setInputs(std::move(marked));
        }
        c.change(fresh);
        // The comparison works both ways: a bound button must have lost the mark, any other must
        // still carry it.
        for (const QString& id : ids)
            EXPECT_EQ(bar->button(id)->inputs().label == QStringLiteral("untouched"), !c.bound.contains(id))
                << c.what << ": " << id.toStdString();
        // `fresh` is destroyed at the end of this pass, so the column is bound back to the
        // fixture's tab first.
        bar->setInputs(inputsOf(tab));
    }
    EXPECT_TRUE(button("st.segno")->inputs().active == false) << "the tab's own state shows again";
}

// Besides the hover, a letter needs an enabled button and the hints setting; the test takes away
// one condition at a time while the others hold.
TEST_F(Column, ShortcutLettersShowOnlyWhileThePointerIsOverTheColumn) {
    leave(bar);
    EXPECT_FALSE(button("st.text")->letterShown());
    enter(bar);
    EXPECT_TRUE(bar->hovered());
    EXPECT_TRUE(button("st.text")->letterShown());
    tab.chordNotesMode.setValue(true);
    EXPECT_FALSE(button("st.noten")->letterShown()) << "a disabled button shows no letter";
    settings.setShowShortcutHints(false);
    EXPECT_FALSE(button("st.text")->letterShown());
    settings.setShowShortcutHints(true);
    leave(bar);
    EXPECT_FALSE(button("st.text")->letterShown());
}

// A button alone: the hover lights it, only a press and release inside it tap, and a disabled button
// shows no hover, takes no tap and lights again only when the pointer comes back.
TEST_F(Column, AButtonHoversAndTapsOnlyWhileEnabled) {
    int taps = 0;
    auto* b = new StBtn(timers, &window);
    // At x 100 the button stands clear of the column, which covers x 0 to 71.
    b->setGeometry(100, 0, 72, StBtn::kMinHeight);
    b->setInputs({.label = QStringLiteral("x"), .onTap = [&] { ++taps; }});
    b->show();
    enter(b);
    EXPECT_TRUE(b->hovered());
    EXPECT_TRUE(b->highlighted());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    QTest::mouseRelease(b, Qt::LeftButton);
    EXPECT_EQ(taps, 1) << "a release without its press";
    QTest::mousePress(b, Qt::LeftButton);
    // QTest hands the release to the button although x = 72 + 5 = 77 lies outside it, so the
    // button itself has to compare the position.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() + 5, 5));
    EXPECT_EQ(taps, 1) << "released outside";

    // setInputs replaces the inputs as a whole, so onTap is passed again. Without it, an unchanged
    // count could come from the missing callback instead of the disabled state.
    b->setInputs({.label = QStringLiteral("x"), .onTap = [&] { ++taps; }, .disabled = true});
    // The hover from the entry above ends with the disabling itself; no leave event has been sent.
    EXPECT_FALSE(b->hovered());
    EXPECT_FALSE(b->highlighted());
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    leave(b);
    enter(b);
    EXPECT_FALSE(b->hovered()) << "no hover while disabled";

    b->setInputs({.label = QStringLiteral("x"), .onTap = [&] { ++taps; }});
    EXPECT_FALSE(b->hovered()) << "only a new entry lights it";
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    leave(b);
    enter(b);
    EXPECT_TRUE(b->hovered());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
    leave(b);
    EXPECT_FALSE(b->hovered());
    // The callback refers to the local `taps`, so the button is deleted before that variable goes
    // out of scope, not later with the window.
    delete b;
}

// A leave cancels the wait and the next button counts from zero. Segno is left at 299 ms, one
// short; coda shows after its own 200 + 100 = 300 ms, although 599 ms have passed in all.
TEST_F(Column, TooltipWaitsThreeHundredMillisecondsAndRestartsOnAnotherButton) {
    enter(button("st.segno"));
    timers.advance(299ms);
    EXPECT_FALSE(button("st.segno")->tooltip());
    leave(button("st.segno"));
    enter(button("st.coda"));
    timers.advance(200ms);
    EXPECT_FALSE(button("st.coda")->tooltip());
    timers.advance(100ms);
    ASSERT_TRUE(button("st.coda")->tooltip());
    EXPECT_FALSE(button("st.segno")->tooltip());
    const QRect tip = button("st.coda")->tooltip()->geometry();
    // mapTo brings the button's right edge into window coordinates, in which the tip's position is
    // compared; 6 is the gap between the two.
    EXPECT_EQ(tip.left(), button("st.coda")->mapTo(&window, QPoint(button("st.coda")->width(), 0)).x() + 6);
    leave(button("st.coda"));
    EXPECT_FALSE(button("st.coda")->tooltip());
    // A disabled button keeps its tooltip.
    settings.setGlobalModus(SongModus::modeA);
    enter(button("st.kompass"));
    timers.advance(300ms);
    EXPECT_TRUE(button("st.kompass")->tooltip());
}

// The column starts at 72. Dragging by -40 asks for 32 and is held at 60; +50 then counts from 60,
// not from 32, and gives 110; +500 asks for 610 and is held at 140.
TEST_F(Column, WidthDragStopsAtItsBounds) {
    EXPECT_EQ(bar->columnWidth(), 72);
    QWidget* strip = bar->resizeStrip();
    const QPoint at(2, 100);
    QTest::mousePress(strip, Qt::LeftButton, {}, at);
    // Built by hand to report the left button as held while no button changes, which is what makes
    // a move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(-40, 0)),
                     strip->mapToGlobal(QPointF(at + QPoint(-40, 0))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, at + QPoint(-40, 0));
    EXPECT_EQ(bar->columnWidth(), 60);
    bar->dragWidthBy(50);
    EXPECT_EQ(bar->columnWidth(), 110);
    bar->dragWidthBy(500);
    EXPECT_EQ(bar->columnWidth(), 140);
    // The widget's real width must follow the stored column width, not just the number.
    EXPECT_EQ(bar->width(), 140);
}

// Opening the flyout already ends the volta tool; the marker placement starts with the chosen row.
TEST_F(Column, JumpAndBarlineFlyoutsStartTheirPlacements) {
    tab.tools.volta.activate();
    tap("st.dacapo");
    auto rows = menuRows();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1]->item().label, QStringLiteral("D.C. al Fine"));
    EXPECT_EQ(tab.tools.volta.state(), VoltaModeState::idle);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    nextTurn();
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::daCapoFine);
    tap("st.strich");
    // The rows are fetched again because those of the first flyout belong to a panel that has
    // closed.
    rows = menuRows();
    ASSERT_EQ(rows.size(), 2u);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    nextTurn();
    EXPECT_EQ(tab.tools.marker.kind(), MarkerKind::strichFinal);
}

// Goes through the three ways to a label: a letter button, typed text and a named row. A valid
// choice closes the popup and hands the label to the section tool.
TEST_F(Column, SectionPopupLettersNamesAndTrimmedOwnLabels) {
    tap("st.section");
    ASSERT_TRUE(bar->sectionPopupOpen());
    EXPECT_TRUE(button("st.section")->inputs().active);
    auto* letter = window.findChild<SectionLetterButton*>(QStringLiteral("SectionLetter-C"));
    ASSERT_TRUE(letter);
    QTest::mouseClick(letter, Qt::LeftButton);
    nextTurn();
    EXPECT_FALSE(bar->sectionPopupOpen());
    EXPECT_EQ(tab.tools.section.label(), QStringLiteral("C"));
    // A tap while placing ends the placement and opens nothing; the next opens the popup.
    tap("st.section");
    EXPECT_EQ(tab.tools.section.state(), SectionModeState::idle);
    EXPECT_FALSE(bar->sectionPopupOpen());
    tab.songTools.request(SongToolAction::section);
    nextTurn();
    ASSERT_TRUE(bar->sectionPopupOpen());
    auto* footer = window.findChild<SectionInputFooter*>();
    ASSERT_TRUE(footer);
    QTest::keyClicks(footer->field(), QStringLiteral("   "));
    QTest::keyClick(footer->field(), Qt::Key_Return);
    nextTurn();
    ASSERT_TRUE(bar->sectionPopupOpen()) << "only spaces: the popup stays";
    // setText replaces the spaces still in the field. Trimming takes the ends and keeps the inner
    // space: "  Bridge 2  " becomes "Bridge 2".
    footer->field()->setText(QStringLiteral("  Bridge 2  "));
    QTest::keyClick(footer->field(), Qt::Key_Return);
    nextTurn();
    EXPECT_FALSE(bar->sectionPopupOpen());
    EXPECT_EQ(tab.tools.section.label(), QStringLiteral("Bridge 2"));
    // Ends the placement, since a tap while placing would stop it instead of opening the popup.
    tab.tools.section.complete();
    tap("st.section");

    for (popup::MenuRow* row : menuRows()) {
        if (row->item().label == QStringLiteral("Vers")) {
            QTest::mouseClick(row, Qt::LeftButton);
            // Leaves the loop at once: the click closes the popup, and the remaining row pointers
            // need not outlive it.
            break;
        }
    }
    nextTurn();
    EXPECT_EQ(tab.tools.section.label(), QStringLiteral("Vers"));
}

// Rows are matched by index, so their order is tested too: 0 to 4 are the note values, 5 the
// triplet, 6 the dot, 7 the accidental.
TEST(NotesFlyout, HintsPerNoteInputScheme) {
    const CvStrings en(AppLanguage::en);
    struct Case {
        NoteInputScheme scheme;
        QStringList notes; // whole … sixteenth, triplet, dot, accidental
        QStringList grid;
    };
    const Case cases[] = {
        {NoteInputScheme::corvantis,
         {"1", "2", "4", "8", "6", "3", ".", "#"},
         {"⇧1", "⇧2", "⇧4", "⇧8", "⇧6"}},
    };
    for (const Case& c : cases) {
        const AppSettings s{.noteInputScheme = c.scheme};
        const auto notes = buildNotenFlyoutEntries(s, en, false);
        for (int i = 0; i < c.notes.size(); ++i)
            EXPECT_EQ(notes[std::size_t(i)].shortcut, c.notes[i]) << i;
        const auto grid = buildRasterFlyoutEntries(s);
        for (int i = 0; i < c.grid.size(); ++i)
            EXPECT_EQ(grid[std::size_t(i)].shortcut, c.grid[i]) << i;
        // The loop stops after the eight listed rows; these two further down are checked one by
        // one.
        EXPECT_EQ(notes[9].shortcut, en.noteTieShortcut());
        EXPECT_EQ(notes[11].shortcut, QStringLiteral("X"));
    }
    // The triplet key of the other schemes.
    EXPECT_EQ(buildNotenFlyoutEntries({.noteInputScheme = NoteInputScheme::museScore}, en, false)[5].shortcut,
              QStringLiteral("⌘3"));
    EXPECT_EQ(buildNotenFlyoutEntries({.noteInputScheme = NoteInputScheme::dorico}, en, false)[5].shortcut,
              QStringLiteral(";"));
    // Hints off: no row shows one.
    for (const auto& e : buildNotenFlyoutEntries({.showShortcutHints = false}, en, false))
        EXPECT_FALSE(e.shortcut.has_value());
    for (const auto& e : buildRasterFlyoutEntries({.showShortcutHints = false}))
        EXPECT_FALSE(e.shortcut.has_value());
}

// Three of the fourteen rows are ticked: 3 for the note value 0.5, an eighth; 5 for the tuplet
// ratio 3; and 11 for the third argument.
TEST(NotesFlyout, TicksFollowTheSettings) {
    const CvStrings en(AppLanguage::en);
    const AppSettings s{.activeNoteValue = 0.5, .activeTupletRatio = 3, .subdivisionsPerBeat = 2};
    const auto notes = buildNotenFlyoutEntries(s, en, true);
    std::vector<bool> ticked;
    for (const auto& e : notes)
        ticked.push_back(e.isCurrent);
    EXPECT_EQ(ticked, (std::vector<bool>{false, false, false, true, false, true, false, false, false, false,
                                         false, true, false, false}));
    const auto grid = buildRasterFlyoutEntries(s);
    // Two subdivisions per beat are eighths, row 3 when the whole note is row 0. Sixteenths would
    // need four, so a value of 3 has no row.
    EXPECT_TRUE(grid[3].isCurrent);
    EXPECT_FALSE(grid[2].isCurrent);
    // A grid between the rows ticks none.
    for (const auto& e : buildRasterFlyoutEntries({.subdivisionsPerBeat = 3}))
        EXPECT_FALSE(e.isCurrent);
}

// The callbacks write to one list, so the final comparison covers which actions ran, their
// arguments and their order. It also shows that the rows that change settings call no action.
TEST(NotesFlyout, ChoosingARow) {
    MemoryPreferenceStore store;
    AppSettingsController settings(AppSettings{}, store);
    QStringList calls;
    const NotenFlyoutActions actions{
        .openSettings = [&] { calls << QStringLiteral("settings"); },
        .showTieMessage = [&](const QString& text) { calls << text; },
        .post = [&](SongToolAction a) { calls << QStringLiteral("post %1").arg(int(a)); },
        .toggleNoChord = [&] { calls << QStringLiteral("no chord"); },
    };
    // Note values count in quarters, so an eighth is 0.5, while the grid counts parts of a
    // quarter, so 1/16 gives 4.
    handleNotenFlyoutResult(QStringLiteral("1/8"), settings, actions);
    EXPECT_EQ(settings.settings().activeNoteValue, 0.5);
    handleNotenFlyoutResult(QStringLiteral("grid:1/16"), settings, actions);
    EXPECT_EQ(settings.settings().subdivisionsPerBeat, 4);
    EXPECT_EQ(settings.settings().activeNoteValue, 0.5) << "a grid leaves the note value";
    handleNotenFlyoutResult(QStringLiteral("tuplet"), settings, actions);
    EXPECT_EQ(settings.settings().activeTupletRatio, 3);
    // The same row chosen again takes the ratio back from 3 to 1.
    handleNotenFlyoutResult(QStringLiteral("tuplet"), settings, actions);
    EXPECT_EQ(settings.settings().activeTupletRatio, 1);
    // A copy, not a reference, so that a change made by the calls below would show in the
    // comparison.
    const AppSettings before = settings.settings();
    handleNotenFlyoutResult(QStringLiteral("tie"), settings, actions);
    handleNotenFlyoutResult(QStringLiteral("dot"), settings, actions);
    handleNotenFlyoutResult(QStringLiteral("accidental"), settings, actions);
    handleNotenFlyoutResult(kNotenNoChordValue, settings, actions);
    handleNotenFlyoutResult(QStringLiteral("change-shortcuts"), settings, actions);
    // A flyout closed without a choice: six calls are made here, but five entries are expected in
    // the list.
    handleNotenFlyoutResult(std::nullopt, settings, actions);
    EXPECT_EQ(settings.settings(), before) << "none of these changes a setting";
    EXPECT_EQ(calls,
              (QStringList{notenTieMessage(), QStringLiteral("post %1").arg(int(SongToolAction::dotNote)),
                           QStringLiteral("post %1").arg(int(SongToolAction::cycleAccidental)),
                           QStringLiteral("no chord"), QStringLiteral("settings")}));
}

// What the page opens from the sheet and applies back: the time-signature dialog and cut question,
// the lyrics flyout, the repeat-count and volta-pass steppers, the song header with its live edits
// and one undo entry, and the openings of the harmony analysis and the arrangement check.
#include "page/page_dialogs.h"

#include "dialogs/harmony/harmony_analysis_dialog.h"
#include "dialogs/header_settings_dialog.h"
#include "dialogs/lyrics_flyout.h"
#include "dialogs/sheet_steppers.h"
#include "i18n/cv_strings.h"
#include "model/song_geometry.h"
#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/page_tools.h"
#include "sheet/edit/bar_content_ops.h"
#include "widgets/number_stepper.h"
#include "widgets/popup_overlay.h"

#include <QGraphicsView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// A page shown in a view inside a window, so that its dialogs and popups have a place to open.
struct ShownPage : PageFixture {
    // Parent of the view and the root that find() searches. As a member of the derived struct it
    // is destroyed before the base's page, so the view goes before the scene it shows.
    QWidget window;
    // Owned by window as its child widget, so nothing deletes it here.
    QGraphicsView* view;

    // English is fixed for the whole fixture because tests compare labels with
    // CvStrings(AppLanguage::en). The page is built by the base first, then it is given a view.
    ShownPage() : PageFixture(AppSettings{.language = AppLanguage::en}) {
        window.resize(1400, 900);
        view = new QGraphicsView(page->scene(), &window);
        // The view fills the window and has no frame, and a scene smaller than the view sits at
        // the top left instead of being centred.
        view->setGeometry(0, 0, 1400, 900);
        view->setFrameShape(QFrame::NoFrame);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The inputs are taken as they are and only the focus widget is replaced. The analysis
        // test relies on this: it expects this view as the context its opener is called with.
        PageSheetInputs in = inputs();
        in.focusWidget = view;
        page->updateInputs(in);
        window.show();
        frame(3);
    }

    // Puts a song on the page and runs two frames so the items stand before the test clicks. Tests
    // count on this leaving no undo entry, since undoDepth() is expected to be 0 or 1 afterwards.
    void install(SongPtr song) {
        page->setSong(std::move(song));
        frame(2);
    }
    // Searches the window's whole widget tree by object name. An empty name matches the first
    // widget of type W, and nothing found gives null, which click() turns into a test failure.
    template <class W = QWidget> W* find(const QString& name = {}) const {
        return window.findChild<W*>(name);
    }
    // Clicks in the widget's own coordinates, at the centre when no point is given. QPoint(0, 0)
    // counts as null, so it also means the centre. A failed ASSERT leaves this helper but not the
    // test that called it.
    void click(QWidget* w, QPoint at = {}) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        frame(2);
        // No event loop runs in a test, so widgets closed with deleteLater() would stay findable.
        // Delivering the deferred deletes here lets a test expect find() to return null right
        // after a click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Presses near the top left corner of the layer behind a dialog, which must not be covered by
    // the dialog itself.
    void clickBeside(const QString& layer) { click(find(layer), QPoint(3, 3)); }
    int undoDepth() const { return int(page->document().undoStack().size()); }
    // Sends Escape to the first open popup panel and delivers its deletion, so that a second popup
    // can be looked up without finding the old one.
    void closePopup() {
        auto* panel = find<popup::Panel>();
        ASSERT_NE(panel, nullptr);
        QTest::keyClick(panel, Qt::Key_Escape);
        frame(2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Builds a song of default bars. The edit runs on the plain fields before Song::make, so it may
// replace bars by index as long as the index is below `bars`.
SongPtr plainSong(int bars, const std::function<void(SongFields&)>& edit = {}) {
    SongFields f;
    for (int i = 0; i < bars; ++i)
        f.bars << Bar::make();
    // The default argument is an empty std::function, and calling that would throw.
    if (edit) edit(f);
    return Song::make(std::move(f));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Time signatures

TEST(PageTimeSig, DialogStartsAtTheSignatureInForceAndApplyingTheSameValueStillSetsIt) {
    // Bar 4 sets 3/4 and nothing changes it up to bar 8, so the dialog for bar 8 has to start at
    // 3/4. Applying it unchanged must still write the signature into bar 8.
    ShownPage p;
    p.install(plainSong(
        12, [](SongFields& f) { f.bars[4] = Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4}); }));
    // Goes through the bar operation instead of opening the dialog directly, so the outcome's way
    // into the dialog is covered too.
    p.page->applyOutcome(handleBarOp(*p.page->song(), {}, {.op = BarOp::timeSig, .clickedBar = 8}, {}));
    p.frame(2);
    auto* title = p.find<QLabel>(QStringLiteral("TimeSigDialogTitle"));
    ASSERT_NE(title, nullptr);
    // Bars are counted from 0 in the song and from 1 in the title: index 8 reads as bar 9.
    EXPECT_EQ(title->text(), CvStrings(AppLanguage::en).timeSigDialogTitle(9));
    EXPECT_EQ(p.find<NumberStepper>(QStringLiteral("numerator"))->text(), QStringLiteral("3"));
    EXPECT_EQ(p.find<NumberStepper>(QStringLiteral("denominator"))->text(), QStringLiteral("4"));
    p.click(p.find(QStringLiteral("apply")));
    EXPECT_EQ(p.page->song()->bars[8]->timeSigNumerator, 3);
    EXPECT_EQ(p.page->song()->bars[8]->timeSigDenominator, 4);
    EXPECT_EQ(p.undoDepth(), 1);
}

TEST(PageTimeSig, CancelOrABesideClickLeaveTheVerySameSong) {
    for (const char* how : {"cancel", "beside"}) {
        // Each way of leaving gets its own page, so no dialog or undo entry carries over from the
        // pass before.
        ShownPage p;
        const SongPtr song = plainSong(8);
        p.install(song);
        p.page->dialogs().openTimeSigDialog(2);
        p.frame(2);
        if (QLatin1String(how) == QLatin1String("cancel")) {
            p.click(p.find(QStringLiteral("cancel")));
        } else {
            p.clickBeside(QStringLiteral("TimeSigDialogLayer"));
        }
        EXPECT_EQ(p.page->song(), song) << how;
        EXPECT_EQ(p.undoDepth(), 0) << how;
        // The question about cutting content belongs to applying, so leaving the dialog must not
        // bring it up.
        EXPECT_EQ(p.find(QStringLiteral("TimeSigCutDialog")), nullptr) << how;
    }
}

// Bars 4 to 7 each hold a chord from beat 3.5 to 4, and bar 8 has its own 6/8. Changing bar 4 to
// 3/4 reaches up to bar 8, and those four chords start behind the new bar end at beat 3.
TEST(PageTimeSig, ContentThatNoLongerFitsIsCutOnlyAfterTheQuestionIsConfirmed) {
    for (const char* how : {"cancel", "beside", "confirm"}) {
        ShownPage p;
        const SongPtr song = plainSong(12, [](SongFields& f) {
            for (int b = 4; b < 8; ++b)
                f.bars[b] =
                    Bar::make({.chordBars = {ChordBar{.startBeat = 3.5, .lengthBeats = 0.5, .chord = "G7"}}});
            f.bars[8] = Bar::make({.timeSigNumerator = 6, .timeSigDenominator = 8});
        });
        p.install(song);
        p.page->dialogs().openTimeSigDialog(4);
        p.frame(2);
        // One step down takes the numerator from 4 to 3.
        p.click(p.find<NumberStepper>(QStringLiteral("numerator"))->downArrow());
        p.click(p.find(QStringLiteral("apply")));
        ASSERT_NE(p.find(QStringLiteral("TimeSigCutDialog")), nullptr) << how;
        // Four bars lose content, and the label sums up the one that goes beyond those listed.
        EXPECT_EQ(p.find<QLabel>(QStringLiteral("TimeSigCutMore"))->text(),
                  CvStrings(AppLanguage::en).timeSigCutMore(1));
        // Apply has been pressed, but the song must wait for the answer to the question.
        EXPECT_EQ(p.page->song(), song);
        const QLatin1String choice(how);
        if (choice == QLatin1String("beside")) {
            p.clickBeside(QStringLiteral("TimeSigCutDialogLayer"));
        } else {
            // The values of `how` double as the object names of the buttons, so the choice is
            // looked up directly.
            p.click(p.find(choice));
        }
        if (choice != QLatin1String("confirm")) {
            EXPECT_EQ(p.page->song(), song) << how;
            EXPECT_EQ(p.undoDepth(), 0) << how;
            continue;
        }
        const Song& cut = *p.page->song();
        EXPECT_EQ(cut.bars[4]->timeSigNumerator, 3);
        // All four bars up to the next signature lose their chord, not just the bar the dialog was
        // opened for.
        for (int b = 4; b < 8; ++b)
            EXPECT_TRUE(cut.bars[b]->chordBars.isEmpty()) << b;
        // Bar 8 starts its own signature, so it lies outside the change and keeps the very same
        // bar.
        EXPECT_EQ(cut.bars[8], song->bars[8]);
        EXPECT_EQ(p.undoDepth(), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Lyrics

TEST(PageLyrics, TheToolbarsLyricsActionOpensTheFlyoutEndingTheToolsAndApplyIsOneUndoEntry) {
    // Bars 4 and 5 are one multi-bar rest and get no slot in the text. The first text line stands
    // for bars 0 to 3 and the second for bars 6 and 7.
    ShownPage p;
    const SongPtr song = plainSong(8, [](SongFields& f) {
        f.bars[2] = Bar::make({.lyrics = QStringLiteral("old")});
        f.bars[4] = Bar::make({.multiRestCount = 2});
        f.bars[5] = Bar::make({.lyrics = QStringLiteral("inside the rest")});
    });
    p.install(song);
    // A tool is switched on first so that the lyrics request has something to end.
    p.buses.tools.cut.setActive(true);
    p.buses.songTools.request(SongToolAction::lyrics);
    p.frame(2);
    EXPECT_FALSE(p.buses.tools.cut.active());
    EXPECT_FALSE(p.buses.songTools.pending());
    auto* editor = p.find<QPlainTextEdit>(QStringLiteral("LyricsText"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral(" :  : old : \n : "));
    // The first line fills three of its four slots, so bar 3 ends up empty. The backslash keeps
    // the colon after "Verse" from splitting the slot, and the second line leaves bar 6 empty and
    // gives "x" to bar 7.
    editor->setPlainText(QStringLiteral("a : b : Verse\\: one\n : x"));
    p.click(p.find(QStringLiteral("apply")));
    const Song& now = *p.page->song();
    EXPECT_EQ(now.bars[0]->lyrics, QStringLiteral("a"));
    EXPECT_EQ(now.bars[2]->lyrics, QStringLiteral("Verse: one"));
    EXPECT_EQ(now.bars[3]->lyrics, QString());
    // This lyric was not shown in the editor, so applying the text must not wipe it.
    EXPECT_EQ(now.bars[5]->lyrics, QStringLiteral("inside the rest"));
    EXPECT_EQ(now.bars[6]->lyrics, QString());
    EXPECT_EQ(now.bars[7]->lyrics, QStringLiteral("x"));
    EXPECT_EQ(p.undoDepth(), 1);
    // All the bars were written in one step, so a single undo has to bring back the song as
    // installed.
    p.buses.undoRedo.requestUndo();
    p.frame(2);
    EXPECT_EQ(p.page->song(), song);
}

// The lyric holds the separator character and ends in a blank. If escaping or trimming changed
// either on the way through the editor, the unchanged apply would count as an edit and leave an
// entry and a dirty document.
TEST(PageLyrics, AnUnchangedApplyWritesNoBarEvenWhenALyricHoldsAColon) {
    ShownPage p;
    const SongPtr song =
        plainSong(4, [](SongFields& f) { f.bars[1] = Bar::make({.lyrics = QStringLiteral("Coda: la ")}); });
    p.install(song);
    p.page->dialogs().openLyricsFlyout();
    p.frame(2);
    p.click(p.find(QStringLiteral("apply")));
    EXPECT_EQ(p.page->song(), song);
    EXPECT_EQ(p.undoDepth(), 0);
    EXPECT_FALSE(p.page->document().isDirty());
}

// ---------------------------------------------------------------------------------------------
// Steppers

TEST(PageSteppers, RepeatCountStepsLiveWithinItsBoundsAndOnePopupIsOneUndoEntry) {
    // The repeat end carries no count of its own and shows as 2. Three steps lead to 5, and the
    // song follows while the popup is still open.
    ShownPage p;
    const SongPtr song =
        plainSong(4, [](SongFields& f) { f.bars[1] = Bar::make({.endBarline = Barline::repeatEnd}); });
    p.install(song);
    p.page->dialogs().showRepeatCountStepper(1, p.view->mapToGlobal(QPoint(300, 200)));
    p.frame(2);
    auto* stepper = p.find<RepeatCountStepper>(QStringLiteral("RepeatCountStepper"));
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->stepper()->text(), QStringLiteral("2\u00d7"));
    for (int i = 0; i < 3; ++i)
        p.click(stepper->stepper()->upArrow());
    EXPECT_EQ(p.page->song()->bars[1]->repeatCount, 5);
    // Three steps have changed the song by now, yet they share the entry that the first one made.
    EXPECT_EQ(p.undoDepth(), 1);
    p.closePopup();
    EXPECT_EQ(p.find<RepeatCountStepper>(QStringLiteral("RepeatCountStepper")), nullptr);
    p.buses.undoRedo.requestUndo();
    p.frame(2);
    EXPECT_EQ(p.page->song()->bars[1]->repeatCount, 2);
    // The undo returns the song as installed, not a new one with the count set back to 2.
    EXPECT_EQ(p.page->song(), song);
}

TEST(PageSteppers, RepeatCountStopsAt99AndAStoredOneStartsAt2) {
    ShownPage p;
    p.install(plainSong(3, [](SongFields& f) {
        f.bars[0] = Bar::make({.repeatCount = 98});
        f.bars[1] = Bar::make({.repeatCount = 1});
    }));
    p.page->dialogs().showRepeatCountStepper(0, p.view->mapToGlobal(QPoint(300, 200)));
    p.frame(2);
    auto* stepper = p.find<RepeatCountStepper>(QStringLiteral("RepeatCountStepper"));
    ASSERT_NE(stepper, nullptr);
    // Three clicks from 98 would reach 101, so the last two must do nothing.
    for (int i = 0; i < 3; ++i)
        p.click(stepper->stepper()->upArrow());
    EXPECT_EQ(p.page->song()->bars[0]->repeatCount, 99);
    p.closePopup();
    p.page->dialogs().showRepeatCountStepper(1, p.view->mapToGlobal(QPoint(300, 200)));
    p.frame(2);
    stepper = p.find<RepeatCountStepper>(QStringLiteral("RepeatCountStepper"));
    ASSERT_NE(stepper, nullptr);
    // Bar 1 stores a count of 1, below the stepper's lower bound, and the stepper starts at 2
    // instead.
    EXPECT_EQ(stepper->count(), 2);
    const SongPtr before = p.page->song();
    p.click(stepper->stepper()->downArrow());
    EXPECT_EQ(p.page->song(), before); // already at the bound: no step, no entry
    // The one entry comes from the first popup. Opening the second one on a count below the bound
    // must not write the corrected value either.
    EXPECT_EQ(p.undoDepth(), 1);
    p.closePopup();
}

TEST(PageSteppers, VoltaPassesMoveTheSecondEndingAndTheSelectionFollowsTheNewPair) {
    ShownPage p;
    // The first ending covers bar 2 and the second covers bar 3, starting with pass 1 in the first
    // ending.
    const VoltaPairPtr pair = VoltaPair::make(2, 2, 3, 3);
    const SongPtr song = plainSong(6, [&pair](SongFields& f) {
        f.bars[2] = Bar::make({.endBarline = Barline::repeatEnd});
        f.voltaPairs = {pair};
    });
    p.install(song);
    // The pair is replaced by a new object on each change, so a selection left on the old one
    // would point at a pair the song no longer holds.
    p.page->document().selection().volta = pair;
    p.page->dialogs().showVoltaPassStepper(pair, p.view->mapToGlobal(QPoint(300, 200)));
    p.frame(2);
    auto* stepper = p.find<VoltaPassStepper>(QStringLiteral("VoltaPassStepper"));
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->stepper()->text(), QStringLiteral("1."));
    p.click(stepper->stepper()->upArrow());
    p.click(stepper->stepper()->upArrow());
    EXPECT_EQ(stepper->stepper()->text(), QStringLiteral("1.\u20133."));
    const Song& now = *p.page->song();
    ASSERT_EQ(now.voltaPairs.size(), 1);
    const VoltaPairPtr moved = now.voltaPairs[0];
    EXPECT_NE(moved, pair);
    // Two steps up extend the first ending from pass 1 to passes 1 to 3. The second ending moves
    // to pass 4, and the repeat at bar 2 is played four times to reach it.
    EXPECT_EQ(moved->endings[0]->passes, (QList<int>{1, 2, 3}));
    EXPECT_EQ(moved->endings[1]->passes, (QList<int>{4}));
    EXPECT_EQ(now.bars[2]->repeatCount, 4);
    EXPECT_EQ(p.page->document().selection().volta, moved);
    EXPECT_EQ(p.undoDepth(), 1);
    // Eight more clicks from 3 would give 11, but the first ending stops at 8 passes.
    for (int i = 0; i < 8; ++i)
        p.click(stepper->stepper()->upArrow());
    EXPECT_EQ(firstEndingPassCount(*p.page->song()->voltaPairs[0]), 8);
    p.closePopup();
    // The steps up to the bound were part of the same popup, so one undo takes them all back.
    p.buses.undoRedo.requestUndo();
    p.frame(2);
    EXPECT_EQ(p.page->song(), song);
}

// ---------------------------------------------------------------------------------------------
// Song header

TEST(PageHeader, AClickOnTheSheetsHeaderOpensTheDialogWhoseEditsArriveLiveAndUndoAsOne) {
    ShownPage p;
    const SongPtr opened = plainSong(8, [](SongFields& f) { f.tempoBpm = 120; });
    p.install(opened);
    HeadBar* head = p.page->items().headBar;
    ASSERT_NE(head, nullptr);
    // The header's centre goes from item to scene to view coordinates, because the click is sent
    // to the viewport as a real one would be.
    const QPoint at = p.view->mapFromScene(head->mapToScene(head->boundingRect().center()));
    p.click(p.view->viewport(), at);
    auto* dialog = p.find<HeaderSettingsDialog>(QStringLiteral("HeaderSettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    QLineEdit* tempo = dialog->tempoField()->edit();
    tempo->setFocus();
    // Selecting everything makes the typed digits replace the 120 instead of adding to it.
    tempo->selectAll();
    QTest::keyClicks(tempo, QStringLiteral("88"));
    p.click(dialog->numeratorStepper()->downArrow()); // the press outside commits the tempo first
    EXPECT_EQ(p.page->song()->tempoBpm, 88);
    EXPECT_EQ(p.page->song()->timeSigNumerator, 3);
    // The live edit has to reach the bus as well, while the dialog is still open.
    EXPECT_EQ(p.buses.songInfo.tempoBpm(), 88);
    EXPECT_TRUE(p.page->document().isDirty());
    // Tempo and numerator were changed separately, but they belong to one opening of the dialog
    // and so to one entry.
    EXPECT_EQ(p.undoDepth(), 1);
    EXPECT_TRUE(p.buses.undoRedo.canUndo());
    p.click(p.find(QStringLiteral("close")));
    EXPECT_EQ(p.find(QStringLiteral("HeaderSettingsDialog")), nullptr);
    p.buses.undoRedo.requestUndo();
    p.frame(2);
    EXPECT_EQ(p.page->song(), opened);
}

TEST(PageHeader, TheTabsRequestsOpenItAndATranspositionIsMirrored) {
    // Opens the header dialog by two routes: the edit request of the song info, then the bar
    // mutation intent once the first dialog is closed.
    ShownPage p;
    p.install(plainSong(4, [](SongFields& f) {
        f.keySigFlats = 1;
        f.keyName = QStringLiteral("F-Dur");
        f.transpose = 2;
    }));
    p.buses.songInfo.requestEdit();
    p.frame(2);
    auto* dialog = p.find<HeaderSettingsDialog>(QStringLiteral("HeaderSettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    p.click(dialog->transposeStepper()->upArrow());
    EXPECT_NE(p.page->song()->keyName, QStringLiteral("F-Dur"));
    // The step up moves the key away from F-Dur, while the transpose bus is expected at 2, the
    // value the song came with.
    EXPECT_EQ(p.buses.transpose.current(), 2);
    p.clickBeside(QStringLiteral("HeaderSettingsLayer"));
    // The first dialog must be gone before the second request, or the last check would find the
    // old one and prove nothing.
    EXPECT_EQ(p.find(QStringLiteral("HeaderSettingsDialog")), nullptr);
    p.buses.barMutation.request(BarMutationIntent::openSongHeader);
    p.frame(2);
    EXPECT_NE(p.find(QStringLiteral("HeaderSettingsDialog")), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Harmony analysis and arrangement check

TEST(PageSongTools, HarmonyAnalysisIsRefusedWhileTransposedWithTheHintFor14Seconds) {
    // The transposed song must stop the request before the opener is reached, so the opener here
    // just counts its calls.
    ShownPage p;
    p.install(plainSong(4, [](SongFields& f) { f.transpose = -3; }));
    int opened = 0;
    p.page->dialogs().setSongToolOpeners({.harmonyAnalysis = [&opened](QWidget*, AudioEngine*, SongPtr) {
        ++opened;
        return AsyncResult<std::optional<SongPtr>>::completed(std::nullopt);
    }});
    // The spy has to be attached before the request, as it records only what is emitted after
    // that.
    QSignalSpy notices(p.page.get(), &PageParts::noticeRequested);
    p.buses.barMutation.request(BarMutationIntent::openHarmonyAnalysis);
    p.frame(2);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(notices.size(), 1);
    // The signal's first argument arrives as a QVariant and is unpacked to read the message and
    // its duration.
    const auto hint = notices[0][0].value<EditRefusal>();
    EXPECT_EQ(hint.messageId, QStringLiteral("toolsHarmonyLockedHint"));
    EXPECT_EQ(hint.durationMs, 14000);
}

TEST(PageSongTools, AnAnalysisResultIsOneUndoEntryAndACancelledOneChangesNothing) {
    ShownPage p;
    const SongPtr song = plainSong(4);
    p.install(song);
    // The opener captures this by reference and reads it on each call: empty for the first run,
    // which stands for a cancelled dialog, and a song for the second.
    std::optional<SongPtr> answer;
    SongPtr handedIn;
    p.page->dialogs().setSongToolOpeners({.harmonyAnalysis = [&](QWidget* context, AudioEngine*, SongPtr s) {
        // The context is the focus widget that ShownPage put into the page's inputs.
        EXPECT_EQ(context, p.view);
        handedIn = s;
        return AsyncResult<std::optional<SongPtr>>::completed(answer);
    }});
    p.page->dialogs().openHarmonyAnalysis();
    p.frame(2);
    EXPECT_EQ(handedIn, song);
    EXPECT_EQ(p.page->song(), song);
    EXPECT_EQ(p.undoDepth(), 0);
    // The result is a complete song built from the one handed in, and the page must take over this
    // very object.
    const SongPtr analysed = song->copyWith({.keyName = QStringLiteral("G-Dur"), .keySigSharps = 1});
    answer = analysed;
    p.page->dialogs().openHarmonyAnalysis();
    p.frame(2);
    EXPECT_EQ(p.page->song(), analysed);
    EXPECT_EQ(p.undoDepth(), 1);
}

TEST(PageSongTools, TheArrangementCheckGetsTheSongAndLeavesIt) {
    ShownPage p;
    const SongPtr song = plainSong(4);
    p.install(song);
    // Filled by the opener, so it shows both that the check was opened and which song it was
    // given.
    SongPtr checked;
    p.page->dialogs().setSongToolOpeners({.arrangementCheck = [&checked](QWidget*, SongPtr s) {
        checked = s;
        return AsyncResult<Done>::completed(Done{});
    }});
    p.buses.barMutation.request(BarMutationIntent::openArrangementCheck);
    p.frame(2);
    EXPECT_EQ(checked, song);
    EXPECT_EQ(p.page->song(), song);
}

TEST(PageSongTools, TheRealAnalysisSetsAChordAndAppliesItAsOneUndoStep) {
    ShownPage p;
    // Lays the pitches one beat apart from the start of the bar, so four pitches fill a 4/4 bar.
    auto melody = [](std::initializer_list<int> pitches) {
        Bar b;
        double t = 0;
        for (int pitch : pitches) {
            b.notes << Note{.startBeat = t, .lengthBeats = 1, .pitchMidi = pitch};
            t += 1;
        }
        return Bar::make(std::move(b));
    };
    // The bars spell out the chords of C, F, G and C major, which lets the analysis settle on
    // C-Dur as the key.
    const SongPtr song = Song::make({.bars = {melody({60, 64, 67, 72}), melody({65, 69, 72, 69}),
                                              melody({67, 71, 74, 71}), melody({72, 67, 64, 60})}});
    p.install(song);
    p.buses.barMutation.request(BarMutationIntent::openHarmonyAnalysis);
    p.frame(2);
    auto* dialog = p.find<HarmonyAnalysisDialog>(QStringLiteral("HarmonyAnalysisDialog"));
    ASSERT_NE(dialog, nullptr);
    HarmonyBarRows* rows = dialog->barRows();
    ASSERT_NE(rows, nullptr);
    // Row and bar index must agree here, because the click below goes by row and the result is
    // read by bar.
    ASSERT_EQ(rows->rows()[1].bar, 1);
    // Copied before Apply, since the dialog and its rows are gone afterwards.
    const QString chord = rows->rows()[1].candidates.first().chord;
    // The rectangle is in the coordinates of the rows widget, which is also what click() expects.
    p.click(rows, rows->candidateRect(1, 0).center());
    EXPECT_EQ(p.page->song(), song) << "nothing reaches the song before Apply";
    p.click(p.find(QStringLiteral("HarmonyApply")));
    EXPECT_EQ(p.find(QStringLiteral("HarmonyAnalysisDialog")), nullptr);
    const SongPtr applied = p.page->song();
    ASSERT_NE(applied, song);
    ASSERT_EQ(applied->bars[1]->chordBars.size(), 1);
    EXPECT_EQ(applied->bars[1]->chordBars[0].chord, chord);
    // The key comes with the chord and is part of the same undo step.
    EXPECT_EQ(applied->keyName, QStringLiteral("C-Dur"));
    EXPECT_EQ(p.undoDepth(), 1);
    p.buses.undoRedo.requestUndo();
    p.frame(2);
    EXPECT_EQ(p.page->song(), song);
}

TEST(PageSongTools, TheRealArrangementCheckOpensAndClosesWithoutChangingTheSong) {
    ShownPage p;
    const SongPtr song = plainSong(4);
    p.install(song);
    p.buses.barMutation.request(BarMutationIntent::openArrangementCheck);
    p.frame(2);
    ASSERT_NE(p.find(QStringLiteral("ArrangementCheckDialog")), nullptr);
    p.click(p.find(QStringLiteral("ArrangementClose")));
    EXPECT_EQ(p.find(QStringLiteral("ArrangementCheckDialog")), nullptr);
    EXPECT_EQ(p.page->song(), song);
    EXPECT_EQ(p.undoDepth(), 0);
}

// ---------------------------------------------------------------------------------------------
// Openings from the marker tool

TEST(PageMarkerTool, ARepeatEndPlacedByTheToolOpensTheStepperAtTheBarsTopRightCorner) {
    ShownPage p;
    p.install(plainSong(8));
    p.buses.tools.marker.activate(MarkerKind::wdhEnd);
    p.frame(2);
    auto* bar = qobject_cast<QGraphicsObject*>(p.page->barView(2));
    ASSERT_NE(bar, nullptr);
    // The tool takes scene coordinates, so the bar's centre is mapped to the scene first.
    p.page->tools().markerPlacePointerDown(bar->mapToScene(bar->boundingRect().center()));
    p.frame(3);
    ASSERT_EQ(p.page->song()->bars[2]->endBarline, Barline::repeatEnd);
    auto* stepper = p.find<RepeatCountStepper>(QStringLiteral("RepeatCountStepper"));
    ASSERT_NE(stepper, nullptr);
    // Placing the mark changes the bar and may rebuild its item, so it is looked up again instead
    // of using the earlier pointer.
    bar = qobject_cast<QGraphicsObject*>(p.page->barView(2));
    // Both points are brought into window coordinates, as the bar lies in the scene and the
    // stepper is a widget; otherwise their distance would mean nothing.
    const QPoint corner =
        p.view->mapTo(&p.window, p.view->mapFromScene(bar->mapToScene(bar->boundingRect().topRight())));
    const QPoint stepperAt = stepper->mapTo(&p.window, stepper->rect().center());
    EXPECT_LT((stepperAt - corner).manhattanLength(), 120) << "beside the bar's corner";
    p.click(stepper->stepper()->upArrow());
    // A new repeat end starts at 2, so one step gives 3.
    EXPECT_EQ(p.page->song()->bars[2]->repeatCount, 3);
    p.closePopup();
}

TEST(PageMarkerTool, TheTimeSignatureMarkOpensTheDialogForTheBar) {
    ShownPage p;
    p.install(plainSong(8));
    p.buses.tools.marker.activate(MarkerKind::timeSig);
    p.frame(2);
    auto* bar = qobject_cast<QGraphicsObject*>(p.page->barView(5));
    ASSERT_NE(bar, nullptr);
    p.page->tools().markerPlacePointerDown(bar->mapToScene(bar->boundingRect().center()));
    p.frame(2);
    auto* title = p.find<QLabel>(QStringLiteral("TimeSigDialogTitle"));
    ASSERT_NE(title, nullptr);
    // The mark went on index 5, which the title counts as bar 6.
    EXPECT_EQ(title->text(), CvStrings(AppLanguage::en).timeSigDialogTitle(6));
    p.clickBeside(QStringLiteral("TimeSigDialogLayer"));
}

// Notes by mouse on the real page in a real view: hover previews and reports, clicks that add notes
// at the pitch under the pointer, Alt-clicks that remove, Shift-clicks that toggle one bow per Shift
// press, triplet entry and Alt over it, double clicks into note edit mode, flashed note names, the
// audition of a placed note through the real engine, and the bows the line draws across barlines.
#include "audio/audio_engine.h"
#include "dialogs/own_notes_help_dialog.h"
#include "i18n/cv_strings.h"
#include "model/song_builders.h"
#include "page/bar_view.h"
#include "page/note_name_flash.h"
#include "page/own_notes_badges.h"
#include "page/page_items.h"
#include "page/page_note_taps.h"
#include "page/staff_click_layer.h"
#include "page/system_view.h"
#include "page_fixture.h"
#include "support/disk_audio.h"
#include "view_test_support.h"
#include "widgets/modal_host.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QtEndian>
#include <gtest/gtest.h>

namespace cv {
namespace {

// A page in mode B shown in a view at zoom 1, with four bars on one line.
struct MouseStage : test::PageFixture {
    QGraphicsView view;

    explicit MouseStage(QList<BarPtr> bars, AppSettings s = AppSettings{.globalModus = SongModus::modeB})
        : PageFixture(s) {
        test::registerTestFonts();
        page->setSong(Song::make({.bars = bars, .barsPerLine = 4}));
        view.setScene(page->scene());
        // As the workspace does: the page's dialogs open over the view that shows it.
        PageSheetInputs in = inputs();
        in.focusWidget = &view;
        page->updateInputs(in);
        view.resize(1400, 700);
        view.show();
        frame(3);
    }

    BarView* bar(int i) const { return qobject_cast<BarView*>(page->barView(i)); }
    StaffClickLayer* layer(int i) const {
        BarView* b = bar(i);
        return b ? b->clickLayer() : nullptr;
    }
    // The view point over bar i where a click places a note on the beat and the staff step.
    QPoint pointFor(int i, double beat, int step) const {
        StaffClickLayer* l = layer(i);
        const StaffClickBar& b = l->inputs().bar;
        return view.mapFromScene(l->mapToScene(QPointF(b.xOf(beat) + 12.5, b.middleY - step * 4.5)));
    }
    void hover(QPoint at, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         mods);
        QApplication::sendEvent(view.viewport(), &move);
    }
    void click(QPoint at, Qt::KeyboardModifiers mods = {}) {
        hover(at, mods);
        QTest::mousePress(view.viewport(), Qt::LeftButton, mods, at);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, mods, at);
        frame(2);
    }
    void key(Qt::Key k, bool press) {
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, k,
                    press ? (k == Qt::Key_Alt ? Qt::AltModifier : Qt::ShiftModifier) : Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    }
    const QList<Note>& notes(int i) const { return song()->bars[i]->notes; }
    SongPtr song() const { return page->song(); }
};

QList<BarPtr> fourPlainBars(Bar first = {}) {
    return {Bar::make(first), Bar::make({}), Bar::make({}), Bar::make({})};
}

} // namespace

TEST(StaffClickLayerOnThePage, AClickPlacesTheNoteUnderThePointerAndHoverReportsOnlyChanges) {
    MouseStage st(fourPlainBars(Bar{.chordBars = {test::chord("C7", 0, 4)}}));
    ASSERT_NE(st.layer(0), nullptr);
    // The preview follows the pointer: over the B line under C7 it is B flat, a chord tone.
    st.hover(st.pointFor(0, 1, 0));
    EXPECT_TRUE(st.layer(0)->feedback().previewShown);
    EXPECT_EQ(diatonicPreview(st.layer(0)->inputs().bar, *st.layer(0)->pointer()).pitch, 70);

    st.click(st.pointFor(0, 1, 0));
    ASSERT_EQ(st.notes(0).size(), 1);
    EXPECT_DOUBLE_EQ(st.notes(0)[0].startBeat, 1);
    EXPECT_DOUBLE_EQ(st.notes(0)[0].lengthBeats, 1);
    EXPECT_EQ(st.notes(0)[0].pitchMidi, 70);
    EXPECT_EQ(st.page->document().undoStack().size(), 1);

    // Hovering the new note's head flashes its name once; moving within the head reports nothing new.
    const int before = st.page->noteTaps().hover().noteNameFlashGeneration;
    st.hover(st.pointFor(0, 1, 0) + QPoint(-10, 0));
    st.hover(st.pointFor(0, 1, 0) + QPoint(-8, 1));
    st.hover(st.pointFor(0, 1, 0) + QPoint(-11, -1));
    EXPECT_EQ(st.page->noteTaps().hover().noteNameFlashGeneration, before + 1);
    ASSERT_TRUE(st.page->noteTaps().hover().noteNameFlash);
    EXPECT_EQ(st.page->noteTaps().hover().noteNameFlash->text, QStringLiteral("B\u266D"));
    EXPECT_EQ(st.page->noteTaps().hover().hoveredNote, (NoteRef{0, 0}));
    st.frame(2);
    ASSERT_TRUE(st.bar(0)->marks().noteNameFlash);
    // Leaving the note reports none once.
    st.hover(st.pointFor(0, 3, 0));
    EXPECT_FALSE(st.page->noteTaps().hover().hoveredNote);
    EXPECT_EQ(st.page->noteTaps().hover().noteNameFlashGeneration, before + 1);

    // Alt-click on the note removes it.
    st.key(Qt::Key_Alt, true);
    EXPECT_TRUE(st.layer(0)->optionHeld());
    st.hover(st.pointFor(0, 1, 0) + QPoint(-10, 0), Qt::AltModifier);
    EXPECT_TRUE(st.layer(0)->feedback().deleteCursor);
    st.click(st.pointFor(0, 1, 0) + QPoint(-10, 0), Qt::AltModifier);
    st.key(Qt::Key_Alt, false);
    EXPECT_TRUE(st.notes(0).isEmpty());
}

TEST(StaffClickLayerOnThePage, OneShiftPressTogglesOneBow) {
    MouseStage st(fourPlainBars(Bar{.notes = {test::note(0, 1, 64), test::note(1, 1, 64)}}));
    const QPoint onFirst = st.pointFor(0, 0, -4) + QPoint(-10, 0);
    st.key(Qt::Key_Shift, true);
    st.hover(onFirst, Qt::ShiftModifier);
    EXPECT_EQ(st.layer(0)->hintText(), CvStrings(AppLanguage::de).tieShiftClickHint());
    ASSERT_TRUE(st.layer(0)->feedback().arc);
    EXPECT_EQ(st.layer(0)->feedback().arc->verdict, TieFeedback::ok);
    st.click(onFirst, Qt::ShiftModifier);
    EXPECT_EQ(st.notes(0)[0].bowToNext, BowToNext::tie);
    EXPECT_TRUE(st.layer(0)->shiftConsumed());
    // A second Shift-click before Shift goes up does nothing at all.
    st.click(onFirst, Qt::ShiftModifier);
    EXPECT_EQ(st.notes(0)[0].bowToNext, BowToNext::tie);
    EXPECT_EQ(st.notes(0).size(), 2);
    // A new Shift press removes it again.
    st.key(Qt::Key_Shift, false);
    EXPECT_FALSE(st.layer(0)->shiftConsumed());
    st.key(Qt::Key_Shift, true);
    st.click(onFirst, Qt::ShiftModifier);
    EXPECT_EQ(st.notes(0)[0].bowToNext, BowToNext::none);
    st.key(Qt::Key_Shift, false);
}

TEST(StaffClickLayerOnThePage, TripletEntryFillsThreeSlotsAndAltStillRemoves) {
    MouseStage st(fourPlainBars(Bar{.notes = {test::note(3, 1, 71)}}));
    st.settings.setActiveTupletRatio(3);
    st.frame(2);
    for (int i = 0; i < 3; ++i)
        st.click(st.pointFor(0, 0, 2));
    ASSERT_EQ(st.notes(0).size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(st.notes(0)[i].startBeat, i * 2.0 / 3, 1e-9) << i;
        EXPECT_EQ(st.notes(0)[i].tupletRatio, 3) << i;
        EXPECT_EQ(st.notes(0)[i].tupletIndex, i) << i;
        EXPECT_EQ(st.notes(0)[i].pitchMidi, 74) << i;
    }
    EXPECT_EQ(st.settings.settings().activeTupletRatio, 1) << "the third member ends triplet entry";
    EXPECT_FALSE(st.page->tupletBuildup().isActive());

    // Alt held: a click removes even while triplet entry is on.
    st.settings.setActiveTupletRatio(3);
    st.frame(2);
    st.key(Qt::Key_Alt, true);
    st.click(st.pointFor(0, 3, 0) + QPoint(-10, 0), Qt::AltModifier);
    st.key(Qt::Key_Alt, false);
    EXPECT_EQ(st.notes(0).size(), 3);
    EXPECT_FALSE(st.page->tupletBuildup().isActive());
}

TEST(StaffClickLayerOnThePage, ChangingTheNoteValueRollsAnUnfinishedTripletBack) {
    MouseStage st(fourPlainBars());
    st.settings.setActiveTupletRatio(3);
    st.frame(2);
    st.click(st.pointFor(0, 1, 0));
    ASSERT_EQ(st.notes(0).size(), 1);
    ASSERT_TRUE(st.page->tupletBuildup().isActive());
    st.settings.setActiveNote(0.5);
    st.frame(3);
    EXPECT_TRUE(st.notes(0).isEmpty());
    EXPECT_FALSE(st.page->tupletBuildup().isActive());
}

TEST(StaffClickLayerOnThePage, ADoubleClickOnANoteOpensNoteEditModeAndSelectsIt) {
    MouseStage st(fourPlainBars(Bar{.notes = {test::note(2, 1, 71)}}));
    const QPoint head = st.pointFor(0, 2, 0) + QPoint(-10, 0);
    st.hover(head);
    QTest::mouseDClick(st.view.viewport(), Qt::LeftButton, {}, head);
    // QTest counts the button as held after a double click: let go, so no later test drags.
    QTest::mouseRelease(st.view.viewport(), Qt::LeftButton, {}, head);
    st.frame(2);
    EXPECT_TRUE(st.buses.tools.noteEdit.active());
    EXPECT_EQ(st.page->document().selection().note, (NoteRef{0, 0}));
    EXPECT_TRUE(st.bar(0)->key().canTapNote);
    // In note edit mode a tap on another note's head selects it.
    st.page->setSong(st.song()->copyWith(
        {.bars = fourPlainBars(Bar{.notes = {test::note(0, 1, 67), test::note(2, 1, 71)}})}));
    st.frame(2);
    st.click(st.pointFor(0, 0, -2) + QPoint(-10, 0));
    EXPECT_EQ(st.page->document().selection().note, (NoteRef{0, 0}));
}

TEST(StaffClickLayerOnThePage, APlacedNoteSoundsThroughTheEngine) {
    test::DiskAudio device;
    AudioEngine engine(AudioEngineParts{
        .soundFont = SoundFontSource::fromFile(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"))});
    MouseStage st(fourPlainBars());
    PageSheetInputs in = st.inputs();
    in.audioEngine = &engine;
    st.page->updateInputs(in);
    st.click(st.pointFor(0, 0, 0));
    ASSERT_EQ(st.notes(0).size(), 1);
    // An audition sounds softer than playback; silence stays within a few steps of 0.
    EXPECT_TRUE(device.waitForPeakAbove(200)) << "the placed note sounds";
}

TEST(StaffClickLayerOnThePage, TheLineDrawsTiesAcrossItsBarlinesAtTheHeads) {
    // Under global mode A a line whose bars are in mode B bends its ties by the staff.
    const BarPtr tied =
        Bar::make({.notes = {test::note(2, 2, 74, BowToNext::tie)}, .modus = BarModus::modeB});
    const BarPtr held = Bar::make({.notes = {test::note(0, 2, 74)}, .modus = BarModus::modeB});
    MouseStage st({tied, held, Bar::make({.modus = BarModus::modeB}), Bar::make({.modus = BarModus::modeB})},
                  AppSettings{.globalModus = SongModus::modeA});
    SystemView* line = st.page->items().lines.front().view;
    ASSERT_EQ(line->crossBarTies().size(), 1);
    const CrossBarTie& t = line->crossBarTies().first();
    EXPECT_TRUE(t.above) << "D5 lies above the middle line";
    // The ends meet the head centres the bars draw.
    const StaffClickBar& a = st.layer(0)->inputs().bar;
    const StaffClickBar& b = st.layer(1)->inputs().bar;
    const QPointF from = line->mapFromItem(st.layer(0), QPointF(a.xOf(2) + 7, 0));
    const QPointF to = line->mapFromItem(st.layer(1), QPointF(b.xOf(0) + 7, 0));
    EXPECT_NEAR(t.x1, from.x(), 0.01);
    EXPECT_NEAR(t.x2, to.x(), 0.01);
}

} // namespace cv

namespace cv {
namespace {

QList<OwnNotesBadgeItem*> badgesOf(BarView* bar) {
    QList<OwnNotesBadgeItem*> out;
    for (QGraphicsItem* i : bar->childItems()) {
        if (auto* b = dynamic_cast<OwnNotesBadgeItem*>(i); b && b->isVisible()) out << b;
    }
    return out;
}

} // namespace

TEST(StaffClickLayerOnThePage, AHoveredNoteFlashesItsNameThatFadesAfterThreeSeconds) {
    MouseStage st(
        fourPlainBars(Bar{.chordBars = {test::chord("Bbm", 0, 4)}, .notes = {test::note(1, 1, 61)}}));
    const QPoint head = st.pointFor(0, 1, -5) + QPoint(-10, 0); // D flat sits on the D step
    st.hover(head);
    st.frame(2);
    NoteNameFlashItem* flash = st.bar(0)->noteNameFlash();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->name(), QStringLiteral("D\u266D"));
    EXPECT_DOUBLE_EQ(flash->opacity(), 1);
    const int firstSerial = flash->serial();
    // Hovering the same note again is a new flash at full opacity.
    st.hover(st.pointFor(0, 3, 0));
    st.hover(head);
    st.frame(2);
    ASSERT_NE(st.bar(0)->noteNameFlash(), nullptr);
    EXPECT_NE(st.bar(0)->noteNameFlash()->serial(), firstSerial);
    QPointer<NoteNameFlashItem> again = st.bar(0)->noteNameFlash();
    // Held on the page's clock for three seconds, then faded.
    st.timers.advance(std::chrono::milliseconds(NoteNameFlashItem::kHoldMs - 1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->opacity(), 1) << "still held";
    st.timers.advance(std::chrono::milliseconds(1));
    QTRY_VERIFY_WITH_TIMEOUT(again && again->opacity() < 0.5, 5000);
}

TEST(StaffClickLayerOnThePage, OwnNotesBadgesOpenTheHelpWhoseButtonRemovesTheNotes) {
    MouseStage st(fourPlainBars(Bar{.notes = {test::note(0, 2, 67), test::note(2, 2, 69)}}));
    ASSERT_EQ(badgesOf(st.bar(0)).size(), 2);
    EXPECT_TRUE(badgesOf(st.bar(1)).isEmpty()) << "no own notes, no badges";
    OwnNotesBadgeItem* help = nullptr;
    for (OwnNotesBadgeItem* b : badgesOf(st.bar(0))) {
        if (b->text() == QStringLiteral("?")) help = b;
    }
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->tip(), CvStrings(AppLanguage::de).tooltipManualNotesHelp());
    const QPoint at = st.view.mapFromScene(help->sceneBoundingRect().center());
    QTest::mouseClick(st.view.viewport(), Qt::LeftButton, {}, at);
    st.frame(2);
    ModalHost* host = ModalHost::of(&st.view);
    ASSERT_TRUE(host && host->isOpen());
    auto* remove = host->topLayer()->findChild<QAbstractButton*>(QStringLiteral("OwnNotesHelpRemove"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    st.frame(3);
    EXPECT_FALSE(host->isOpen());
    EXPECT_TRUE(st.notes(0).isEmpty());
    EXPECT_TRUE(badgesOf(st.bar(0)).isEmpty());
    // In print there are none.
    st.page->setSong(st.song()->copyWith({.bars = fourPlainBars(Bar{.notes = {test::note(0, 4, 67)}})}));
    st.buses.printMode.setVariant(PrintModeVariant::formal);
    st.frame(4);
    EXPECT_TRUE(badgesOf(st.bar(0)).isEmpty());
}

TEST(StaffClickLayerOnThePage, OwnNotesBadgeTooltipsShowAfterThePointerRestsThreeHundredMilliseconds) {
    MouseStage st(fourPlainBars(Bar{.notes = {test::note(0, 2, 67)}}));
    ASSERT_EQ(badgesOf(st.bar(0)).size(), 2);
    const CvStrings t(AppLanguage::de);
    for (const auto& [text, tip] : {std::pair{QStringLiteral("M"), t.tooltipManualNotesPresent()},
                                    std::pair{QStringLiteral("?"), t.tooltipManualNotesHelp()}}) {
        SCOPED_TRACE(text.toStdString());
        OwnNotesBadgeItem* badge = nullptr;
        for (OwnNotesBadgeItem* b : badgesOf(st.bar(0))) {
            if (b->text() == text) badge = b;
        }
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->tip(), tip);
        const QPoint on = st.view.mapFromScene(badge->sceneBoundingRect().center());
        st.hover(on);
        st.timers.advance(std::chrono::milliseconds(299));
        EXPECT_FALSE(QToolTip::isVisible());
        st.timers.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), tip);
        // Leaving the badge takes the tooltip away, and a pointer that only passes shows none.
        st.hover(st.pointFor(2, 1, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 2000); // Qt fades a tooltip out on its own clock
        st.hover(on);
        st.timers.advance(std::chrono::milliseconds(200));
        st.hover(st.pointFor(2, 1, 0));
        st.timers.advance(std::chrono::milliseconds(500));
        EXPECT_FALSE(QToolTip::isVisible());
    }
}

TEST(OwnNotesHelp, TheOptionSignIsCutOutOfTheText) {
    const QList<TextSeg> segs = splitWithOptionGlyph(u"Hold \u2325 and click\u2325"_qs);
    ASSERT_EQ(segs.size(), 4);
    EXPECT_EQ(segs[0], (TextSeg{u"Hold "_qs, false}));
    EXPECT_EQ(segs[1], (TextSeg{u"\u2325"_qs, true}));
    EXPECT_EQ(segs[2], (TextSeg{u" and click"_qs, false}));
    EXPECT_EQ(segs[3], (TextSeg{u"\u2325"_qs, true}));
    EXPECT_TRUE(splitWithOptionGlyph(QString()).isEmpty());
}

} // namespace cv

namespace cv {

TEST(StaffClickLayerOnThePage, ALanguageChangeGivesHintsAndBadgesTheirNewTextsWithoutRebuildingTheBars) {
    MouseStage st(fourPlainBars(Bar{.notes = {test::note(0, 1, 64), test::note(1, 1, 64)}}));
    const QPoint onFirst = st.pointFor(0, 0, -4) + QPoint(-10, 0);
    st.key(Qt::Key_Shift, true);
    st.hover(onFirst, Qt::ShiftModifier);
    st.frame(2); // the page takes in the hover (the flashed note name) first
    ASSERT_EQ(st.layer(0)->hintText(), CvStrings(AppLanguage::de).tieShiftClickHint());
    const int builds = st.bar(0)->buildCount();
    const QList<OwnNotesBadgeItem*> badges = badgesOf(st.bar(0));
    ASSERT_EQ(badges.size(), 2);

    st.settings.setLanguage(AppLanguage::en);
    st.frame(2);
    const CvStrings en(AppLanguage::en);
    ASSERT_NE(en.tieShiftClickHint(), CvStrings(AppLanguage::de).tieShiftClickHint());
    EXPECT_EQ(st.layer(0)->hintText(), en.tieShiftClickHint()) << "the hint showing takes the new text";
    EXPECT_EQ(st.layer(0)->inputs().hintShiftEnter, en.tieShiftEnterHint());
    EXPECT_EQ(st.layer(0)->inputs().hintAltAutoChord, en.tieAltAutoChordHint());
    ASSERT_EQ(badgesOf(st.bar(0)), badges) << "the badges stay";
    for (OwnNotesBadgeItem* b : badges)
        EXPECT_EQ(b->tip(), b->text() == QStringLiteral("?") ? en.tooltipManualNotesHelp()
                                                             : en.tooltipManualNotesPresent());
    EXPECT_EQ(st.bar(0)->buildCount(), builds) << "nothing the bar draws is in words";

    // A change of a field the bar draws from still builds it.
    st.settings.setNoteStyle(NoteStyle::petaluma);
    st.frame(2);
    EXPECT_GT(st.bar(0)->buildCount(), builds);
    st.key(Qt::Key_Shift, false);
}

} // namespace cv

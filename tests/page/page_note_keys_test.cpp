// Notes by keyboard and MIDI on the real page: the compass opened by its tool, the step cursor moved
// and Enter writing notes, a run of arrow presses as one undo step, a moved note's overlaps cut when
// its selection ends, the pending accidental of one position, the tie hint in the interface
// language, the triplet refill after a removal; a MIDI keyboard (packets through an injected device
// access) in step time and recording live while the real engine plays on its fake devices.

#include "page/page_note_keys.h"

#include "page/bar_view.h"
#include "page/kompass_glyph.h"
#include "page/page_fixture.h"
#include "page/sheet_view_stage.h"
#include "page/view_test_support.h"

#include "audio/audio_engine_fakes.h"
#include "buses/status_overlay_controller.h"
#include "i18n/cv_strings.h"
#include "page/page_intents.h"
#include "page/page_midi_entry.h"
#include "sheet/edit/edit_fixtures.h"
#include "sheet/interaction/selection_rules.h"
#include "support/disk_audio.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

class FakeMidiAccess final : public MidiDeviceAccess {
  public:
    std::function<void(const QByteArray&)> handler;
    bool isAvailable() const override { return true; }
    QList<MidiDevice> devices() override { return {{QStringLiteral("k"), QStringLiteral("Keys"), false}}; }
    void connectDevice(const QString&) override {}
    void disconnectDevice(const QString&) override {}
    void setPacketHandler(std::function<void(const QByteArray&)> h) override { handler = std::move(h); }
    void key(int pitch, bool down) {
        QByteArray packet;
        packet.append(char(down ? 0x90 : 0x80)).append(char(pitch)).append(char(down ? 100 : 0));
        handler(packet);
    }
};

AppSettings modeBSettings(AppLanguage language = AppLanguage::en) {
    AppSettings s;
    s.language = language;
    s.globalModus = SongModus::modeB;
    return s;
}

SongPtr notesSong(QList<QList<Note>> perBar, int tempo = 120) {
    QList<BarPtr> bars;
    for (const QList<Note>& notes : perBar)
        bars << Bar::make({.notes = notes});
    return Song::make({.tempoBpm = tempo, .bars = bars});
}

class PageNoteKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerTestFonts();
        fx.page->intents().setDisplays({&pill, {}});
    }
    void show(SongPtr song) {
        fx.page->setSong(std::move(song));
        fx.frame(3);
    }
    PageNoteKeys& keys() { return fx.page->noteKeys(); }
    const QList<Note>& notesOf(int bar) { return fx.page->song()->bars[bar]->notes; }
    std::optional<NoteRef> selected() { return fx.page->document().selection().note; }

    PageFixture fx{modeBSettings()};
    StatusOverlayController pill{fx.timers};
};

} // namespace

TEST_F(PageNoteKeysTest, TheCompassKeyArrowsAndEnterWriteNotes) {
    show(notesSong({{note(0, 1, 71)}, {}}));
    fx.buses.songTools.request(SongToolAction::noteEdit);
    EXPECT_FALSE(fx.buses.songTools.pending()) << "the page takes the compass";
    ASSERT_TRUE(keys().noteEditMode());
    EXPECT_EQ(selected(), (NoteRef{0, 0})) << "starts at the song's first note";
    EXPECT_EQ(pill.message(), CvStrings::of(fx.settingsScope).kompassStatusHint());

    keys().enterAction(); // commits the selected note: the cursor goes behind it
    EXPECT_FALSE(selected());
    EXPECT_EQ(fx.page->noteKeys().entry().stepCursor, (StepCursor{0, 1, 0}));
    keys().moveAction(0, +1, false, false);
    keys().moveAction(0, +1, false, false);
    keys().moveAction(+1, 0, false, false);
    EXPECT_EQ(fx.page->noteKeys().entry().stepCursor, (StepCursor{0, 1.5, 2}));
    keys().enterAction();
    ASSERT_EQ(notesOf(0).size(), 2);
    EXPECT_EQ(notesOf(0)[1], note(1.5, 1, 74)) << "D5 of the active value at the cursor";
    EXPECT_EQ(fx.page->noteKeys().entry().stepCursor, (StepCursor{0, 2.5, 2}));
    fx.frame(2);

    // Enter where a note of the cursor's step starts selects it and gives it the active value.
    fx.settings.setActiveNote(0.5);
    keys().setCursor(StepCursor{0, 1.5, 2});
    keys().enterAction();
    EXPECT_EQ(selected(), (NoteRef{0, 1}));
    EXPECT_DOUBLE_EQ(notesOf(0)[1].lengthBeats, 0.5);
    EXPECT_FALSE(fx.page->noteKeys().entry().stepCursor);

    // The tool again: the mode ends with its note and cursor.
    fx.buses.songTools.request(SongToolAction::noteEdit);
    EXPECT_FALSE(keys().noteEditMode());
    EXPECT_FALSE(selected());
    EXPECT_FALSE(fx.page->noteKeys().entry().stepCursor);
}

TEST_F(PageNoteKeysTest, AnArrowLaysOutNoLineTheCursorMovesOverTheBars) {
    show(notesSong(QList<QList<Note>>(16))); // four lines of four bars
    keys().toggleNoteEditMode();
    keys().setCursor(StepCursor{5, 0, 0});
    fx.frame(3);
    const BarView* bar5 = qobject_cast<const BarView*>(fx.page->barView(5));
    ASSERT_TRUE(bar5);
    EXPECT_EQ(bar5->marks().cursorBeat, 0.0);
    int before = fx.page->lineLayoutCount();
    keys().moveAction(+1, 0, false, false);
    fx.frame(3);
    EXPECT_EQ(fx.page->lineLayoutCount() - before, 0);
    EXPECT_EQ(qobject_cast<const BarView*>(fx.page->barView(5))->marks().cursorBeat, 0.5);
    keys().setCursor(StepCursor{7, 3.5, 0});
    fx.frame(3);
    before = fx.page->lineLayoutCount();
    keys().moveAction(+1, 0, false, false); // into bar 8, the next line
    fx.frame(3);
    EXPECT_EQ(fx.page->lineLayoutCount() - before, 0);
    EXPECT_EQ(qobject_cast<const BarView*>(fx.page->barView(8))->marks().cursorBeat, 0.0);
    EXPECT_FALSE(qobject_cast<const BarView*>(fx.page->barView(7))->marks().cursorBeat);
}

namespace {

// The whole scene painted, to compare two pages pixel by pixel.
QImage paintedScene(const PageParts& page) {
    QGraphicsScene& scene = *page.scene();
    QImage image(page.pageRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    scene.render(&p, QRectF(), page.pageRect());
    return image;
}

void selectNoteOf(PageParts& page, std::optional<NoteRef> ref) {
    EditOutcome o;
    o.selection = [ref](Selection& s, const Song&) { setSelectedNote(s, ref, true); };
    page.applyOutcome(o);
}

} // namespace

// A cursor step and a change of the selected note repaint what the bars draw over their music: the
// bar items stay with their builds, and the page paints exactly what a page built afresh in the new
// state paints.
TEST_F(PageNoteKeysTest, CursorStepsAndNoteSelectionsRepaintTheOverlayNotTheBars) {
    show(notesSong({{note(0, 1, 72), note(1, 1, 76), note(2, 2, 79)}, {}, {note(0, 4, 74)}, {}}));
    keys().toggleNoteEditMode();
    keys().setCursor(StepCursor{0, 0, 0});
    fx.frame(3);
    QList<const BarView*> bars;
    QList<int> builds;
    for (int b = 0; b < 4; ++b) {
        bars << qobject_cast<const BarView*>(fx.page->barView(b));
        ASSERT_TRUE(bars.last());
        builds << bars.last()->buildCount();
    }
    const auto overlays = [&bars] {
        int n = 0;
        for (const BarView* bar : bars)
            n += bar->overlayCount();
        return n;
    };
    struct Case {
        const char* name;
        std::function<void(PageParts&)> act;
    };
    const QList<Case> cases{
        {"a step right",
         [](PageParts& p) {
             p.noteKeys().setCursor(StepCursor{0, 0.5, 0});
         }},
        {"a step up",
         [](PageParts& p) {
             p.noteKeys().setCursor(StepCursor{0, 0.5, 1});
         }},
        {"a note selected",
         [](PageParts& p) {
             selectNoteOf(p, NoteRef{0, 1});
         }},
        {"a note of another bar",
         [](PageParts& p) {
             selectNoteOf(p, NoteRef{2, 0});
         }},
        {"the cursor on a taken slot",
         [](PageParts& p) {
             p.noteKeys().setCursor(StepCursor{0, 1, 2});
         }},
        {"into the next bar",
         [](PageParts& p) {
             p.noteKeys().setCursor(StepCursor{1, 0.5, -3});
         }},
        {"no selection", [](PageParts& p) { selectNoteOf(p, std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int overlaysBefore = overlays();
        c.act(*fx.page);
        fx.frame(3);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(fx.page->barView(b), bars[b]) << b;
            EXPECT_EQ(bars[b]->buildCount(), builds[b]) << b;
        }
        EXPECT_GT(overlays(), overlaysBefore);

        PageFixture fresh{modeBSettings()};
        fresh.page->setSong(fx.page->song());
        fresh.frame(3);
        fresh.page->noteKeys().toggleNoteEditMode();
        selectNoteOf(*fresh.page, fx.page->document().selection().note);
        fresh.page->noteKeys().setCursor(fx.page->noteKeys().entry().stepCursor);
        fresh.page->noteKeys().entry().kompassParked = fx.page->noteKeys().entry().kompassParked;
        fresh.page->markNeedsBuild();
        fresh.frame(3);
        ASSERT_EQ(fresh.page->document().selection().note, fx.page->document().selection().note);
        EXPECT_TRUE(paintedScene(*fx.page) == paintedScene(*fresh.page));
    }
}

TEST_F(PageNoteKeysTest, TheCompassStaysClosedOutsideModeB) {
    fx.settings.setGlobalModus(SongModus::modeA);
    show(notesSong({{note(0, 1, 71)}}));
    fx.buses.songTools.request(SongToolAction::noteEdit);
    EXPECT_FALSE(keys().noteEditMode());
}

TEST_F(PageNoteKeysTest, ARunOfArrowPressesIsOneUndoStep) {
    const SongPtr start = notesSong({{note(0, 1, 71), note(2, 1, 72)}});
    show(start);
    keys().toggleNoteEditMode();
    keys().setSelectedNote(NoteRef{0, 0});
    const qsizetype undoBefore = fx.page->document().undoStack().size();
    for (int i = 0; i < 3; ++i)
        keys().moveAction(0, +1, false, false);
    keys().moveAction(+1, 0, false, false);
    EXPECT_EQ(notesOf(0)[0], note(0.5, 1, 76)) << "three steps up (E5), one grid step right";
    EXPECT_EQ(fx.page->document().undoStack().size(), undoBefore + 1);
    EXPECT_TRUE(fx.page->document().selection().noteMoved);
    ASSERT_TRUE(fx.page->document().undo());
    EXPECT_EQ(fx.page->song(), start);
}

TEST_F(PageNoteKeysTest, AMovedNoteLeftOverItsNeighbourIsCutWhenItsSelectionEnds) {
    const SongPtr start = notesSong({{note(0, 1, 71), note(1, 1, 74), note(3, 1, 76)}});
    show(start);
    keys().toggleNoteEditMode();
    keys().setSelectedNote(NoteRef{0, 0});
    keys().moveAction(+1, 0, false, false); // 0.5 .. 1.5 over the D at 1
    ASSERT_EQ(notesOf(0).size(), 3);
    EXPECT_EQ(notesOf(0)[0].startBeat, 0.5);
    const qsizetype undoAfterMove = fx.page->document().undoStack().size();

    keys().exitNoteEditMode(); // Escape's last step, not Enter
    const QList<Note>& now = notesOf(0);
    for (int i = 0; i + 1 < now.size(); ++i)
        EXPECT_LE(now[i].startBeat + now[i].lengthBeats, now[i + 1].startBeat + 1e-9) << i;
    EXPECT_EQ(now.first(), note(0.5, 1, 71));
    EXPECT_EQ(now.last(), note(3, 1, 76));
    EXPECT_EQ(fx.page->document().undoStack().size(), undoAfterMove) << "inside the move's undo step";
    ASSERT_TRUE(fx.page->document().undo());
    EXPECT_EQ(fx.page->song(), start);

    // Selecting another note of the bar finds it again after the cut.
    keys().toggleNoteEditMode();
    keys().setSelectedNote(NoteRef{0, 0});
    keys().moveAction(+1, 0, false, false);
    keys().setSelectedNote(NoteRef{0, 2});
    ASSERT_TRUE(selected());
    EXPECT_EQ(notesOf(0)[selected()->note], note(3, 1, 76));
}

TEST_F(PageNoteKeysTest, ThePendingAccidentalBelongsToItsPosition) {
    show(notesSong({{}, {}}));
    keys().toggleNoteEditMode();
    keys().setCursor(StepCursor{0, 1, 1}); // C5
    fx.buses.songTools.request(SongToolAction::cycleAccidental);
    EXPECT_EQ(fx.page->noteKeys().entry().cursorAccidentalShown(), 1);
    keys().moveAction(+1, 0, false, false);
    EXPECT_FALSE(fx.page->noteKeys().entry().cursorAccidentalShown()) << "not for the next stop of the bar";
    keys().enterAction();
    EXPECT_EQ(notesOf(0).last(), note(1.5, 1, 72));
    keys().setCursor(StepCursor{0, 1, 1});
    EXPECT_EQ(fx.page->noteKeys().entry().cursorAccidentalShown(), 1);
    keys().enterAction();
    Note sharp = note(1, 1, 73);
    sharp.forcedAcc = 1;
    EXPECT_EQ(notesOf(0).first(), sharp);
}

TEST_F(PageNoteKeysTest, NoTieHereIsSaidWithTheCataloguesOneText) {
    fx.settings.setLanguage(AppLanguage::de);
    show(Song::make({.bars = {Bar::make({.chordBars = {chordAt("N.C.", 0, 4)}}), Bar::make()}}));
    keys().toggleNoteEditMode();
    keys().setCursor(StepCursor{0, 1, 0});
    QSignalSpy notices(fx.page.get(), &PageParts::noticeRequested);
    keys().bowShortcut();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].value<EditRefusal>().messageId, QStringLiteral("bowNotPossibleHint"));
    EXPECT_EQ(pill.message(), QStringLiteral("Hier ist kein Halte- oder Legatobogen möglich"));

    // Under a chord followed by another, the same key ties the chord bow instead.
    show(Song::make({.bars = {Bar::make({.chordBars = {chordAt("C", 0, 2), chordAt("C", 2, 2)}})}}));
    keys().setCursor(StepCursor{0, 1, 0});
    keys().bowShortcut();
    EXPECT_EQ(fx.page->song()->bars[0]->chordBars[0].bowToNext, BowToNext::tie);
}

TEST_F(PageNoteKeysTest, RemovingATripletMemberResumesTheTriplet) {
    const double m = 2.0 / 3;
    show(notesSong({{triplet(0, m, 0), triplet(m, m, 1), triplet(2 * m, m, 2)}}));
    fx.page->applyOutcome(removeManualNoteAt(*fx.page->song(), 0, m, writtenRestAt));
    EXPECT_TRUE(fx.page->tupletBuildup().isActive());
    EXPECT_EQ(fx.page->tupletBuildup().filledSlots(), (std::set<int>{0, 2}));
    EXPECT_EQ(fx.settings.settings().activeTupletRatio, 3);
    EXPECT_DOUBLE_EQ(fx.settings.settings().activeNoteValue, 1.0);

    // The next Enter fills the gap and ends the triplet.
    keys().toggleNoteEditMode();
    keys().setSelectedNote(std::nullopt);
    keys().setCursor(StepCursor{0, m, 2});
    keys().enterAction();
    ASSERT_EQ(notesOf(0).size(), 3);
    EXPECT_EQ(notesOf(0)[1].tupletIndex, 1);
    EXPECT_EQ(notesOf(0)[1].pitchMidi, 74);
    EXPECT_FALSE(fx.page->tupletBuildup().isActive());
    EXPECT_EQ(fx.settings.settings().activeTupletRatio, 1);
}

TEST(PageNoteKeysOnTheView, TheSheetsKeysDriveTheCompass) {
    SheetViewStage st(notesSong({{note(0, 1, 71), note(2, 1, 72)}, {}}), modeBSettings());
    st.key(Qt::Key_K);
    st.frame();
    ASSERT_TRUE(st.fx.buses.tools.noteEdit.active());
    EXPECT_EQ(st.selection().note, (NoteRef{0, 0}));
    // Up on the selected note moves its pitch; Enter puts the cursor behind it.
    st.key(Qt::Key_Up);
    st.key(Qt::Key_Return);
    st.frame();
    EXPECT_EQ(st.song().bars[0]->notes[0], note(0, 1, 72));
    EXPECT_EQ(st.fx.page->noteKeys().entry().stepCursor, (StepCursor{0, 1, 1}));
    st.key(Qt::Key_Down);
    st.key(Qt::Key_Right, Qt::ShiftModifier);
    st.key(Qt::Key_Return);
    st.frame();
    EXPECT_EQ(st.song().bars[0]->notes[1], note(1.25, 1, 71)) << "B4 a quarter beat on";
    // Shift+Enter at the cursor behind it: no note and no chord there, the hint says so.
    QSignalSpy notices(st.fx.page.get(), &PageParts::noticeRequested);
    st.key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(notices.size(), 1);
    st.key(Qt::Key_Escape);
    st.frame();
    EXPECT_FALSE(st.fx.buses.tools.noteEdit.active());
    EXPECT_FALSE(st.fx.page->noteKeys().entry().stepCursor);
}

TEST(PageNoteKeysOnTheView, TheCompassGlyphFollowsThePointerUntilANoteIsChosen) {
    SheetViewStage st(notesSong({{}, {}, {}, {}}), modeBSettings());
    st.key(Qt::Key_K);
    st.frame();
    ASSERT_TRUE(st.fx.buses.tools.noteEdit.active());
    PageNoteKeys& keys = st.fx.page->noteKeys();
    const QPoint paper(600, 700); // bare paper below the line
    // By way of another point: Qt drops a move to where an earlier test left the pointer.
    QTest::mouseMove(st.view.viewport(), paper - QPoint(40, 40));
    QTest::mouseMove(st.view.viewport(), paper);
    const KompassGlyphItem* glyph = keys.glyph();
    ASSERT_TRUE(glyph);
    EXPECT_TRUE(glyph->isVisible());
    EXPECT_EQ(glyph->pos(), st.view.mapToScene(paper));
    // A note selected: the glyph parks, and the secondary button leaves the compass.
    keys.setCursor(StepCursor{0, 0, 0});
    keys.enterAction();
    keys.setCursor(StepCursor{0, 0, 0});
    keys.enterAction(); // the same step: the note is selected
    st.frame();
    ASSERT_TRUE(st.selection().note);
    EXPECT_FALSE(glyph->isVisible());
    QTest::mouseClick(st.view.viewport(), Qt::RightButton, {}, paper);
    st.frame();
    EXPECT_FALSE(st.fx.buses.tools.noteEdit.active());
    EXPECT_FALSE(st.selection().note);
}

// MIDI -------------------------------------------------------------------------------------------

namespace {

// The loudest sample SDL's disk driver played while `act` ran with a real engine on the page: waited
// for until one louder than `heard` came or, without `heard`, while the device played as long as an
// audition lasts.
int peakOfAudition(PageFixture& fx, const std::function<void(AudioEngine&, const test::DiskAudio&)>& act,
                   std::optional<int> heard) {
    test::DiskAudio device;
    {
        AudioEngine engine(AudioEngineParts{
            .soundFont = SoundFontSource::fromFile(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"))});
        PageSheetInputs in = fx.inputs();
        in.audioEngine = &engine;
        fx.page->updateInputs(in);
        act(engine, device);
        if (heard)
            device.waitForPeakAbove(*heard);
        else
            device.waitForPlayed(0.8);
        in.audioEngine = nullptr;
        fx.page->updateInputs(in);
    }
    return device.peak();
}

} // namespace

TEST_F(PageNoteKeysTest, TheCursorsPitchAndAStepTimeKeySoundThroughSdlsDiskDriver) {
    show(notesSong({{}, {}}));
    keys().toggleNoteEditMode();
    keys().setCursor(StepCursor{0, 0, 0});
    // Silence first: with the outputs set up and nothing asked of them, nothing sounds while the
    // device plays as long as an audition lasts.
    EXPECT_LT(peakOfAudition(
                  fx,
                  [](AudioEngine& engine, const test::DiskAudio&) {
                      engine.prewarm();
                      ASSERT_TRUE(
                          QTest::qWaitFor([&] { return engine.isReady(); }, test::DiskAudio::kWaitLimitMs));
                  },
                  std::nullopt),
              50);
    // An arrow sounds the pitch of the new position.
    EXPECT_GT(peakOfAudition(
                  fx,
                  [this](AudioEngine&, const test::DiskAudio&) { keys().moveAction(0, +1, false, false); },
                  200),
              200);
    // A key of the MIDI keyboard in step time sounds as it is written; it is let go once heard.
    EXPECT_GT(peakOfAudition(
                  fx,
                  [this](AudioEngine& engine, const test::DiskAudio& device) {
                      auto* access = new FakeMidiAccess;
                      MidiInputController midi(engine, std::unique_ptr<MidiDeviceAccess>(access));
                      PageSheetInputs in = fx.inputs();
                      in.audioEngine = &engine;
                      in.midiInput = &midi;
                      fx.page->updateInputs(in);
                      midi.setMode(MidiInputMode::stepTime);
                      access->key(64, true);
                      device.waitForPeakAbove(200);
                      access->key(64, false);
                      in.midiInput = nullptr;
                      fx.page->updateInputs(in);
                  },
                  200),
              200);
    EXPECT_EQ(notesOf(0).size(), 1) << "and it was written";
}

class PageMidiTest : public PageNoteKeysTest {
  protected:
    void SetUp() override {
        PageNoteKeysTest::SetUp();
        PageSheetInputs in = fx.inputs();
        in.audioEngine = rig.engine.get();
        in.midiInput = &midi;
        fx.page->updateInputs(in);
        fx.frame(3);
    }
    void TearDown() override { fx.page.reset(); }
    // The streamed output has played `seconds`; the engine publishes the position.
    void playedFor(double seconds) {
        rig.streaming->current().consumed = seconds;
        rig.engine->positionTick();
    }

    EngineRig rig;
    FakeMidiAccess* access = new FakeMidiAccess;
    MidiInputController midi{*rig.engine, std::unique_ptr<MidiDeviceAccess>(access)};
};

TEST_F(PageMidiTest, StepTimeWritesEachKeyAtTheCursor) {
    fx.settings.setGlobalModus(SongModus::modeA);
    QList<BarPtr> bars{Bar::make({.modus = BarModus::modeA}), Bar::make({.modus = BarModus::modeB}),
                       Bar::make()};
    show(Song::make({.bars = bars}));
    midi.setMode(MidiInputMode::stepTime);
    EXPECT_EQ(fx.settings.settings().globalModus, SongModus::modeB);
    EXPECT_TRUE(fx.settings.settings().showNotationInModeB);
    EXPECT_EQ(pill.message(), CvStrings::of(fx.settingsScope).midiInputModeHint(MidiInputMode::stepTime));

    // Bar 0 is kept in mode A: the first key goes to bar 1.
    for (const int key : {60, 62, 64, 65, 67})
        access->key(key, true), access->key(key, false);
    EXPECT_TRUE(notesOf(0).isEmpty());
    EXPECT_EQ(notesOf(1), (QList<Note>{note(0, 1, 60), note(1, 1, 62), note(2, 1, 64), note(3, 1, 65)}));
    EXPECT_EQ(notesOf(2), (QList<Note>{note(0, 1, 67)}));
    EXPECT_TRUE(keys().noteEditMode());
    EXPECT_TRUE(fx.page->noteKeys().entry().kompassParked);
    EXPECT_EQ(fx.page->noteKeys().entry().stepCursor->bar, 2);
    EXPECT_DOUBLE_EQ(fx.page->noteKeys().entry().stepCursor->beat, 1);

    // Leaving step time leaves the compass.
    midi.setMode(MidiInputMode::audition);
    EXPECT_FALSE(keys().noteEditMode());
}

TEST_F(PageMidiTest, ARecordedTakeIsQuantisedTiedAcrossTheBarlineAndOneUndoStep) {
    const SongPtr start =
        Song::make({.tempoBpm = 120,
                    .bars = {Bar::make({.notes = {note(3, 1, 79)}}), Bar::make(), Bar::make(), Bar::make()}});
    show(start);
    midi.setMode(MidiInputMode::record);
    EXPECT_TRUE(pill.danger());
    EXPECT_EQ(pill.duration(), std::chrono::seconds(5));
    rig.engine->play(false, 1); // one bar of count-in
    ASSERT_TRUE(rig.engine->isPlaying());
    ASSERT_TRUE(fx.page->midiEntry().take().recordArmed);
    const qsizetype undoBefore = fx.page->document().undoStack().size();

    playedFor(1.0); // beat -2 of the count-in: ignored
    access->key(70, true);
    playedFor(1.5);
    access->key(70, false);
    EXPECT_EQ(fx.page->song(), start);

    playedFor(2.0 + 4.26 / 2); // beat 4.26 of the song
    access->key(60, true);
    playedFor(2.0 + 4.74 / 2);
    access->key(60, false);
    EXPECT_EQ(notesOf(1), (QList<Note>{note(0.5, 0.5, 60)}));

    playedFor(2.0 + 7.6 / 2); // held from 7.6 to 9.1: two notes tied over the barline
    access->key(62, true);
    playedFor(2.0 + 9.1 / 2);
    access->key(62, false);
    EXPECT_EQ(notesOf(1).last(), note(3.5, 0.5, 62, BowToNext::tie));
    EXPECT_EQ(notesOf(2), (QList<Note>{note(0, 1, 62)}));

    // A key still held at stop keeps the length it had when playback was last heard.
    playedFor(2.0 + 10.0 / 2);
    access->key(64, true);
    playedFor(2.0 + 11.0 / 2);
    rig.engine->stop();
    EXPECT_FALSE(fx.page->midiEntry().take().recordArmed);
    EXPECT_EQ(notesOf(2).last(), note(2, 1, 64));

    EXPECT_EQ(notesOf(0), (QList<Note>{note(3, 1, 79)})) << "notes before the take's first key stay";
    EXPECT_EQ(fx.page->document().undoStack().size(), undoBefore + 1);
    ASSERT_TRUE(fx.page->document().undo());
    EXPECT_EQ(fx.page->song(), start);
}

TEST_F(PageMidiTest, KeysAfterAHiddenBarLandWhereTheyAreHeard) {
    QList<BarPtr> bars{Bar::make(), Bar::make({.hidden = true}), Bar::make({.notes = {note(0, 4, 79)}}),
                       Bar::make()};
    show(Song::make({.tempoBpm = 120, .bars = bars}));
    midi.setMode(MidiInputMode::record);
    rig.engine->play(false, 0);
    ASSERT_TRUE(fx.page->midiEntry().take().recordArmed);
    // Playback leaves the hidden bar out: beat 5 of playback is beat 1 of bar 2.
    playedFor(5.0 / 2);
    access->key(67, true);
    playedFor(6.0 / 2);
    access->key(67, false);
    rig.engine->stop();
    EXPECT_TRUE(notesOf(1).isEmpty());
    // The key sits at beat 1 of bar 2; the note it lands in is cut around it.
    ASSERT_EQ(notesOf(2).size(), 3);
    EXPECT_EQ(notesOf(2)[0], note(0, 1, 79));
    EXPECT_EQ(notesOf(2)[1], note(1, 1, 67));
    EXPECT_TRUE(notesOf(3).isEmpty());
}

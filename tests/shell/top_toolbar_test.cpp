// The top toolbar driven as a user drives it: real clicks on its controls, real popups, the real
// settings controller, the tab's buses and the audio engine on SDL's dummy driver.
#include "audio/audio_engine.h"
#include "audio/midi_input.h"
#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/dokument_tab.h"
#include "shell/metro_group.h"
#include "shell/toolbar_controls.h"
#include "shell/toolbar_rules.h"
#include "shell/top_toolbar.h"
#include "support/gui_app.h"
#include "support/qstring_print.h"
#include "theme/cv_colors.h"
#include "widgets/popup_rows.h"
#include "widgets/popups.h"
#include "widgets/small_controls.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <set>

using namespace cv;
using namespace cv::test;

namespace {

// Starts in English because the tests compare captions, tooltips and row labels with English
// literals. All other settings keep their defaults, which several tests take as the starting
// state, such as the metronome being off.
AppSettings englishSettings() {
    AppSettings s;
    s.language = AppLanguage::en;
    return s;
}

// MIDI access without hardware. Connecting and disconnecting only flip the flag of the entry with
// that id in the list held here. devices() returns a copy of that list, so a caller sees a change
// only when it asks again.
class FakeMidi final : public MidiDeviceAccess {
  public:
    explicit FakeMidi(QList<MidiDevice> list) : list_(std::move(list)) {}
    bool isAvailable() const override { return true; }
    QList<MidiDevice> devices() override { return list_; }
    void connectDevice(const QString& id) override {
        // An id that is not in the list changes nothing and reports nothing.
        for (MidiDevice& d : list_)
            if (d.id == id) d.connected = true;
    }
    void disconnectDevice(const QString& id) override {
        for (MidiDevice& d : list_)
            if (d.id == id) d.connected = false;
    }
    // The handler is dropped, so no packet ever arrives. The tests here look at modes and
    // connections, not at played notes.
    void setPacketHandler(std::function<void(const QByteArray&)>) override {}

  private:
    QList<MidiDevice> list_;
};

// One toolbar with everything it is bound to. The declaration order is a rule: each member may use
// those above it, and they are destroyed from the bottom up. The window goes first and takes the
// toolbar with it while the tab, the MIDI controller, the engine and the settings still exist.
struct ToolbarFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{englishSettings(), preferences};
    AppSettingsScope scope{settings};
    FrameScheduler frames;
    AudioEngine engine{AudioEngineParts{
        .soundFont = SoundFontSource::fromFile(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"))}};
    // No device at first, so the MIDI list carries its device footer. The test that needs a
    // connected device builds a second controller on the same engine.
    MidiInputController midi{engine, std::make_unique<FakeMidi>(QList<MidiDevice>{})};
    DokumentTab tab{frames};
    QWidget window;
    CvTopToolbar* toolbar = nullptr;
    // The two callbacks only count, so a test can tell that a tap got through, and how often,
    // without opening any further window.
    int instrumentTaps = 0;
    int midiSettingsOpened = 0;

    ToolbarFixture() {
        // Wide enough for the whole row, so that every control is in view and can be clicked.
        // Tests about fitting and scrolling resize the window themselves.
        window.resize(1900, 120);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and therefore the owner; the pointer kept in the fixture must
        // not be deleted.
        toolbar = new CvTopToolbar(scope, frames, nullptr, &window);
        layout->addWidget(toolbar);
        // The stretch takes the spare height below, so the toolbar is not pulled taller than its
        // own height.
        layout->addStretch();
        toolbar->setInputs(inputsFor(tab));
        window.show();
        // Lets the work queued for the first frame run before a test starts. The metronome test
        // relies on this: it expects the mute flag in the engine before any click.
        settle();
    }
    // Runs before any member is destroyed, so the engine stops while the objects it may notify are
    // still there. Qt's tooltip belongs to the whole application, so one left showing could be
    // seen by the next test.
    ~ToolbarFixture() {
        engine.stop();
        QToolTip::hideText();
    }
    // Binds the toolbar to the buses of one tab, while the engine and the MIDI controller stay the
    // same for every tab. The result holds bare pointers into the tab, so the toolbar must be
    // given other inputs before a tab shorter-lived than it goes away.
    TopToolbarInputs inputsFor(DokumentTab& t) {
        return {.barMutation = &t.barMutation(),
                .zoom = &t.zoom(),
                .pdfExport = &t.pdfExport(),
                .printMode = &t.printMode(),
                .songInfo = &t.songInfo(),
                .engine = &engine,
                .midi = &midi,
                .undoRedo = &t.undoRedo(),
                .noteEdit = &t.noteEdit(),
                .chordNotesMode = &t.chordNotesMode(),
                .barsSelected = &t.barsSelected(),
                .onInstrumentTap = [this] { ++instrumentTaps; },
                .openMidiSettings = [this] { ++midiSettingsOpened; }};
    }
    // Runs the waiting frame work and then the posted events. It goes round three times because
    // either of them can queue more of the other. Changes that a test checks without calling this
    // must reach the toolbar at once.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            frames.flush();
            runPosted();
        }
    }
    void click(QWidget* w) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // The open popup's rows, by label.
    std::vector<popup::MenuRow*> popupRows() const {
        // The search covers the whole window and would also find rows of lists that are hidden but
        // not yet deleted, hence the test for visibility. Two open lists would be mixed together,
        // so a test closes one before it opens the next.
        std::vector<popup::MenuRow*> rows;
        for (auto* row : window.findChildren<popup::MenuRow*>())
            if (row->isVisible()) rows.push_back(row);
        return rows;
    }
    QStringList popupLabels() const {
        // Dividers are left out, so an expected list names only the rows that can be chosen.
        QStringList labels;
        for (auto* row : popupRows())
            if (!row->item().isDivider) labels << row->item().label;
        return labels;
    }
    // Opens the list of `opener` and clicks the row labelled `label`.
    void choose(QWidget* opener, const QString& label) {
        click(opener);
        for (auto* row : popupRows()) {
            // The whole label must match: "1/1" does not pick "1/16".
            if (row->item().label == label) {
                QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                settle();
                // Leaves at once, because the click and settle() may have closed the list and
                // deleted the rows still to be walked.
                return;
            }
        }
        // Fails the test and names the rows that were on show, but does not stop it.
        ADD_FAILURE() << "no row " << label.toStdString() << " in " << popupLabels().join('|').toStdString();
    }
    // Sends Escape to the visible panel itself, so it does not matter which widget has the focus.
    // With no list open it only settles.
    void dismissPopup() {
        for (auto* panel : window.findChildren<popup::Panel*>())
            if (panel->isVisible()) QTest::keyClick(panel, Qt::Key_Escape);
        settle();
    }
    const AppSettings& s() const { return settings.settings(); }
};

} // namespace

TEST(TopToolbar, GroupsCarryTheirCaptionsAndHelpIdsInOrder) {
    ToolbarFixture f;
    const QStringList ids{"tt.play",      "tt.loop",  "tt.repeat", "tt.midi",        "tt.instrument",
                          "tt.autochord", "tt.undo",  "tt.mode",   "tt.barsperline", "tt.raster",
                          "tt.zoom",      "tt.tempo", "tt.pdf"};
    // Starts below zero so that the first group may stand at x = 0. From then on each group must
    // lie strictly to the right of the one before.
    int lastX = -1;
    for (const QString& id : ids) {
        QWidget* group = f.toolbar->group(id);
        ASSERT_NE(group, nullptr) << id.toStdString();
        EXPECT_GT(group->x(), lastX) << id.toStdString() << " stands right of the group before it";
        lastX = group->x();
    }
    // The cast is unchecked, so it may be used only with ids whose group is a ToolbarItem. The
    // loop above has already shown that these ids exist.
    auto caption = [&](const char* id) { return static_cast<ToolbarItem*>(f.toolbar->group(id))->caption(); };
    EXPECT_EQ(caption("tt.play"), "Transport");
    EXPECT_EQ(caption("tt.repeat"), "Arr.");
    EXPECT_EQ(caption("tt.midi"), "MIDI Input");
    EXPECT_EQ(caption("tt.mode"), "Global display");
    EXPECT_EQ(caption("tt.barsperline"), "Bars/line");
    EXPECT_EQ(caption("tt.tempo"), "Tempo · Metronome · Count-in");
    EXPECT_EQ(caption("tt.pdf"), "PDF");
    EXPECT_EQ(f.toolbar->height(), 54);

    // Switches the language on the toolbar already showing; nothing is built anew by the test.
    f.settings.setLanguage(AppLanguage::de);
    f.settle();
    EXPECT_EQ(caption("tt.raster"), "Raster") << "captions follow the language";
}

// Opens each list in turn and compares its rows exactly, in order. Each one is dismissed before
// the next opens, since popupLabels() gathers every visible row.
TEST(TopToolbar, ChoiceTablesOfTheDropDownsAndFlyouts) {
    ToolbarFixture f;
    f.click(f.toolbar->barsPerLineButton());
    EXPECT_EQ(f.popupLabels(), (QStringList{"2", "3", "4", "6", "8"}));
    f.dismissPopup();
    f.click(f.toolbar->gridButton());
    EXPECT_EQ(f.popupLabels(), (QStringList{"1/1", "1/2", "1/4", "1/8", "1/16"}));
    f.dismissPopup();
    f.click(f.toolbar->zoomButton());
    EXPECT_EQ(f.popupLabels(),
              (QStringList{"Fit width", "50%", "60%", "75%", "100%", "125%", "150%", "200%"}));
    f.dismissPopup();
    f.click(f.toolbar->midiModeButton());
    EXPECT_EQ(f.popupLabels(),
              (QStringList{"Off", "Playback", "Step-time", "Record", "Choose MIDI device …"}));
    for (auto* row : f.popupRows()) {
        if (row->item().label == "Record") {
            // The expected text goes through kbd() too, so the test is not tied to one of the two
            // spellings. The label check above makes sure that a "Record" row exists; without it
            // this loop would pass with nothing compared.
            EXPECT_EQ(row->item().shortcut, CvStrings(AppLanguage::en).kbd("⌘R", "R"));
        }
    }
    f.dismissPopup();
    f.click(f.toolbar->metroGroup()->countInPart());
    EXPECT_EQ(f.popupLabels(), (QStringList{"0", "½", "1", "2"}));
    f.dismissPopup();

    // The button is sized from the four modes alone. The footer "Choose MIDI device …" is longer
    // than any of them but must not widen it.
    EXPECT_EQ(f.toolbar->midiModeButton()->width(),
              flyoutWidthFor({"Off", "Playback", "Step-time", "Record"}, 11));
    EXPECT_EQ(f.toolbar->barsPerLineButton()->width(), 44);
    EXPECT_EQ(f.toolbar->gridButton()->width(), 46);
}

TEST(TopToolbar, InstrumentShowsItsNameInAFixedBoxAndFallsBackToProgramZero) {
    ToolbarFixture f;
    const CvStrings en(AppLanguage::en);
    QStringList names;
    // Built in the order of the toolbar's own table, so the comparison below fixes both which
    // instruments there are and their order.
    for (int program : kToolbarInstruments)
        names << en.labelForInstrument(program);
    EXPECT_EQ(names, (QStringList{"Grand Piano", "E-Piano 1", "E-Piano 2", "Drawbar Organ", "Church Organ",
                                  "Harpsichord", "Vibraphone", "Strings", "Nylon Guitar", "Drum Kit"}));
    // The width comes from all the names together, not from the one shown. A change of instrument
    // therefore does not shift the controls to its right.
    const int width = flyoutWidthFor(names, 12);
    struct Case {
        int patch;
        const char* shown;
    };
    // The three ways to a label: 48 is in the table and shows its own name, 7 is not and falls
    // back to the piano, and 128, beyond the MIDI programs 0 to 127, is the drum kit.
    for (const Case c : {Case{48, "Strings"}, Case{7, "Grand Piano"}, Case{128, "Drum Kit"}}) {
        f.settings.setInstrumentPatch(c.patch);
        f.settle();
        EXPECT_EQ(f.toolbar->instrumentButton()->label(), c.shown) << c.patch;
        EXPECT_EQ(f.toolbar->instrumentButton()->width(), width) << "the box keeps its width";
    }
    // The tap goes to the callback once; what opens after it is up to the owner of the toolbar.
    f.click(f.toolbar->instrumentButton());
    EXPECT_EQ(f.instrumentTaps, 1);
}

TEST(TopToolbar, PlayStartsTheEngineAndStopEndsNoteEditFirst) {
    ToolbarFixture f;
    // One bar of four beats at 120 beats a minute lasts 4 × 60 / 120 = 2 seconds, so the checks on
    // the playing state have to follow the click closely.
    f.engine.song =
        Song::make({.tempoBpm = 120, .bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "C"}}})}});
    ToolbarButton* play = f.toolbar->playButton();
    EXPECT_EQ(play->toolTip(), "Play · Space");
    EXPECT_FALSE(play->playing());
    f.click(play);
    ASSERT_TRUE(f.engine.isPlaying());
    EXPECT_TRUE(play->playing()) << "the button shows the stop glyph";
    EXPECT_EQ(play->toolTip(), "Stop · Space");
    EXPECT_EQ(play->foreground(), CvColors::danger());

    f.tab.noteEdit().activate();
    // Starts as true, so the test also fails if the engine never reports that it has stopped.
    bool editWhenStopped = true;
    // Looks at note edit at the very moment the engine reports the stop. Checking only after the
    // click would show that both had ended, but not which came first.
    QObject::connect(&f.engine, &AudioEngine::changed, [&] {
        if (!f.engine.isPlaying()) editWhenStopped = f.tab.noteEdit().active();
    });
    f.click(play);
    EXPECT_FALSE(f.engine.isPlaying());
    EXPECT_FALSE(editWhenStopped) << "note edit ended before playback stopped";
    EXPECT_FALSE(play->playing());

    // The same button, now as play: only stopping ends note edit.
    f.tab.noteEdit().activate();
    f.click(play);
    EXPECT_TRUE(f.tab.noteEdit().active()) << "starting playback leaves note edit alone";
}

// Covers when the clicks are muted at the start of playback: in audition with the metronome off.
// Record mode sounds them even with the metronome off, and audition sounds them when it is on.
TEST(TopToolbar, RecordModePlaysTheClicksAndTheCountInAsSet) {
    struct Case {
        MidiInputMode mode;
        bool metronome;
        bool clicksMuted;
    };
    for (const Case c :
         {Case{MidiInputMode::record, false, false}, Case{MidiInputMode::audition, false, true},
          Case{MidiInputMode::audition, true, false}}) {
        // A new fixture for each case, so no case starts with the engine already playing or with
        // the last one's mode.
        ToolbarFixture f;
        f.engine.song = Song::make(
            {.tempoBpm = 120, .bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "C"}}})}});
        f.settings.setMetronomeOn(c.metronome);
        f.midi.setMode(c.mode);
        // Lets any push of the transport settings run first. One still queued could otherwise
        // overwrite the flag set on the next line.
        f.settle();
        // Presets the opposite of what is expected, so the right value can only come from the tap
        // on play. In record mode, for example, the flag goes in as true and must come out as
        // false.
        f.engine.metronomeMuted = !c.clicksMuted;
        f.click(f.toolbar->playButton());
        ASSERT_TRUE(f.engine.isPlaying());
        EXPECT_EQ(f.engine.metronomeMuted, c.clicksMuted) << int(c.mode) << c.metronome;
    }
}

TEST(TopToolbar, LoopIsArmedAtReducedOpacityUntilBarsAreSelected) {
    ToolbarFixture f;
    ToolbarButton* loop = f.toolbar->loopButton();
    EXPECT_FALSE(loop->selected());
    f.click(loop);
    EXPECT_TRUE(f.engine.loopEnabled());
    EXPECT_TRUE(loop->selected());
    // The loop is on in the engine but has no bars to act on yet, so the button counts as selected
    // and is drawn paler.
    EXPECT_DOUBLE_EQ(loop->opacity(), 0.55);
    // No settle() here: the button must follow the selection at once, not with the next frame.
    f.tab.barsSelected().setValue(true);
    EXPECT_DOUBLE_EQ(loop->opacity(), 1.0) << "selecting bars arms it fully without a tap";
    f.click(loop);
    EXPECT_FALSE(f.engine.loopEnabled());
    EXPECT_FALSE(loop->selected());

    ToolbarButton* arrangement = f.toolbar->arrangementButton();
    EXPECT_TRUE(arrangement->selected()) << "playback follows repeats at first";
    f.click(arrangement);
    EXPECT_FALSE(f.engine.repeatPlaybackOn());
    EXPECT_FALSE(arrangement->selected());
}

TEST(TopToolbar, UndoAndRedoActOnlyWhileTheyAreAvailable) {
    ToolbarFixture f;
    // The click is really sent to the faded button, so this checks that the tap is refused and not
    // just that the button looks unavailable.
    f.click(f.toolbar->undoButton());
    EXPECT_FALSE(f.tab.undoRedo().pending().has_value()) << "nothing to undo: no request";
    EXPECT_DOUBLE_EQ(f.toolbar->undoButton()->opacity(), 0.35);
    // The first flag is for undo and the second for redo, as the two opacities show.
    f.tab.undoRedo().setAvailability(true, false);
    EXPECT_DOUBLE_EQ(f.toolbar->undoButton()->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(f.toolbar->redoButton()->opacity(), 0.35);
    f.click(f.toolbar->undoButton());
    EXPECT_EQ(f.tab.undoRedo().pending(), UndoRedoRequest::undo);
    // Takes the undo request off the bus. Left there, it would make the redo check below fail
    // although redo had sent nothing.
    f.tab.undoRedo().take();
    f.click(f.toolbar->redoButton());
    EXPECT_FALSE(f.tab.undoRedo().pending().has_value());
    EXPECT_EQ(f.toolbar->undoButton()->toolTip(), CvStrings(AppLanguage::en).tipUndo());
}

// A toolbar button alone: its hover fill, a tap only from a press and release inside it, and the icon
// switch that while disabled keeps its hover flag but shows no hover fill and takes no tap.
TEST(TopToolbar, AButtonHoversAndTapsFromAPressInsideIt) {
    QWidget window;
    int taps = 0;
    auto* b = new ToolbarButton(TbLook::icon, &window);
    b->setOnTap([&] { ++taps; });
    b->setGeometry(0, 0, 28, 28);
    window.show();
    const QColor resting = b->fillColor();
    // The enter event is made by hand because QTest's clicks do not depend on where the real
    // pointer is. Its global position is worked out after show(), when the window has its place.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->hovered());
    EXPECT_NE(b->fillColor(), resting);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1);
    // The click above has used up its press, so this release stands alone.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1) << "a release without its press";
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    // Comes between press and release. The release still lands inside the button, so only the
    // forgotten press can keep the count at 1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1) << "leaving drops the press";
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(b->fillColor(), resting);

    // Hovers first and disables afterwards. The flag has to outlast the disabled time, so that
    // enabling brings the fill back without a new enter event.
    QApplication::sendEvent(b, &enter);
    b->setDisabled(true);
    EXPECT_TRUE(b->hovered());
    EXPECT_EQ(b->fillColor(), resting) << "no hover fill while disabled";
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1);
    b->setDisabled(false);
    EXPECT_NE(b->fillColor(), resting) << "the pointer is still on it";
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 2);
}

// Each notifier is bound to the controls whose rules read it: its change sets those controls anew
// and leaves every other control as it was (here: with a tooltip no rule gives).
TEST(TopToolbar, ANotifiersChangeReachesOnlyTheControlsBoundToIt) {
    // One fixture serves all the cases and their changes add up. The two checks at the end of the
    // test read what the first two cases left behind.
    ToolbarFixture f;
    CvTopToolbar* t = f.toolbar;
    // The names serve as keys for the `bound` sets and as text in failure messages. A control that
    // is not listed here is not watched, so a new one should be added.
    const std::vector<std::pair<const char*, QWidget*>> controls{{"barBack", t->barBackButton()},
                                                                 {"play", t->playButton()},
                                                                 {"barForward", t->barForwardButton()},
                                                                 {"loop", t->loopButton()},
                                                                 {"arrangement", t->arrangementButton()},
                                                                 {"midiMode", t->midiModeButton()},
                                                                 {"instrument", t->instrumentButton()},
                                                                 {"chordAudio", t->chordAudioButton()},
                                                                 {"undo", t->undoButton()},
                                                                 {"redo", t->redoButton()},
                                                                 {"modeLetter", t->modeLetterButton()},
                                                                 {"notation", t->notationButton()},
                                                                 {"chordDisplay", t->chordDisplayButton()},
                                                                 {"slashes", t->slashesButton()},
                                                                 {"accidental", t->accidentalButton()},
                                                                 {"barsPerLine", t->barsPerLineButton()},
                                                                 {"grid", t->gridButton()},
                                                                 {"zoom", t->zoomButton()},
                                                                 {"density", t->densityButton()},
                                                                 {"preview", t->printPreviewButton()},
                                                                 {"pdf", t->pdfButton()}};
    struct Case {
        const char* what;
        std::function<void(ToolbarFixture&)> change;
        // The controls that must be set anew; all others in the list above must keep their marker.
        std::set<std::string> bound;
    };
    const std::vector<Case> cases{
        {"undo and redo",
         [](ToolbarFixture& f) { f.tab.undoRedo().setAvailability(true, false); },
         {"undo", "redo"}},
        {"print mode", [](ToolbarFixture& f) { f.tab.printMode().toggle(); }, {"preview"}},
        {"zoom", [](ToolbarFixture& f) { f.tab.zoom().setZoom(1.5); }, {"zoom"}},
        {"bar selection", [](ToolbarFixture& f) { f.tab.barsSelected().setValue(true); }, {"loop"}},
        {"chord notes",
         [](ToolbarFixture& f) { f.tab.chordNotesMode().setValue(true); },
         {"modeLetter", "notation", "chordDisplay", "slashes", "accidental"}},
        {"engine",
         [](ToolbarFixture& f) { f.engine.setLoopEnabled(!f.engine.loopEnabled()); },
         {"play", "loop", "arrangement"}},
    };
    // The marker shows that a control was set anew even when its look stays the same, since
    // setting it also writes its tooltip. It is put back before each case, and the change is
    // checked without settle(), so the binding must act at once.
    for (const Case& c : cases) {
        for (const auto& [name, w] : controls)
            w->setToolTip(QStringLiteral("untouched"));
        c.change(f);
        // Compares two truth values, so it catches both errors: a bound control that was missed
        // and an unbound one that was touched.
        for (const auto& [name, w] : controls)
            EXPECT_EQ(w->toolTip() == QStringLiteral("untouched"), !c.bound.count(name))
                << c.what << ": " << name;
    }
    EXPECT_DOUBLE_EQ(t->undoButton()->opacity(), 1.0) << "the bound control shows the change";
    EXPECT_TRUE(t->printPreviewButton()->selected());
}

TEST(TopToolbar, DisplaySwitchTapsWriteTheSettingsInOrder) {
    ToolbarFixture f;
    // Both notations start hidden, so each one that shows later must have been switched on by a
    // tap.
    f.settings.setShowNotationInModeB(false);
    f.settings.setShowNotationInModeA(false);
    f.settle();
    EXPECT_TRUE(f.toolbar->slashesButton()->disabled()) << "mode A";
    EXPECT_TRUE(f.toolbar->chordDisplayButton()->disabled()) << "mode A";

    // B's notation was set to false above and the switch to B turns it on. The way back to A
    // further down does nothing of the kind.
    f.click(f.toolbar->modeLetterButton());
    EXPECT_EQ(f.s().globalModus, SongModus::modeB);
    EXPECT_TRUE(f.s().showNotationInModeB) << "switching to B always shows its notation";
    EXPECT_EQ(f.toolbar->modeLetterButton()->label(), "B");

    // Slashes and notation exclude each other in mode B. The notation switch stays enabled all the
    // same, because tapping it is the way back.
    f.click(f.toolbar->slashesButton());
    EXPECT_TRUE(f.s().slashesActive);
    EXPECT_FALSE(f.s().showNotationInModeB) << "slashes replace the notation";
    EXPECT_FALSE(f.toolbar->notationButton()->selected());
    EXPECT_FALSE(f.toolbar->notationButton()->disabled());

    f.click(f.toolbar->notationButton());
    EXPECT_FALSE(f.s().slashesActive);
    EXPECT_TRUE(f.s().showNotationInModeB);

    // This switch does not change the song. It posts a wish on the song bus and goes by the mode
    // the bus reports. From none it asks for triad, and from triad for root.
    EXPECT_FALSE(f.toolbar->chordDisplayButton()->selected()) << "the song's chord notes are none";
    f.click(f.toolbar->chordDisplayButton());
    EXPECT_EQ(f.tab.songInfo().pendingAutoChordNotesMode(), AutoChordNotesMode::triad);
    // These two lines act as the document does: take the request, then report the new mode. Only
    // the report selects the button.
    f.tab.songInfo().consumePendingAutoChordNotesModeUpdate();
    f.tab.songInfo().setAutoChordNotesMode(AutoChordNotesMode::triad);
    EXPECT_TRUE(f.toolbar->chordDisplayButton()->selected());
    f.click(f.toolbar->chordDisplayButton());
    EXPECT_EQ(f.tab.songInfo().pendingAutoChordNotesMode(), AutoChordNotesMode::root);

    f.click(f.toolbar->modeLetterButton());
    EXPECT_EQ(f.s().globalModus, SongModus::modeA);
    EXPECT_FALSE(f.s().showNotationInModeA) << "back to A leaves its notation as it was";

    // The chord-notes flag disables three switches; the letter and the accidentals still act.
    f.tab.chordNotesMode().setValue(true);
    // The flag works without settle(), like the other buses of the tab.
    EXPECT_TRUE(f.toolbar->notationButton()->disabled());
    f.click(f.toolbar->notationButton());
    EXPECT_FALSE(f.s().showNotationInModeA) << "a disabled switch ignores the tap";
    EXPECT_EQ(f.toolbar->notationButton()->cursor().shape(), Qt::ArrowCursor);
    f.click(f.toolbar->accidentalButton());
    EXPECT_EQ(f.s().accidentalDisplayMode, AccidentalDisplayMode::chordBased);
    f.click(f.toolbar->modeLetterButton());
    EXPECT_EQ(f.s().globalModus, SongModus::modeB);
}

TEST(TopToolbar, TheAccidentalSwitchReadsOutItsNewModeAfterATap) {
    ToolbarFixture f;
    EXPECT_EQ(f.toolbar->accidentalButton()->toolTip(), "Current accidental display: Key-based");
    f.click(f.toolbar->accidentalButton());
    EXPECT_EQ(f.toolbar->accidentalButton()->toolTip(), "Current accidental display: Chord-based");
    // The tip comes up because of the tap, without the pointer resting on the button. Both this
    // and its text are checked, since the button's own tooltip could be right while the tip on
    // screen still showed the old mode.
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Current accidental display: Chord-based");
}

TEST(TopToolbar, BarsPerLineGridAndZoomShowTheirValuesAndPostChoices) {
    ToolbarFixture f;
    // 5 is not among the rows 2, 3, 4, 6 and 8, yet the label has to show it: the list limits what
    // can be chosen, not what a song may have.
    f.tab.songInfo().setBarsPerLine(5);
    EXPECT_EQ(f.toolbar->barsPerLineButton()->label(), "5");
    f.choose(f.toolbar->barsPerLineButton(), "6");
    // The choice is only posted for the document to take up; the toolbar does not set the song's
    // value itself.
    EXPECT_EQ(f.tab.songInfo().pendingBarsPerLine(), 6);

    // 3 has no row of its own and shows as "1/8", the row that stores 2. Only choosing a row
    // writes a new value: "1/16" gives 4 and "1/8" gives 2.
    f.settings.setSubdivisionsPerBeat(3);
    f.settle();
    EXPECT_EQ(f.toolbar->gridButton()->label(), "1/8");
    f.choose(f.toolbar->gridButton(), "1/16");
    EXPECT_EQ(f.s().subdivisionsPerBeat, 4);
    f.choose(f.toolbar->gridButton(), "1/8");
    EXPECT_EQ(f.s().subdivisionsPerBeat, 2);

    ZoomController& zoom = f.tab.zoom();
    // Fitting needs to know the width first. With 0.9 of the sheet's width the factor falls
    // between 0.8 and 0.9, which matches none of the listed percentages, so "Fit width" cannot be
    // mistaken for one of them.
    zoom.updateAvailableWidth(0.9 * ZoomController::kSheetWidth);
    zoom.fitWidth();
    f.settle();
    ASSERT_TRUE(zoom.fitMode());
    ASSERT_GT(zoom.zoom(), 0.8);
    ASSERT_LT(zoom.zoom(), 0.9);
    EXPECT_EQ(f.toolbar->zoomButton()->label(), "Fit width");
    // The button names the mode and the header gives the number, rounded to a whole percent: a
    // factor of 0.874 would read 87%.
    EXPECT_EQ(f.toolbar->zoomHeader(), QStringLiteral("Zoom  %1%").arg(std::lround(zoom.zoom() * 100)))
        << "the header shows the fitted factor";
    f.choose(f.toolbar->zoomButton(), "125%");
    EXPECT_FALSE(zoom.fitMode());
    EXPECT_DOUBLE_EQ(zoom.zoom(), 1.25);
    EXPECT_EQ(f.toolbar->zoomButton()->label(), "125%");
    EXPECT_EQ(f.toolbar->zoomHeader(), "Zoom  125%");

    zoom.setZoom(1.0);
    zoom.fitWidth();
    zoom.updateAvailableWidth(ZoomController::kSheetWidth);
    zoom.fitWidth();
    f.settle();
    ASSERT_TRUE(zoom.fitMode());
    // Fit mode has its own flag, so the test checks that as well as the factor. Choosing a
    // percentage clears it and choosing "Fit width" sets it again.
    f.choose(f.toolbar->zoomButton(), "100%");
    EXPECT_FALSE(zoom.fitMode()) << "choosing the fitted percentage ends fit mode";
    EXPECT_DOUBLE_EQ(zoom.zoom(), 1.0);
    EXPECT_EQ(f.toolbar->zoomButton()->label(), "100%");
    f.choose(f.toolbar->zoomButton(), "Fit width");
    EXPECT_TRUE(zoom.fitMode());
}

TEST(TopToolbar, TempoFieldCommitRules) {
    ToolbarFixture f;
    // Stands for the song's own tempo. Nothing below passes a sent tempo back through setInfo(),
    // so 120 stays the value to fall back on until the song changes.
    f.tab.songInfo().setInfo("Song", "", 120);
    MetroTempoPart* tempo = f.toolbar->metroGroup()->tempoPart();
    EXPECT_EQ(tempo->text(), "120");
    // Opens the field with a click and replaces its text, but leaves the editing open. The caller
    // ends it with Return, Escape or a change of focus. A failed ASSERT in here leaves only the
    // lambda.
    auto type = [&](const QString& text) {
        f.click(tempo);
        ASSERT_TRUE(tempo->editing());
        EXPECT_TRUE(tempo->field()->hasSelectedText()) << "the whole text is selected";
        tempo->field()->selectAll();
        QTest::keyClicks(tempo->field(), text);
    };

    // Blanks around the number are ignored.
    type("  150 ");
    QTest::keyClick(tempo->field(), Qt::Key_Return);
    EXPECT_FALSE(tempo->editing());
    // Reading the update also removes it, so the later checks that nothing is pending are not
    // misled by an earlier commit.
    EXPECT_EQ(f.tab.songInfo().consumePendingTempoUpdate(), 150);
    EXPECT_EQ(tempo->text(), "150");

    // Too large a number is not refused but brought down to the upper limit of 400.
    type("1000");
    QTest::keyClick(tempo->field(), Qt::Key_Return);
    EXPECT_EQ(f.tab.songInfo().consumePendingTempoUpdate(), 400);

    // Falls back to the song's 120, not to the 150 or 400 sent before, because the song never
    // confirmed those.
    type("90");
    QTest::keyClick(tempo->field(), Qt::Key_Escape);
    EXPECT_FALSE(tempo->editing());
    EXPECT_EQ(tempo->text(), "120") << "Escape shows the tempo it was given";
    EXPECT_FALSE(f.tab.songInfo().pendingTempo().has_value());

    type("abc");
    QTest::keyClick(tempo->field(), Qt::Key_Return);
    EXPECT_EQ(tempo->text(), "120");
    EXPECT_FALSE(f.tab.songInfo().pendingTempo().has_value()) << "a non-number sends nothing";

    // A click elsewhere takes the focus and commits.
    auto* elsewhere = new QLineEdit(&f.window);
    // Placed below the 54 pixels of the toolbar, so it covers none of its controls.
    elsewhere->move(10, 80);
    elsewhere->show();
    // A widget has the focus only in the active window; without this the check on hasFocus() could
    // fail.
    f.window.activateWindow();
    type("88");
    f.settle();
    ASSERT_TRUE(tempo->field()->hasFocus());
    // Moves the focus with the reason a mouse click would give, which is enough to end the editing
    // and commit.
    elsewhere->setFocus(Qt::MouseFocusReason);
    f.settle();
    EXPECT_FALSE(tempo->editing());
    EXPECT_EQ(f.tab.songInfo().consumePendingTempoUpdate(), 88);

    // The song's tempo changes while nobody edits: shown at once; while editing, the typing stays.
    f.tab.songInfo().setInfo("Song", "", 99);
    EXPECT_EQ(tempo->text(), "99");
    // The song moves to 101 during the typing. The field keeps 77, and Escape then shows 101, the
    // latest tempo given, not the 99 from before the edit.
    type("77");
    f.tab.songInfo().setInfo("Song", "", 101);
    EXPECT_EQ(tempo->text(), "77");
    QTest::keyClick(tempo->field(), Qt::Key_Escape);
    EXPECT_EQ(tempo->text(), "101");
}

TEST(TopToolbar, MetronomeAndCountInWriteSettingsAndPushTheTransport) {
    ToolbarFixture f;
    EXPECT_TRUE(f.engine.metronomeMuted) << "pushed after the first frame: the metronome is off";
    f.click(f.toolbar->metroGroup()->metronomePart());
    EXPECT_TRUE(f.s().metronomeOn);
    EXPECT_FALSE(f.engine.metronomeMuted);
    EXPECT_TRUE(f.toolbar->metroGroup()->metronomePart()->isOn());

    MetroCountInPart* countIn = f.toolbar->metroGroup()->countInPart();
    EXPECT_EQ(countIn->label(), "1");
    // The label is a fraction sign, but the setting is stored as the number 0.5, which a double
    // holds exactly and which can therefore be compared with ==.
    f.choose(countIn, "½");
    EXPECT_EQ(f.s().countInBars, 0.5);
    EXPECT_EQ(countIn->label(), "½");

    // The list ticks the row that equals the label, and none when the label matches nothing.
    auto ticked = [](const QString& label) {
        QStringList out;
        for (const auto& e : MetroCountInPart::entries(label, countInChoices())) {
            // A tick is only a painter routine, so the test draws each row's leading mark on a
            // small image of its own. If any pixel is not fully transparent, the row is ticked.
            QImage img(12, 14, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels; without the fill, leftovers could count as ink.
            img.fill(Qt::transparent);
            QPainter p(&img);
            e.leading.paint(p, QRectF(0, 0, 12, 14), Qt::black);
            // Painting must be finished before the pixels are read.
            p.end();
            bool ink = false;
            for (int y = 0; y < img.height() && !ink; ++y)
                for (int x = 0; x < img.width() && !ink; ++x)
                    ink = qAlpha(img.pixel(x, y)) > 0;
            if (ink) out << e.label;
        }
        return out;
    };
    EXPECT_EQ(ticked("½"), QStringList{"½"});
    EXPECT_EQ(ticked("3"), QStringList{});
}

TEST(TopToolbar, ChordAudioPrintAndPdfControls) {
    ToolbarFixture f;
    EXPECT_TRUE(f.toolbar->chordAudioButton()->selected());
    // One tap has two effects: the setting is written, and the engine hears of it within the
    // settle() of the click.
    f.click(f.toolbar->chordAudioButton());
    EXPECT_FALSE(f.s().autoChordOn);
    EXPECT_TRUE(f.engine.chordsMuted());
    EXPECT_FALSE(f.toolbar->chordAudioButton()->selected());

    EXPECT_TRUE(f.toolbar->densityButton()->expanded());
    f.click(f.toolbar->densityButton());
    EXPECT_EQ(f.s().printRowDensity, PrintRowDensity::compact);
    EXPECT_FALSE(f.toolbar->densityButton()->expanded());

    f.click(f.toolbar->printPreviewButton());
    EXPECT_NE(f.tab.printMode().variant(), PrintModeVariant::off);
    EXPECT_TRUE(f.toolbar->printPreviewButton()->selected());
    // Only a request is posted; no file is written in this test.
    f.click(f.toolbar->pdfButton());
    EXPECT_EQ(f.tab.pdfExport().pending(), PdfExportAction::exportPdf);

    // Back and forward share one slot. The first request is not taken out before the second tap,
    // and the later one is what remains.
    f.click(f.toolbar->barBackButton());
    EXPECT_EQ(f.tab.barMutation().pending(), BarMutationIntent::startTaktZurueck);
    f.click(f.toolbar->barForwardButton());
    EXPECT_EQ(f.tab.barMutation().pending(), BarMutationIntent::startTaktVor);
}

TEST(TopToolbar, MidiModeListSetsTheModeAndOffersADeviceOnlyWithoutOne) {
    ToolbarFixture f;
    EXPECT_EQ(f.toolbar->midiModeButton()->label(), "Playback");
    f.choose(f.toolbar->midiModeButton(), "Record");
    EXPECT_EQ(f.midi.mode(), MidiInputMode::record);
    EXPECT_TRUE(f.toolbar->midiModeButton()->highlighted()) << "record has the danger border";
    // The footer stands in the same list as the modes but only calls the callback. Record is set
    // beforehand, so a footer wrongly read as a mode would show.
    f.choose(f.toolbar->midiModeButton(), "Choose MIDI device …");
    EXPECT_EQ(f.midiSettingsOpened, 1);
    EXPECT_EQ(f.midi.mode(), MidiInputMode::record) << "the footer never reaches the mode";
    f.choose(f.toolbar->midiModeButton(), "Off");
    EXPECT_EQ(f.midi.mode(), MidiInputMode::off);
    EXPECT_FALSE(f.toolbar->midiModeButton()->highlighted());
}

TEST(TopToolbar, WithADeviceConnectedTheMidiListHasNoFooter) {
    MemoryPreferenceStore preferences;
    ToolbarFixture f;
    // The device starts unconnected. The ASSERT below makes sure that connecting worked before the
    // missing footer is checked.
    MidiInputController withDevice(
        f.engine, std::make_unique<FakeMidi>(QList<MidiDevice>{{.id = "k", .name = "Keys"}}));
    withDevice.refresh();
    withDevice.connect("k");
    f.settle();
    ASSERT_TRUE(withDevice.connectedId().has_value());
    // The usual inputs with only the MIDI controller replaced, so a difference in the list can
    // come from nothing else.
    TopToolbarInputs in = f.inputsFor(f.tab);
    in.midi = &withDevice;
    f.toolbar->setInputs(in);
    f.click(f.toolbar->midiModeButton());
    EXPECT_EQ(f.popupLabels(), (QStringList{"Off", "Playback", "Step-time", "Record"}));
    f.dismissPopup();
    // `withDevice` is declared after the fixture and so is destroyed before it. The toolbar must
    // be bound back to the fixture's own controller while both exist.
    f.toolbar->setInputs(f.inputsFor(f.tab));
}

TEST(TopToolbar, AfterATabSwitchOnlyTheNewTabsChangesReachTheToolbar) {
    ToolbarFixture f;
    DokumentTab other(f.frames);
    f.toolbar->setInputs(f.inputsFor(other));
    f.settle();
    // Changes to the first tab after the switch. If the toolbar still followed it, the label would
    // read 3; the 4 is the other tab's value.
    f.tab.songInfo().setBarsPerLine(3);
    f.tab.printMode().toggle();
    EXPECT_EQ(f.toolbar->barsPerLineButton()->label(), "4") << "the old tab is not followed";
    EXPECT_FALSE(f.toolbar->printPreviewButton()->selected());
    other.songInfo().setBarsPerLine(8);
    EXPECT_EQ(f.toolbar->barsPerLineButton()->label(), "8");
    other.chordNotesMode().setValue(true);
    EXPECT_TRUE(f.toolbar->notationButton()->disabled());
    f.toolbar->setInputs(f.inputsFor(f.tab)); // as the shell does before a tab's objects go
}

TEST(TopToolbar, EveryControlFitsAWindow1280PixelsWideInEveryLanguage) {
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty()) << "the toolbar is measured in its fonts";
    for (const AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        // Adds the number of the language to every failure message inside the loop.
        SCOPED_TRACE(static_cast<int>(language));
        ToolbarFixture f;
        f.settings.setLanguage(language);
        // The widest the zoom label gets: the page width's name (the start state of a tab).
        f.tab.zoom().fitWidth();
        f.window.resize(1280, 120);
        f.settle();
        const QWidget* row = f.toolbar->scrollArea()->widget();
        // The size hint is what the row asks for. Its actual width could be stretched or squeezed
        // by the scroll area and would prove nothing.
        const int needed = row->sizeHint().width();
        EXPECT_LE(needed, f.toolbar->scrollArea()->viewport()->width())
            << "the row needs " << needed << " px";
        EXPECT_FALSE(f.toolbar->canScrollRight());
        EXPECT_FALSE(f.toolbar->rightAffordance()->isVisible());
        // The zoom header is never cut by its column.
        const QWidget* zoom = f.toolbar->group(QStringLiteral("tt.zoom"));
        ASSERT_NE(zoom, nullptr);
        // Measured in the caption's font, with three digits, the longest number among the rows of
        // the zoom list.
        EXPECT_GE(zoom->width(), QFontMetrics(toolbarCaptionFont())
                                     .horizontalAdvance(CvStrings(language).topGroupZoom() + "  100%"));
        // The last control, the PDF button, stands whole inside the toolbar.
        const QRect pdf(f.toolbar->pdfButton()->mapTo(f.toolbar, QPoint(0, 0)),
                        f.toolbar->pdfButton()->size());
        // The button's corner is mapped into the toolbar's coordinates, so a row scrolled or cut
        // off at the edge would fail here.
        EXPECT_TRUE(f.toolbar->rect().contains(pdf));
    }
}

TEST(TopToolbar, ANarrowToolbarScrollsWithItsAffordances) {
    ToolbarFixture f;
    f.window.resize(500, 120);
    f.settle();
    EXPECT_FALSE(f.toolbar->canScrollLeft());
    EXPECT_TRUE(f.toolbar->canScrollRight());
    EXPECT_TRUE(f.toolbar->rightAffordance()->isVisible());
    EXPECT_FALSE(f.toolbar->leftAffordance()->isVisible());
    // Clicked directly and then waited for: the scroll need not be over after the rounds of
    // settle(), so qWaitFor() runs the event loop for up to two seconds. One click has to reach
    // the end of the row.
    QTest::mouseClick(f.toolbar->rightAffordance(), Qt::LeftButton, {},
                      f.toolbar->rightAffordance()->rect().center());
    QScrollBar* bar = f.toolbar->scrollArea()->horizontalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 2000));
    f.settle();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(f.toolbar->canScrollLeft());
    EXPECT_FALSE(f.toolbar->canScrollRight());
    EXPECT_TRUE(f.toolbar->leftAffordance()->isVisible());

    // The window grows while the row is scrolled to its end. The offset must go back to zero with
    // it, or the left side would still count as scrollable.
    f.window.resize(2600, 120);
    f.settle();
    EXPECT_FALSE(f.toolbar->canScrollLeft());
    EXPECT_FALSE(f.toolbar->canScrollRight());
}

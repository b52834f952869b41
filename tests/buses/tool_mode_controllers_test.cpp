/*
 * Checks the small state machines behind the pointer tools by calling them in sequence and
 * counting changed signals. A spy is attached before the steps it measures, so its count shows
 * which calls altered something and which were silently ignored. ToolModes holds one controller of
 * each kind and switches them off together, with or without an exception.
 */
#include "buses/tool_mode_controllers.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;

TEST(VoltaModeController, WalksThroughBothEndingsAndBuildsThePair) {
    VoltaModeController volta;
    QSignalSpy spy(&volta, &RequestBus::changed);
    volta.activate();
    volta.activate(); // only from idle
    EXPECT_EQ(volta.state(), VoltaModeState::settingVolta1);
    // The first range moves the mode on to the second ending, yet a further first range is still
    // accepted there and overwrites bars 3 to 4 with 4 to 5.
    volta.commitVolta1(3, 4);
    volta.commitVolta1(4, 5); // replaces the stored range
    EXPECT_EQ(volta.state(), VoltaModeState::settingVolta2);
    EXPECT_EQ(volta.volta1Start(), 4);
    EXPECT_EQ(volta.volta1End(), 5);
    VoltaPairPtr pair = volta.commitVolta2(6, 6);
    // Without a stored first range the result is null, so this has to stop the test before the
    // pair is dereferenced.
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->volta1FirstBar(), 4);
    EXPECT_EQ(pair->endings[0]->lastBar, 5);
    EXPECT_EQ(pair->volta2FirstBar(), 6);
    EXPECT_EQ(pair->endings[1]->lastBar, 6);
    EXPECT_EQ(volta.state(), VoltaModeState::idle);
    EXPECT_EQ(volta.volta1Start(), std::nullopt);
    // One signal each for activating, the first range, its replacement and the finished pair; the
    // second activate() adds none.
    EXPECT_EQ(spy.count(), 4);
}

TEST(VoltaModeController, CommitVolta2WithoutAFirstRangeCancels) {
    VoltaModeController volta;
    QSignalSpy spy(&volta, &RequestBus::changed);
    EXPECT_EQ(volta.commitVolta2(1, 2), nullptr);
    EXPECT_EQ(spy.count(), 0) << "already idle";
    volta.activate();
    // Activated but without a first range there is nothing to pair, so the commit falls back to
    // idle. That is the second signal after the one from activate(); the cancel() below finds the
    // mode idle and adds none.
    EXPECT_EQ(volta.commitVolta2(1, 2), nullptr);
    EXPECT_EQ(volta.state(), VoltaModeState::idle);
    EXPECT_EQ(spy.count(), 2);
    volta.cancel();
    EXPECT_EQ(spy.count(), 2);
}

TEST(SectionAndMarkerControllers, NotifyOnlyWhenTheirStateOrValueChanges) {
    SectionModeController section;
    QSignalSpy sectionSpy(&section, &RequestBus::changed);
    // Labels are trimmed before use. This one becomes empty and leaves the controller idle without
    // a signal, while the next is stored as "Chorus".
    section.activate(QStringLiteral("  "));
    EXPECT_EQ(section.state(), SectionModeState::idle);
    section.activate(QStringLiteral("  Chorus "));
    EXPECT_EQ(section.label(), QStringLiteral("Chorus"));
    section.activate(QStringLiteral("Bridge")); // replaces while placing
    EXPECT_EQ(section.state(), SectionModeState::placing);
    EXPECT_EQ(section.label(), QStringLiteral("Bridge"));
    section.complete();
    section.complete();
    EXPECT_EQ(section.label(), std::nullopt);
    // Chorus, Bridge and the first complete() signal once each; the blank label and the second
    // complete() change nothing.
    EXPECT_EQ(sectionSpy.count(), 3);

    MarkerPlaceController marker;
    QSignalSpy markerSpy(&marker, &RequestBus::changed);
    marker.activate(MarkerKind::segno);
    marker.activate(MarkerKind::segno);
    marker.activate(MarkerKind::coda);
    EXPECT_EQ(marker.kind(), MarkerKind::coda);
    marker.deactivate();
    marker.deactivate();
    EXPECT_EQ(marker.state(), MarkerPlaceState::idle);
    EXPECT_EQ(marker.kind(), std::nullopt);
    // Segno, the switch to coda and the first deactivate() make three; repeating the same kind or
    // the same deactivation is silent.
    EXPECT_EQ(markerSpy.count(), 3);

    // A one-shot flag: taking it also clears it, so one suppression covers one unfocus. Neither
    // setting nor taking it is a change that listeners hear about.
    EXPECT_FALSE(marker.takeSuppressBackgroundUnfocus());
    marker.suppressBackgroundUnfocusOnce();
    EXPECT_TRUE(marker.takeSuppressBackgroundUnfocus());
    EXPECT_FALSE(marker.takeSuppressBackgroundUnfocus());
    EXPECT_EQ(markerSpy.count(), 3);
}

TEST(ToolFlags, ActivateAndCancelNotifyOnChangeWhileNoteEditToggleAlwaysDoes) {
    NoteEditModeController noteEdit;
    CutModeController cut;
    TextToolController text;
    QSignalSpy noteSpy(&noteEdit, &RequestBus::changed), cutSpy(&cut, &RequestBus::changed),
        textSpy(&text, &RequestBus::changed);
    noteEdit.activate();
    noteEdit.activate();
    noteEdit.toggle();
    noteEdit.toggle();
    EXPECT_TRUE(noteEdit.active());
    // The first activate() signals and the second does not; both toggles do, going off and on
    // again, which makes three and leaves the mode active.
    EXPECT_EQ(noteSpy.count(), 3);
    cut.setActive(true);
    cut.setActive(true);
    cut.deactivate();
    EXPECT_EQ(cutSpy.count(), 2);
    text.cancel();
    text.activate();
    EXPECT_EQ(textSpy.count(), 1);
}

TEST(ToolModes, SwitchingOneToolOnEndsEveryOther) {
    ToolModes tools;
    tools.volta.activate();
    tools.section.activate(QStringLiteral("A"));
    tools.marker.activate(MarkerKind::fine);
    tools.noteEdit.activate();
    tools.cut.setActive(true);
    tools.text.activate();

    tools.endAllBut(PointerTool::cut);
    EXPECT_EQ(tools.volta.state(), VoltaModeState::idle);
    EXPECT_EQ(tools.section.state(), SectionModeState::idle);
    EXPECT_EQ(tools.marker.state(), MarkerPlaceState::idle);
    EXPECT_FALSE(tools.noteEdit.active());
    EXPECT_FALSE(tools.text.active());
    EXPECT_TRUE(tools.cut.active());

    // The spies start after endAllBut(), so they count only what endAll() does. The cut tool is
    // the last one on and signals in the first call; the second call finds everything off.
    QSignalSpy cutSpy(&tools.cut, &RequestBus::changed), voltaSpy(&tools.volta, &RequestBus::changed);
    tools.endAll();
    tools.endAll();
    EXPECT_FALSE(tools.cut.active());
    EXPECT_EQ(cutSpy.count(), 1);
    EXPECT_EQ(voltaSpy.count(), 0) << "a tool that is off is not told again";
}

// Transposing the open song through the tab's transposition requests: to a part, by an interval,
// the song's notes by an octave, and the transposed copy that leaves the open song alone.
#include "sheet/edit/transpose_ops.h"

#include "chord_fixtures.h"
#include "sheet/edit/bar_mutation_dispatcher.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Bars 0..4 with chords; bars 3 and 4 carry notes (and bar 4 a rest); bar 1 has a note at `high`.
SongPtr song(int high = 72) {
    // A bar is written as chord@start+length, with `|` between bars. Bars are replaced through
    // `copyWith` rather than edited in place.
    QList<BarPtr> bars = chordSong("C@0+4 | G@0+4 | Am@0+4 | F@0+4 | Dm@0+4")->bars;
    bars[1] = bars[1]->copyWith({.notes = QList<Note>{note(0, 4, high)}});
    bars[3] = bars[3]->copyWith({.notes = QList<Note>{note(0, 2, 60), note(2, 2, 64, BowToNext::tie)}});
    bars[4] = bars[4]->copyWith({.notes = QList<Note>{note(0, 2, 64), rest(2, 2)}});
    return songWith(bars);
}

// Flattens the notes in bar order, so expected lists read bar 1, then 3, then 4. A rest has no
// pitch and shows as -1, which keeps its place in the list visible.
QList<int> pitches(const Song& s) {
    QList<int> out;
    for (const BarPtr& bar : s.bars) {
        for (const Note& n : bar->notes)
            out << n.pitchMidi.value_or(-1);
    }
    return out;
}

// The buses and the document come before the link and the handler because members are built in
// declaration order, and the last two are constructed from the earlier ones. Destruction runs the
// other way, so they also go first.
struct Tab {
    TransposeBus bus;
    UndoRedoBus undoRedo;
    SongInfoBus songInfo;
    EditDocument doc;
    DocumentBusLink link;
    TransposeRequestHandler handler;
    explicit Tab(SongPtr s) : doc(std::move(s)), link(undoRedo, songInfo, doc), handler(bus, doc) {}
};

} // namespace

TEST(TransposeTo, AnotherPartMovesKeyChordsAndNotesAndTheMirrorFollows) {
    Tab tab(song());
    // The spy has to exist before the request, since the handler reacts during the call and the
    // signal would otherwise be missed.
    QSignalSpy applied(&tab.handler, &TransposeRequestHandler::outcomeApplied);
    tab.bus.requestTranspose(2);
    const Song& now = *tab.doc.song();
    EXPECT_EQ(now.transpose, 2);
    EXPECT_EQ(now.keySigSharps, 2);
    EXPECT_EQ(chordsText(now), QStringLiteral("D@0+4 | A@0+4 | Bm@0+4 | G@0+4 | Em@0+4"));
    // The fixture's 72, 60, 64, 64 go up by 2; the rest stays a rest.
    EXPECT_EQ(pitches(now), (QList<int>{74, 62, 66, 66, -1}));
    EXPECT_EQ(tab.bus.current(), 2);
    EXPECT_EQ(tab.doc.undoStack().size(), 1);
    EXPECT_TRUE(tab.songInfo.dirty());
    ASSERT_EQ(applied.size(), 1);
    const auto outcome = applied.first().first().value<EditOutcome>();
    EXPECT_NE(outcome.effect<PublishSongInfo>(), nullptr);
    EXPECT_NE(outcome.effect<ReclaimSheetFocus>(), nullptr);
    // The handler takes the request out of its slot, so a later notification does not run it
    // again.
    EXPECT_FALSE(tab.bus.pendingTranspose().has_value());
}

TEST(TransposeTo, ThePartInForceDoesNothing) {
    Tab tab(song()->copyWith({.transpose = 2}));
    const SongPtr before = tab.doc.song();
    tab.bus.requestTranspose(2);
    // Compares the pointers: the document still holds the same song object, not an equal copy.
    EXPECT_EQ(tab.doc.song(), before);
    EXPECT_FALSE(tab.doc.canUndo());
    EXPECT_FALSE(tab.songInfo.dirty());
}

TEST(TransposeTo, WithASuffixOnlyTheCopyIsWritten) {
    Tab tab(song());
    const SongPtr before = tab.doc.song();
    QList<std::pair<int, QString>> saved;
    // With a suffix the request goes to this callback. The open song, its history and the bus's
    // current part must stay untouched.
    tab.handler.setSaveAsHandler([&](int semitones, const QString& suffix) {
        saved.append({semitones, suffix});
    });
    tab.bus.requestTransposeSaveAs(-3, QStringLiteral("Eb"));
    EXPECT_EQ(saved, (QList<std::pair<int, QString>>{{-3, QStringLiteral("Eb")}}));
    EXPECT_EQ(tab.doc.song(), before);
    EXPECT_FALSE(tab.doc.canUndo());
    EXPECT_EQ(tab.bus.current(), 0);
}

TEST(TransposeBy, UpAndDownAgainGivesTheSameChordsAndNotes) {
    // Starts from part 3 to show that an interval moves the sounding content and leaves the
    // `transpose` field at 3.
    Tab tab(song()->copyWith({.transpose = 3}));
    const SongPtr start = tab.doc.song();
    tab.bus.requestTransposeBy(2);
    EXPECT_EQ(chordsText(*tab.doc.song()), QStringLiteral("D@0+4 | A@0+4 | Bm@0+4 | G@0+4 | Em@0+4"));
    EXPECT_EQ(tab.doc.song()->transpose, 3);
    tab.bus.requestTransposeBy(-2);
    // Compares content rather than pointers, as the two edits produced new song objects. Both stay
    // in the history although they cancel out.
    EXPECT_EQ(chordsText(*tab.doc.song()), chordsText(*start));
    EXPECT_EQ(pitches(*tab.doc.song()), pitches(*start));
    EXPECT_EQ(tab.doc.song()->keySigSharps, start->keySigSharps);
    EXPECT_EQ(tab.doc.song()->keySigFlats, start->keySigFlats);
    EXPECT_EQ(tab.doc.song()->transpose, 3);
    EXPECT_EQ(tab.bus.current(), 0); // the mirror is left alone by intervals
    EXPECT_EQ(tab.doc.undoStack().size(), 2);
}

TEST(TransposeBy, ZeroDoesNothing) {
    EXPECT_FALSE(applyTransposeBy(song(), 0).changesSong());
}

// One row of the octave test. `expected` is in the order of `pitches`, with -1 for the rest; an
// empty list stands for a refusal, which must leave the song as it was.
struct OctaveCase {
    const char* name;
    int high; // the pitch in bar 1
    QList<int> selectedBars;
    bool selectedOnly;
    int semitones;
    QList<int> expected; // empty: refused
};

class OctaveShiftTest : public testing::TestWithParam<OctaveCase> {};

TEST_P(OctaveShiftTest, MovesOnlyTheChosenNotesOrNoneAtAll) {
    const OctaveCase& c = GetParam();
    Tab tab(song(c.high));
    const SongPtr before = tab.doc.song();
    tab.doc.selection().bars = c.selectedBars;
    QSignalSpy applied(&tab.handler, &TransposeRequestHandler::outcomeApplied);
    tab.bus.requestOctaveShift(c.semitones, c.selectedOnly);
    // A refusal is reported through the same signal, so one emission is expected on both paths.
    ASSERT_EQ(applied.size(), 1);
    const auto outcome = applied.first().first().value<EditOutcome>();
    if (c.expected.isEmpty()) {
        ASSERT_TRUE(outcome.refusal.has_value());
        EXPECT_EQ(outcome.refusal->messageId, QStringLiteral("octaveOutOfRange"));
        EXPECT_EQ(outcome.refusal->style, EditRefusal::Style::snackBar);
        EXPECT_EQ(tab.doc.song(), before);
        EXPECT_FALSE(tab.doc.canUndo());
        return;
    }
    EXPECT_EQ(pitches(*tab.doc.song()), c.expected);
    // An octave shift touches note pitches alone: chord names, the part and the tie on the second
    // note of bar 3 carry over.
    EXPECT_EQ(chordsText(*tab.doc.song()), chordsText(*before));
    EXPECT_EQ(tab.doc.song()->transpose, 0);
    EXPECT_EQ(tab.doc.song()->bars[3]->notes[1].bowToNext, BowToNext::tie);
    EXPECT_EQ(tab.doc.song()->bars[0], before->bars[0]); // bars without notes stay as they were
    EXPECT_EQ(tab.doc.undoStack().size(), 1);
}

// In SelectedBarsUp, bar 9 does not exist and is ignored, and the order 4, 3 makes no difference:
// bar 1 keeps 72 while 60, 64, 64 become 72, 76, 76. Pitches must stay within MIDI 0 to 127. 120 +
// 12 = 132 and 5 - 12 = -7 refuse the whole shift, even though the other notes would fit. The 125
// in an unselected bar is not moved, so it does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, OctaveShiftTest,
    testing::Values(OctaveCase{"AllBarsUp", 72, {}, false, 12, {84, 72, 76, 76, -1}},
                    OctaveCase{"SelectedBarsUp", 72, {4, 3, 9}, true, 12, {72, 72, 76, 76, -1}},
                    OctaveCase{
                        "SelectedBarsKeepOutOfRangeElsewhere", 125, {3, 4}, true, 12, {125, 72, 76, 76, -1}},
                    OctaveCase{"AllBarsDown", 72, {}, false, -12, {60, 48, 52, 52, -1}},
                    OctaveCase{"ANoteWouldPassTheTop", 120, {}, false, 12, {}},
                    OctaveCase{"ANoteWouldPassTheBottom", 5, {}, false, -12, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OctaveShiftTest, BarsWithOnlyChordsAndRestsDoNothing) {
    Tab tab(song());
    // Bars 0 and 2 hold chords without notes, so there is nothing to move.
    tab.doc.selection().bars = {0, 2};
    tab.bus.requestOctaveShift(12, true);
    EXPECT_FALSE(tab.doc.canUndo());
    // An empty selection with `selectedOnly` means no bars, not the whole song.
    tab.doc.selection().bars.clear();
    tab.bus.requestOctaveShift(12, true);
    EXPECT_FALSE(tab.doc.canUndo());
}

TEST(TransposeRequests, OneRequestPerNotificationInTheirOrder) {
    Tab tab(song());
    // Fill all three slots without notifying the handler, then notify once per request.
    {
        // Signals emitted while blocked are dropped, not queued, so the requests stay in their
        // slots and the test must emit `changed` itself after this scope.
        const QSignalBlocker quiet(&tab.bus);
        tab.bus.requestTranspose(2);
        tab.bus.requestTransposeBy(5);
        tab.bus.requestOctaveShift(12, false);
    }
    emit tab.bus.changed();
    // The octave shift runs first, although it was requested last: 72 becomes 84 and the chords
    // have not moved yet.
    EXPECT_EQ(pitches(*tab.doc.song()), (QList<int>{84, 72, 76, 76, -1}));
    EXPECT_TRUE(tab.bus.pendingTransposeBy().has_value());
    emit tab.bus.changed();
    // The interval comes second: C up 5 semitones is F, and the part is still 0.
    EXPECT_EQ(chordsText(*tab.doc.song()).left(5), QStringLiteral("F@0+4"));
    EXPECT_EQ(tab.doc.song()->transpose, 0);
    EXPECT_TRUE(tab.bus.pendingTranspose().has_value());
    emit tab.bus.changed();
    // The request for a part runs last, and the three requests leave three separate undo entries.
    EXPECT_EQ(tab.doc.song()->transpose, 2);
    EXPECT_EQ(tab.doc.undoStack().size(), 3);
}

/*
 * Checks the state a page keeps for its tab: the song with its undo history, the header and line
 * count it publishes, the answers to close and copy requests, cached chord voicings and registered
 * bars. Requests go in through the fixture's buses and change the song at once, while most of what
 * the page reports back waits for a build, so tests run frames before reading it. Signal spies
 * check that a build with nothing new stays silent. Closing needs a scripted file side, which must
 * be installed before the request and whose save reports success only by cleaning the tab.
 */
#include "page/page_fixture.h"

#include "model/song_geometry.h"
#include "page/page_playback.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

AppSettings withDefaultTempo(int bpm) {
    AppSettings s;
    s.defaultTempoBpm = bpm;
    return s;
}

// Empty bars are enough where only the number of lines counts, which is n divided by barsPerLine,
// rounded up.
SongPtr songWithBars(int n, int barsPerLine = 4) {
    SongFields f;
    f.barsPerLine = barsPerLine;
    for (int i = 0; i < n; ++i)
        f.bars.append(Bar::make());
    return Song::make(std::move(f));
}

// The page's file side, scripted: the close question answers with `choice`, saving cleans the tab
// when `saveSucceeds`.
struct ScriptedFileSide {
    // The answers are fixed before the request, and every call is counted. The fields up to
    // saveSucceeds are filled by position in the tests, so their order matters.
    PageFixture& fx;
    CloseChoice choice = CloseChoice::cancel;
    bool saveSucceeds = true;
    QList<bool> askedForTab;
    int saves = 0;
    int backupDeletes = 0;

    // The callbacks hold this object's address, so it has to stay alive and in place for as long
    // as the page may call them.
    void install() {
        fx.page->setFileSide(PageFileSide{
            .askClose =
                [this](bool forTab) {
                    // Kept as a list, so a test sees both how often the question came and whether
                    // it was worded for a tab (true) or for quitting (false).
                    askedForTab.append(forTab);
                    return AsyncResult<CloseChoice>::completed(choice);
                },
            .save =
                [this] {
                    ++saves;
                    // A failed save also completes with Done. The page can tell the two apart only
                    // by the dirty flag, which stays set here when saveSucceeds is false.
                    if (saveSucceeds) fx.buses.songInfo.setDirty(false);
                    return AsyncResult<Done>::completed(Done{});
                },
            .deleteBackup =
                [this] {
                    ++backupDeletes;
                    return AsyncResult<Done>::completed(Done{});
                },
            .setBackupMinutes = nullptr,
        });
    }
};

// Asks through the tab's bus and gives the page three frames to answer. An empty result means that
// no answer came in that time, which differs from an answer of false.
std::optional<bool> askClose(PageFixture& fx, bool quitting) {
    std::optional<bool> answer;
    fx.buses.tabAktion.schliessenAnfragen(quitting).then([&](const bool& v) { answer = v; });
    fx.frame(3);
    return answer;
}

} // namespace

TEST(PageSheetState, StartsWithTheStartSongAtTheDefaultTempoWithoutUndoOrDirt) {
    PageFixture fx(withDefaultTempo(96));
    const Song& song = *fx.page->song();
    EXPECT_EQ(song.tempoBpm, 96);
    EXPECT_EQ(song.bars.size(), PageParts::kStartBars);
    EXPECT_EQ(song.keyName, "C-Dur");
    EXPECT_EQ(song.timeSigNumerator, 4);
    EXPECT_FALSE(fx.page->document().canUndo());
    EXPECT_FALSE(fx.page->document().isDirty());
    EXPECT_EQ(fx.lineCount.value(), lineCount(song)); // published at once, outside a build
    EXPECT_FALSE(fx.page->closeAgreed());
    EXPECT_EQ(fx.page->playback().state().audioCursorBeat, -1.0);
    EXPECT_EQ(fx.page->playback().layoutSnapshot().leftPad, 88.0);

    // The tab's header shows the start song before the first frame ends: the window's first paint
    // of a new tab shows its tempo and title.
    EXPECT_EQ(fx.buses.songInfo.tempoBpm(), 96);
    EXPECT_EQ(fx.buses.songInfo.title(), song.title);
    EXPECT_EQ(fx.buses.songInfo.barsPerLine(), song.barsPerLine);
    // Connected after the first values were published, so it counts only what the build adds.
    QSignalSpy spy(&fx.buses.songInfo, &RequestBus::changed);
    fx.frame(2);
    EXPECT_EQ(spy.count(), 0) << "the build publishes nothing new";
    EXPECT_EQ(fx.buses.songInfo.tempoBpm(), 96);
    EXPECT_FALSE(fx.buses.songInfo.dirty());
    EXPECT_FALSE(fx.buses.undoRedo.canUndo());
}

TEST(PageSheetState, MirrorsTheSongHeaderAfterEachBuildAndOnlyNotifiesOnChange) {
    PageFixture fx;
    // The bus derives the base name from this path, without folder and extension; the space in it
    // has to survive.
    fx.page->setFilePath(QStringLiteral("/songs/Blue Bossa.cvt"));
    Song::Changes c;
    c.title = QStringLiteral("Blue Bossa");
    c.composer = QStringLiteral("K. Dorham");
    c.barsPerLine = 6;
    c.autoChordNotesMode = AutoChordNotesMode::triad;
    fx.page->setSong(fx.page->song()->copyWith(c));
    fx.frame(2);
    const SongInfoBus& bus = fx.buses.songInfo;
    EXPECT_EQ(bus.title(), "Blue Bossa");
    EXPECT_EQ(bus.composer(), "K. Dorham");
    EXPECT_EQ(bus.barsPerLine(), 6);
    EXPECT_EQ(bus.autoChordNotesMode(), AutoChordNotesMode::triad);
    EXPECT_EQ(bus.filePath(), QStringLiteral("/songs/Blue Bossa.cvt"));
    EXPECT_EQ(bus.fileBaseName(), QStringLiteral("Blue Bossa"));

    // A build with an unchanged song must not notify, or every build would make the header's
    // listeners work for nothing.
    QSignalSpy spy(&fx.buses.songInfo, &RequestBus::changed);
    fx.page->markNeedsBuild();
    fx.frame(2);
    EXPECT_EQ(spy.count(), 0);
}

TEST(PageSheetState, HeaderRequestsChangeTheSongWithOneUndoEntryEach) {
    PageFixture fx(withDefaultTempo(96));
    SongInfoBus& bus = fx.buses.songInfo;

    // Before the first mirror the bus still shows its own tempo, so the request is posted; the
    // song already has it: no undo entry.
    bus.requestTempoUpdate(96);
    EXPECT_FALSE(fx.page->document().canUndo());
    EXPECT_EQ(fx.page->song()->tempoBpm, 96);
    fx.frame(2);

    // A real change of tempo does three things: it changes the song, becomes the default for new
    // songs in the settings, and clears the pending request so that it isn't served twice.
    bus.requestTempoUpdate(132);
    EXPECT_EQ(fx.page->song()->tempoBpm, 132);
    EXPECT_EQ(fx.settings.settings().defaultTempoBpm, 132);
    EXPECT_EQ(bus.pendingTempo(), std::nullopt);
    // Still one entry, which shows that the earlier request for 96 left none.
    EXPECT_EQ(fx.page->document().undoStack().size(), 1);

    bus.requestBarsPerLineUpdate(2);
    EXPECT_EQ(fx.page->song()->barsPerLine, 2);
    EXPECT_EQ(fx.lineCount.value(), PageParts::kStartBars / 2);
    bus.requestAutoChordNotesModeUpdate(AutoChordNotesMode::root);
    EXPECT_EQ(fx.page->song()->autoChordNotesMode, AutoChordNotesMode::root);
    // Tempo, bars per line and chord-notes mode make three entries, one for each request.
    EXPECT_EQ(fx.page->document().undoStack().size(), 3);

    fx.frame(2);
    EXPECT_TRUE(bus.dirty());
    EXPECT_TRUE(fx.buses.undoRedo.canUndo());

    // Undo through the tab's bus gives back the very song before the last change.
    const SongPtr before = fx.page->document().undoStack().last();
    fx.buses.undoRedo.requestUndo();
    EXPECT_EQ(fx.page->song(), before);
    EXPECT_TRUE(fx.buses.undoRedo.canRedo());

    // Takes effect without a frame: both histories go and the bus shows it at once, so the tab
    // can't offer an undo back past the pristine state.
    bus.markPristine();
    EXPECT_FALSE(fx.page->document().canUndo());
    EXPECT_FALSE(fx.page->document().canRedo());
    EXPECT_FALSE(bus.dirty());
    EXPECT_FALSE(fx.buses.undoRedo.canUndo());
    EXPECT_FALSE(fx.buses.undoRedo.canRedo());
}

TEST(PageSheetState, AnswersTheCopyQuestionAtOnceWithTheCurrentSong) {
    PageFixture fx;
    const SongPtr song = songWithBars(8);
    fx.page->setSong(song);
    // No frame runs before the check. Copying needs no question and no visible tab, so the result
    // is complete on return and holds the page's own song.
    const AsyncResult<SongPtr> copy = fx.buses.tabAktion.kopieAnfragen();
    ASSERT_TRUE(copy.isComplete());
    EXPECT_EQ(*copy.value(), song);
    EXPECT_EQ(fx.broughtToFront, 0);
}

TEST(PageSheetState, ClosingACleanTabAsksNothing) {
    PageFixture fx;
    ScriptedFileSide side{fx};
    side.install();
    // No callback may be reached here: a clean tab agrees without the question and without coming
    // to the front.
    EXPECT_EQ(askClose(fx, false), true);
    EXPECT_TRUE(side.askedForTab.isEmpty());
    EXPECT_EQ(fx.broughtToFront, 0);
}

TEST(PageSheetState, ClosingADirtyTabBringsItToTheFrontAndAsksWithTheRightWording) {
    // The scripted choice and whether saving works, then what must follow: the answer to the
    // request, the page's lasting agreement, and how often it saved and deleted the backup.
    struct Case {
        const char* name;
        CloseChoice choice;
        bool quitting;
        bool saveSucceeds;
        bool answer;
        bool agreed;
        int saves;
        int backupDeletes;
    };
    const QList<Case> cases = {
        {"cancel keeps the tab", CloseChoice::cancel, false, true, false, false, 0, 0},
        {"discard agrees and deletes the backup", CloseChoice::discard, false, true, true, true, 0, 1},
        // A tab turned clean loses its backup too.
        {"saving agrees when the tab became clean", CloseChoice::save, true, true, true, true, 1, 1},
        {"a failed save keeps the tab", CloseChoice::save, false, false, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture fx;
        ScriptedFileSide side{fx, c.choice, c.saveSucceeds};
        side.install();
        // Set on the bus directly; the page goes by this flag, so no edit is needed to make the
        // tab count as dirty.
        fx.buses.songInfo.setDirty(true);
        EXPECT_EQ(askClose(fx, c.quitting), c.answer);
        EXPECT_EQ(fx.broughtToFront, 1);
        // Quitting and closing a tab are worded differently, so the flag passed on is the opposite
        // of quitting.
        EXPECT_EQ(side.askedForTab, QList<bool>{!c.quitting});
        EXPECT_EQ(fx.page->closeAgreed(), c.agreed);
        EXPECT_EQ(side.saves, c.saves);
        EXPECT_EQ(side.backupDeletes, c.backupDeletes);

        // A second request: agreed at once after an agreement, asked again after a refusal.
        fx.buses.songInfo.setDirty(true);
        EXPECT_EQ(askClose(fx, false), c.agreed ? true : c.answer);
        EXPECT_EQ(side.askedForTab.size(), c.agreed ? 1 : 2);
    }
}

TEST(PageSheetState, WithoutACloseQuestionADirtyTabStaysOpen) {
    // No file side is installed, so nobody can be asked. Refusing keeps the unsaved changes.
    PageFixture fx;
    fx.buses.songInfo.setDirty(true);
    EXPECT_EQ(askClose(fx, true), false);
}

TEST(PageSheetState, APageGoneWhileItsTabComesToTheFrontAgreesToClose) {
    PageFixture fx;
    ScriptedFileSide side{fx, CloseChoice::cancel};
    side.install();
    fx.buses.songInfo.setDirty(true);
    std::optional<bool> answer;
    // No frame runs between the request and the page's end, so the page goes while the request is
    // still waiting for the tab to come to the front. The caller must still get an answer, or
    // quitting would hang on a tab that no longer exists.
    fx.buses.tabAktion.schliessenAnfragen(false).then([&](const bool& v) { answer = v; });
    fx.page.reset();
    fx.frame(2);
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(side.askedForTab.isEmpty());
}

TEST(PageSheetState, LineCountWaitsForTheEndOfABuildAndNotifiesOnlyOnChange) {
    PageFixture fx;
    fx.frame(2);
    QSignalSpy spy(&fx.lineCount, &RequestBus::changed);

    // 12 bars in lines of 4 make 3 lines. 10 bars fill two and a half, which also counts as 3, so
    // the second song causes no signal.
    fx.page->setSong(songWithBars(12)); // 3 lines, outside a build: at once
    EXPECT_EQ(fx.lineCount.value(), 3);
    fx.page->setSong(songWithBars(10)); // still 3 lines
    EXPECT_EQ(spy.count(), 1);

    // A song set while the page builds is published when that frame ends.
    QObject::connect(
        fx.page.get(), &PageParts::built, fx.page.get(), [&] { fx.page->setSong(songWithBars(4)); },
        Qt::SingleShotConnection);
    // Building by hand emits built, and the listener swaps the song in the middle of it. The song
    // changes at once, but the line count stays at 3 until the frame ends and only then drops to
    // 1. The connection is single-shot, so later builds don't swap the song again.
    fx.page->build();
    EXPECT_EQ(fx.page->song()->bars.size(), 4);
    EXPECT_EQ(fx.lineCount.value(), 3);
    fx.frame();
    EXPECT_EQ(fx.lineCount.value(), 1);
    EXPECT_EQ(spy.count(), 2);
}

TEST(PageSheetState, VoicingsAreComputedAgainOnlyWhenChordsOrTheStyleChange) {
    PageFixture fx;
    const auto withChord = [](const BarPtr& bar, const QString& chord) {
        Bar::Changes c;
        c.chordBars = QList<ChordBar>{ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = chord}};
        return bar->copyWith(c);
    };
    QList<BarPtr> bars = fx.page->song()->bars;
    bars[0] = withChord(bars[0], QStringLiteral("C"));
    bars[1] = withChord(bars[1], QStringLiteral("Am7"));
    Song::Changes sc;
    sc.bars = bars;
    fx.page->setSong(fx.page->song()->copyWith(sc));
    const ChordVoicingCache& cache = fx.page->voicingCache();

    // The cache is filled on demand: the first request computes, and the count below is the
    // baseline for the edits that follow.
    const SongVoicings first = fx.page->chordVoicingsCached(ChordVoicingStyle::smooth);
    ASSERT_EQ(first.size(), PageParts::kStartBars);
    EXPECT_TRUE(first[0][0].has_value());
    EXPECT_EQ(cache.computeCount(), 1);

    // Replaces one bar by a changed copy and leaves the other bars as the same objects, as an
    // ordinary edit does.
    const auto edit = [&](int bar, const Bar::Changes& c) {
        QList<BarPtr> b = fx.page->song()->bars;
        b[bar] = b[bar]->copyWith(c);
        Song::Changes s;
        s.bars = b;
        fx.page->setSong(fx.page->song()->copyWith(s));
    };
    Bar::Changes lyrics;
    // Lyrics and notes have no part in the voicings, so these two edits must leave the count at 1
    // even though the song and two of its bars are new.
    lyrics.lyrics = QStringLiteral("so what");
    edit(1, lyrics);
    Bar::Changes notes;
    notes.notes = QList<Note>{Note{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 64}};
    edit(2, notes);
    fx.page->chordVoicingsCached(ChordVoicingStyle::smooth);
    EXPECT_EQ(cache.computeCount(), 1);

    Bar::Changes chord;
    chord.chordBars =
        QList<ChordBar>{ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("Dm7")}};
    edit(1, chord);
    const SongVoicings second = fx.page->chordVoicingsCached(ChordVoicingStyle::smooth);
    EXPECT_EQ(cache.computeCount(), 2);
    EXPECT_NE(second[1], first[1]);

    // The same chords in another style are a different result, so the style belongs to what the
    // cache compares.
    fx.page->chordVoicingsCached(ChordVoicingStyle::rich);
    EXPECT_EQ(cache.computeCount(), 3);
    // An equal chord list built anew counts as changed.
    edit(0, chord);
    // Neither edit computes anything by itself. The first request after both does it once, the
    // second is served from the cache, and the count goes from 3 to 4.
    edit(0, chord);
    fx.page->chordVoicingsCached(ChordVoicingStyle::rich);
    fx.page->chordVoicingsCached(ChordVoicingStyle::rich);
    EXPECT_EQ(cache.computeCount(), 4);
}

// The page voices a song's chords only when a bar may draw triads from them: the song's, a line's or a
// bar's own chord-notes mode is triad.
TEST(PageSheetState, ASongIsVoicedForItsPageOnlyWhenABarMayDrawTriads) {
    struct Case {
        const char* name;
        // Changes only the chord-notes modes. Each case starts from the same bars, so a difference
        // in the count can come only from the mode.
        std::function<SongFields(SongFields)> modes;
        int computed;
    };
    const QList<Case> cases{
        {"no chord notes", [](SongFields f) { return f; }, 0},
        {"roots everywhere",
         [](SongFields f) {
             f.autoChordNotesMode = AutoChordNotesMode::root;
             return f;
         },
         0},
        {"triads for the song",
         [](SongFields f) {
             f.autoChordNotesMode = AutoChordNotesMode::triad;
             return f;
         },
         1},
        {"triads for a line",
         [](SongFields f) {
             f.lineAutoChordNotes.insert(1, AutoChordNotesMode::triad);
             return f;
         },
         1},
        {"triads for a bar",
         [](SongFields f) {
             f.bars[5] = f.bars[5]->copyWith({.autoChordNotesMode = AutoChordNotesMode::triad});
             return f;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture fx;
        SongFields f = fx.page->song()->fields();
        // Every bar gets a chord that can be voiced, so a count of 0 means that the page didn't
        // ask and not that there was nothing to compute.
        for (BarPtr& bar : f.bars)
            bar = bar->copyWith(
                {.chordBars = QList<ChordBar>{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("Dm7")}}});
        fx.page->setSong(Song::make(c.modes(f)));
        // Nothing here asks for voicings by hand; only the page's own build can raise the count.
        fx.frame(3);
        EXPECT_EQ(fx.page->voicingCache().computeCount(), c.computed);
    }
}

TEST(PageSheetState, ANewerBarRegistrationSurvivesTheOlderOnesUnregistering) {
    PageFixture fx;
    QObject older, newer;
    fx.page->registerBar(3, &older);
    fx.page->registerBar(3, &newer);
    // A bar that is replaced may unregister after its successor has registered under the same
    // index. Removal therefore has to compare the object as well, or the late call would take the
    // new bar out.
    fx.page->unregisterBar(3, &older);
    EXPECT_EQ(fx.page->barView(3), &newer);
    fx.page->unregisterBar(3, &newer);
    EXPECT_EQ(fx.page->barView(3), nullptr);
}

TEST(PageSheetState, EditsThroughTheBarMutationBusCommitAndUndoRestoresTheSameSong) {
    PageFixture fx;
    fx.frame(2);
    const SongPtr start = fx.page->song();
    // The new line adds 4 bars, so the count goes from 4 lines to 5. Both change before a frame
    // runs; the dirty flag waits for the build.
    fx.buses.barMutation.request(BarMutationIntent::insertLineAtEnd);
    EXPECT_EQ(fx.page->song()->bars.size(), PageParts::kStartBars + 4);
    EXPECT_EQ(fx.lineCount.value(), 5);
    fx.frame(2);
    EXPECT_TRUE(fx.buses.songInfo.dirty());

    // A refused edit shows its notice and changes nothing.
    QSignalSpy notices(fx.page.get(), &PageParts::noticeRequested);
    const SongPtr longer = fx.page->song();
    // No bar is selected, so the edit is refused. The comparison is by pointer: a refusal must
    // keep the same song object, not install an equal copy.
    fx.buses.barMutation.request(BarMutationIntent::deleteSelectedBars);
    EXPECT_EQ(fx.page->song(), longer);
    EXPECT_EQ(notices.count(), 1);

    fx.buses.undoRedo.requestUndo();
    EXPECT_EQ(fx.page->song(), start);
    EXPECT_EQ(fx.lineCount.value(), 4);
    // Redo also gives back the same object and not a song rebuilt from the edit.
    fx.buses.undoRedo.requestRedo();
    EXPECT_EQ(fx.page->song(), longer);
}

TEST(PageSheetState, ListenersMoveWhenTheWorkspaceHandsOverAnotherBus) {
    PageFixture fx;
    fx.frame(2);
    SongInfoBus other;
    // Everything but the header bus stays the same, so only that listener has to move.
    PageSheetInputs next = fx.inputs();
    next.songInfoBus = &other;
    fx.page->updateInputs(next);

    // The old bus accepts the request but the page no longer hears it: the tempo stays at 120 and
    // the request stays pending.
    fx.buses.songInfo.requestTempoUpdate(90);
    EXPECT_EQ(fx.page->song()->tempoBpm, 120);
    EXPECT_EQ(fx.buses.songInfo.pendingTempo(), 90); // left for whoever listens there
    other.requestTempoUpdate(90);
    EXPECT_EQ(fx.page->song()->tempoBpm, 90);
    // The new bus served the request at once, but it shows the tempo and the dirty flag only after
    // a build has mirrored them.
    fx.frame(2);
    EXPECT_EQ(other.tempoBpm(), 90);
    EXPECT_TRUE(other.dirty());
}

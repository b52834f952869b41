// The page while its song plays through the real engine (FluidSynth rendering into devices that
// record, on a clock the test sets): the cursor at the playing beat, never back by less than half a
// beat, back to the start of a repeat, nothing during the count-in, the fed output's lead taken
// off, the follow scrolling the view, the start triangle on the right bar while stopped, and a
// position tick that repaints only the cursor.

#include "page/page_playback.h"

#include "page/page_fixture.h"
#include "page/page_songs.h"
#include "page/view_test_support.h"

#include "audio/audio_engine_fakes.h"
#include "model/song_geometry.h"
#include "page/bar_view.h"
#include "page/page_cursor_geometry.h"
#include "sheet/edit/edit_outcome.h"
#include "theme/cv_colors.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// `bars` bars of one chord each at 120 bpm (half a second a beat).
SongPtr chordChart(int bars, QList<BarPtr> list = {}) {
    const QStringList names{"C", "F", "G7", "Am"};
    for (int i = int(list.size()); i < bars; ++i)
        list << Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = names[i % 4]}}});
    return Song::make({.tempoBpm = 120, .bars = list});
}

class PagePlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override { registerTestFonts(); }

    // The page with the rig's engine as the active tab's.
    void attach(bool streamingWorks = true) {
        rig = std::make_unique<EngineRig>(streamingWorks);
        PageSheetInputs in = fx.inputs();
        in.audioEngine = rig->engine.get();
        fx.page->updateInputs(in);
        settle();
    }
    void show(SongPtr song) {
        fx.page->setSong(std::move(song));
        settle();
    }
    void settle() { fx.frame(10); }
    AudioEngine& engine() { return *rig->engine; }
    PagePlayback& playback() { return fx.page->playback(); }
    // The streamed output has played `seconds`; the engine publishes the position.
    void playedFor(double seconds) {
        rig->streaming->current().consumed = seconds;
        engine().positionTick();
    }
    const BarView* barItem(int bar) { return qobject_cast<const BarView*>(fx.page->barView(bar)); }
    QRectF barBox(int bar) {
        const BarView* view = barItem(bar);
        return view ? QRectF(view->scenePos(), view->size()) : QRectF();
    }
    // The bar whose item holds the cursor's x on the cursor's line.
    std::optional<int> barUnderCursor() {
        const AudioCursorItem* c = playback().cursorItem();
        for (int bar = 0; bar < int(fx.page->song()->bars.size()); ++bar) {
            const QRectF box = barBox(bar);
            if (box.left() <= c->x0() && c->x0() < box.right() && std::abs(box.top() - c->top()) < 40)
                return bar;
        }
        return std::nullopt;
    }

    PageFixture fx{AppSettings{.language = AppLanguage::en}};
    std::unique_ptr<EngineRig> rig;
};

} // namespace

TEST_F(PagePlaybackTest, TheCursorWalksThroughTheBarsAndHoldsAgainstSmallStepsBack) {
    attach();
    show(chordChart(8));
    EXPECT_FALSE(playback().cursorItem()->isVisible());
    engine().play(false, 0);
    ASSERT_TRUE(engine().isPlaying());
    ASSERT_TRUE(engine().streaming());

    double lastX = -1;
    for (const double seconds : {0.25, 0.75, 1.25, 1.75}) { // beats 0.5 .. 3.5 of bar 0
        playedFor(seconds);
        ASSERT_TRUE(playback().cursorItem()->isVisible()) << seconds;
        EXPECT_EQ(barUnderCursor(), 0);
        EXPECT_GT(playback().cursorItem()->x0(), lastX);
        lastX = playback().cursorItem()->x0();
    }
    playedFor(2.5); // beat 5: bar 1
    EXPECT_EQ(barUnderCursor(), 1);
    const double x5 = playback().cursorItem()->x0();
    EXPECT_DOUBLE_EQ(fx.page->playback().state().audioCursorBeat, 5.0);
    // Jitter back by 0.3 beat keeps the cursor; 0.6 beat moves it.
    playedFor(2.35);
    EXPECT_DOUBLE_EQ(playback().cursorItem()->x0(), x5);
    EXPECT_DOUBLE_EQ(fx.page->playback().state().audioCursorBeat, 5.0);
    playedFor(2.2);
    EXPECT_LT(playback().cursorItem()->x0(), x5);
    EXPECT_DOUBLE_EQ(fx.page->playback().state().audioCursorBeat, 4.4);
    // The cursor spans the bar row of the line.
    const AudioCursorItem& c = *playback().cursorItem();
    EXPECT_DOUBLE_EQ(c.top(), fx.page->geometry().lineBarRowTop(0));
    EXPECT_DOUBLE_EQ(c.lineHeight(), fx.page->geometry().barHeight());

    engine().stop();
    EXPECT_FALSE(playback().cursorItem()->isVisible());
    EXPECT_DOUBLE_EQ(fx.page->playback().state().audioCursorBeat, -1.0);
}

TEST_F(PagePlaybackTest, NothingIsShownOrFollowedDuringTheCountIn) {
    attach();
    show(chordChart(8));
    engine().play(false, 1); // one bar of count-in: four beats
    playedFor(1.0);          // beat -2
    EXPECT_LT(engine().position(), 0);
    EXPECT_FALSE(playback().cursorItem()->isVisible());
    EXPECT_EQ(fx.page->playback().state().follow.bar, -1);
    playedFor(2.5); // beat 1 of the song
    EXPECT_TRUE(playback().cursorItem()->isVisible());
    EXPECT_EQ(fx.page->playback().state().follow.bar, 0);
    EXPECT_EQ(fx.page->playback().state().follow.line, 0);
}

TEST_F(PagePlaybackTest, ARepeatJumpsTheCursorBackToItsStartBar) {
    attach();
    // |: 0 1 2 3 :| 4 5 6 7
    QList<BarPtr> bars{Bar::make(
        {.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = "C"}}, .leadingRepeat = true})};
    for (int i = 1; i < 4; ++i)
        bars << Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = "F"}},
                           .endBarline = i == 3 ? Barline::repeatEnd : Barline::normal});
    show(chordChart(8, bars));
    engine().setRepeatPlayback(true);
    engine().play(false, 0);
    ASSERT_EQ(engine().playbackOrder(), (QList<int>{0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7}));
    playedFor(7.5); // beat 15: bar 3
    EXPECT_EQ(barUnderCursor(), 3);
    playedFor(8.25); // beat 16.5: bar 0 again
    EXPECT_EQ(barUnderCursor(), 0);
    EXPECT_DOUBLE_EQ(fx.page->playback().state().audioCursorBeat, 0.5);
    playedFor(16.5); // beat 33: bar 4 (after both passes), the next line
    EXPECT_EQ(barUnderCursor(), 4);
    EXPECT_EQ(fx.page->playback().state().follow.line, 1);
}

// The fed output runs ahead of what is heard by its lead; the cursor shows what is heard.
TEST_F(PagePlaybackTest, TheFedOutputsLeadIsTakenOffTheCursor) {
    attach(/*streamingWorks=*/false);
    show(chordChart(8));
    engine().play(false, 0);
    ASSERT_FALSE(engine().streaming());
    for (int i = 0; i < 40; ++i)
        rig->fed->callback();
    const double lead = engine().outputLeadBeats();
    ASSERT_GT(lead, 0.1);
    const double heard = engine().position() - lead;
    ASSERT_GT(heard, 0);
    EXPECT_NEAR(fx.page->playback().state().audioCursorBeat, heard, 1e-9);
    EXPECT_DOUBLE_EQ(playback().layoutBeat(), heard);
}

// At 60 ticks a second the page must not rebuild or repaint lines: only the cursor's own strip is
// marked for repainting.
TEST_F(PagePlaybackTest, APositionTickRepaintsOnlyTheCursor) {
    attach();
    show(chordChart(32));
    QGraphicsScene& scene = *fx.page->scene();
    QGraphicsView view(&scene);
    view.resize(800, 600);
    view.show();
    QList<QRectF> changed;
    QObject::connect(&scene, &QGraphicsScene::changed, [&](const QList<QRectF>& rects) { changed << rects; });
    engine().play(false, 0);
    playedFor(0.1);
    settle();
    // Listening to the scene's changes makes it report everything once more on the next round.
    playedFor(0.116);
    runPosted();
    changed.clear();
    const int builds = fx.page->buildCount();
    for (double seconds = 0.132; seconds < 3.0; seconds += 0.016) {
        playedFor(seconds);
        runPosted();
    }
    EXPECT_EQ(fx.page->buildCount(), builds);
    ASSERT_FALSE(changed.isEmpty());
    for (const QRectF& r : changed)
        EXPECT_LE(r.width(), 8.0) << "a repaint wider than the cursor: " << r.x() << "," << r.y() << " "
                                  << r.width() << "x" << r.height();
    EXPECT_TRUE(playback().cursorItem()->isVisible());
}

TEST_F(PagePlaybackTest, TheFollowScrollsTheViewToTheLinePlaying) {
    attach();
    show(chordChart(64));
    QGraphicsView view(fx.page->scene());
    view.resize(700, 300);
    view.show();
    runPosted();
    view.verticalScrollBar()->setValue(0);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    engine().play(false, 0);
    playedFor(0.1);
    settle();
    const int line8Bar = firstBarOfLine(*fx.page->song(), 8);
    playedFor(line8Bar * 2.0 + 0.1); // into the ninth line, far below the view
    settle();
    // Both scroll bars ease over 400 ms; the test takes them to their end instead of waiting.
    // An earlier follow still under way was stopped by this one.
    QList<QVariantAnimation*> scrolls;
    for (QVariantAnimation* a : playback().findChildren<QVariantAnimation*>())
        if (a->state() == QAbstractAnimation::Running) scrolls << a;
    ASSERT_EQ(scrolls.size(), 2);
    for (QVariantAnimation* a : scrolls) {
        EXPECT_EQ(a->duration(), PagePlayback::kFollowMs);
        EXPECT_EQ(a->easingCurve().type(), QEasingCurve::InOutCubic);
        a->setCurrentTime(a->duration());
    }
    const QRect box = view.mapFromScene(playback().followBox()).boundingRect();
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    // Forward: the box's end is just in view.
    EXPECT_LE(box.bottom(), view.viewport()->rect().bottom());
    EXPECT_GE(box.bottom(), view.viewport()->rect().bottom() - 2);
    // A new line: its start in view horizontally.
    EXPECT_GE(box.left(), 0);
    EXPECT_LE(box.left(), 2);
}

// A song so long that the page makes only the lines near the view: the follow finds the playing
// bar's place far below in the page's geometry, scrolls there, and the bar is built under the cursor.
TEST_F(PagePlaybackTest, TheFollowReachesALineThatHadNoItems) {
    attach();
    const int lines = PageParts::kLazyLines + 50;
    show(chordChart(4 * lines));
    QGraphicsView view(fx.page->scene());
    view.resize(700, 300);
    // The view tells the page what it shows, as the tab's workspace does.
    const auto shown = [&] {
        fx.page->setShownRect(view.mapToScene(view.viewport()->rect()).boundingRect());
    };
    QObject::connect(view.verticalScrollBar(), &QScrollBar::valueChanged, fx.page.get(), shown);
    view.show();
    runPosted();
    view.verticalScrollBar()->setValue(0);
    shown();
    settle();
    const int bar = firstBarOfLine(*fx.page->song(), lines - 20) + 1;
    ASSERT_EQ(fx.page->barView(bar), nullptr);
    engine().play(false, 0);
    playedFor(0.1);
    settle();
    playedFor(bar * 2.0 + 0.5);
    settle();
    for (QVariantAnimation* a : playback().findChildren<QVariantAnimation*>())
        if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
    settle();
    ASSERT_NE(fx.page->barView(bar), nullptr) << "the line under the cursor was made";
    const QRect box = view.mapFromScene(playback().followBox()).boundingRect();
    EXPECT_LE(box.bottom(), view.viewport()->rect().bottom());
    EXPECT_GE(box.top(), view.viewport()->rect().top());
    EXPECT_EQ(barUnderCursor(), bar);
}

TEST_F(PagePlaybackTest, TheStartTriangleMarksTheStartBarWhileStopped) {
    attach();
    QList<BarPtr> bars;
    for (int i = 0; i < 8; ++i)
        bars << Bar::make({.hidden = i == 5});
    show(Song::make({.tempoBpm = 120, .bars = bars}));
    const auto tipAt = [&](int bar) {
        const QRectF box = barBox(bar);
        return QPointF(box.left(),
                       fx.page->playback().layoutSnapshot().lineTops.value(lineOfBar(*fx.page->song(), bar)));
    };
    const StartTriangleItem& triangle = *playback().triangleItem();
    ASSERT_TRUE(fx.page->playback().state().startTriangle);
    EXPECT_EQ(*fx.page->playback().state().startTriangle, tipAt(0));
    EXPECT_TRUE(triangle.isVisible());
    EXPECT_EQ(triangle.pos(), tipAt(0));
    EXPECT_DOUBLE_EQ(tipAt(0).y(), fx.page->geometry().lineBarRowTop(0));

    // The current bar.
    fx.page->document().setCurrentBar(6);
    emit fx.page->document().selectionChanged();
    settle();
    EXPECT_EQ(*fx.page->playback().state().startTriangle, tipAt(6));
    // A hidden current bar: the first visible one.
    fx.page->document().setCurrentBar(5);
    emit fx.page->document().selectionChanged();
    settle();
    EXPECT_EQ(*fx.page->playback().state().startTriangle, tipAt(0));
    // Looping selected bars: the lowest of them.
    fx.page->document().selection().bars = {7, 3, 4};
    engine().setLoopEnabled(true);
    settle();
    EXPECT_EQ(*fx.page->playback().state().startTriangle, tipAt(3));

    // Gone while playing, back when stopped.
    engine().setLoopEnabled(false);
    fx.page->document().selection().bars.clear();
    fx.page->document().setCurrentBar(2);
    emit fx.page->document().selectionChanged();
    settle();
    engine().play(false, 0);
    ASSERT_TRUE(engine().isPlaying());
    EXPECT_FALSE(triangle.isVisible());
    engine().stop();
    EXPECT_TRUE(triangle.isVisible());
    EXPECT_EQ(triangle.pos(), tipAt(2));

    // The start beat the engine is handed is the current bar's.
    engine().play(false, 0);
    EXPECT_DOUBLE_EQ(engine().position(), barStartBeat(*fx.page->song(), 2));
    engine().stop();

    // Not in print preview.
    fx.buses.printMode.setVariant(PrintModeVariant::formal);
    settle();
    EXPECT_FALSE(triangle.isVisible());
}

// A tab switch hands the page the engine and takes it away again: the scene shows neither, so the
// page is not built for it, yet the engine plays this page's song from its current bar. Whatever
// the scene does show still builds the page.
TEST_F(PagePlaybackTest, TheEngineComesAndGoesWithoutABuildAndOtherInputsStillBuild) {
    show(chordChart(8));
    fx.page->document().setCurrentBar(6);
    emit fx.page->document().selectionChanged();
    settle();
    rig = std::make_unique<EngineRig>();
    const int builds = fx.page->buildCount();

    PageSheetInputs with = fx.inputs();
    with.audioEngine = rig->engine.get();
    fx.page->updateInputs(with);
    settle();
    EXPECT_EQ(fx.page->buildCount(), builds);
    EXPECT_EQ(engine().song, fx.page->song());
    EXPECT_DOUBLE_EQ(engine().startBeat(), barStartBeat(*fx.page->song(), 6));
    EXPECT_TRUE(playback().triangleItem()->isVisible());
    engine().play(false, 0);
    ASSERT_TRUE(engine().isPlaying());
    EXPECT_FALSE(playback().triangleItem()->isVisible());
    engine().stop();

    fx.page->updateInputs(with); // nothing changed
    settle();
    fx.page->updateInputs(fx.inputs()); // the engine goes to another tab
    settle();
    EXPECT_EQ(fx.page->buildCount(), builds);

    NoteEditModeController otherNoteEdit;
    NotenAblage otherClipboard;
    struct Case {
        const char* what;
        std::function<void(PageSheetInputs&)> change;
    };
    const std::vector<Case> cases{
        {"page width", [](PageSheetInputs& in) { in.pageWidth = 1200; }},
        {"note-edit controller", [&](PageSheetInputs& in) { in.noteEditMode = &otherNoteEdit; }},
        {"clipboard", [&](PageSheetInputs& in) { in.clipboard = &otherClipboard; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageSheetInputs next = fx.inputs();
        c.change(next);
        const int before = fx.page->buildCount();
        fx.page->updateInputs(next);
        settle();
        EXPECT_GT(fx.page->buildCount(), before);
        fx.page->updateInputs(fx.inputs());
        settle();
    }
}

// After an edit the snapshot takes again only the lines it changed, and the lines below them when
// a changed line grew or shrank: every line's top and widths are what a snapshot taken from nothing
// finds.
TEST_F(PagePlaybackTest, TheLayoutSnapshotFollowsAnEditThatMovesTheLinesBelowIt) {
    struct Case {
        const char* name;
        int bar;
        Bar::Changes change;
        bool movesLinesBelow;
    };
    const QList<Case> cases = {
        {"lyrics in a line that has lyrics", 21, {.lyrics = QStringLiteral("lo")}, false},
        {"a section label makes line 5 taller", 21, {.sectionLabel = QStringLiteral("B")}, true},
        {"lyrics in a line that had none", 26, {.lyrics = QStringLiteral("la")}, true},
        {"the second mode in the first bar of line 3", 12, {.modus = BarModus::modeB}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<BarPtr> bars;
        for (int i = 0; i < 48; ++i)
            bars << Bar::make({.lyrics = i / 4 == 5 ? QStringLiteral("la") : QString()});
        show(chordChart(48, bars));
        const CursorLayoutSnapshot before = playback().layoutSnapshot();
        ASSERT_EQ(before.lineTops.size(), 12);

        QList<BarPtr> edited = fx.page->song()->bars;
        edited[c.bar] = edited[c.bar]->copyWith(c.change);
        fx.page->applyOutcome(EditOutcome{.song = fx.page->song()->copyWith({.bars = edited})});
        settle();
        CursorLayoutSnapshot fresh;
        refreshCursorLayoutSnapshot(fresh, *fx.page);
        const CursorLayoutSnapshot& after = playback().layoutSnapshot();
        EXPECT_EQ(after.lineTops, fresh.lineTops);
        EXPECT_EQ(after.barWidths, fresh.barWidths);
        EXPECT_EQ(after.headerWidths, fresh.headerWidths);
        EXPECT_EQ(after.lineTops.last() != before.lineTops.last(), c.movesLinesBelow);
    }
}

TEST_F(PagePlaybackTest, TheTriangleStandsAlsoWithoutAnEngine) {
    show(chordChart(8));
    ASSERT_TRUE(fx.page->playback().state().startTriangle);
    EXPECT_TRUE(playback().triangleItem()->isVisible());
    EXPECT_FALSE(playback().cursorItem()->isVisible());
    show(Song::make({}));
    EXPECT_FALSE(fx.page->playback().state().startTriangle);
    EXPECT_FALSE(playback().triangleItem()->isVisible());
}

// The engine on SDL's dummy driver, a device that takes the sound at a sound card's pace: streamed
// and fed, the cursor shows the beat being played while the real audio threads run.
TEST_F(PagePlaybackTest, OnRealSdlDevicesTheCursorFollowsWhatIsPlayed) {
    const QByteArray savedDriver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "dummy");
    for (const bool streamingWorks : {true, false}) {
        SCOPED_TRACE(streamingWorks ? "streamed" : "fed");
        AudioEngineParts parts{.clock = std::make_unique<FakeClock>(),
                               .soundFont = SoundFontSource::fromFile(kTimGm)};
        if (!streamingWorks) {
            auto failing = std::make_unique<FakeStreaming>();
            failing->failInit = true;
            parts.streaming = std::move(failing);
        }
        AudioEngine engine(std::move(parts));
        PageSheetInputs in = fx.inputs();
        in.audioEngine = &engine;
        fx.page->updateInputs(in);
        show(chordChart(16));
        engine.play(false, 0);
        ASSERT_TRUE(engine.isPlaying());
        ASSERT_EQ(engine.streaming(), streamingWorks);
        const int builds = fx.page->buildCount();
        QElapsedTimer played;
        played.start();
        while (played.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // 120 bpm: about three beats in 1.5 s, less what the devices still hold.
        const double beat = fx.page->playback().state().audioCursorBeat;
        EXPECT_GT(beat, 0.5);
        EXPECT_LT(beat, 3.5);
        EXPECT_NEAR(beat, playback().layoutBeat(), 0.5);
        EXPECT_TRUE(playback().cursorItem()->isVisible());
        EXPECT_EQ(barUnderCursor(), int(beat) / 4);
        EXPECT_EQ(fx.page->buildCount(), builds);
        EXPECT_FALSE(playback().triangleItem()->isVisible());
        engine.stop();
        EXPECT_FALSE(playback().cursorItem()->isVisible());
        EXPECT_TRUE(playback().triangleItem()->isVisible());
        fx.page->updateInputs(fx.inputs());
    }
    qputenv("SDL_AUDIODRIVER", savedDriver);
}

// What the two painters put on the paper: the triangle filled with the paper colour and outlined in
// the accent colour, tip down on the bar's corner; the cursor a line of the accent colour down the
// bar row.
TEST_F(PagePlaybackTest, TheTriangleAndTheCursorAreDrawnInTheAccentColour) {
    attach();
    show(chordChart(8));
    QGraphicsScene& scene = *fx.page->scene();
    const auto render = [&scene](QRectF area) {
        QImage image(area.size().toSize() * 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        scene.render(&p, QRectF(QPointF(), QSizeF(image.size())), area);
        return image;
    };
    const auto count = [](const QImage& image, QColor colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == colour) ++n;
        return n;
    };
    const QColor accent = CvColors::accent().toRgb();
    const QPointF tip = playback().triangleItem()->pos();
    const QImage triangle = render(QRectF(tip.x() - 8, tip.y() - 10, 16, 12));
    EXPECT_GT(count(triangle, accent), 20);
    // Inside, a little above the tip: the paper colour.
    EXPECT_EQ(QColor(triangle.pixel(8 * 4, 5 * 4)), CvColors::sheet().toRgb());

    engine().play(false, 0);
    playedFor(1.0);
    const AudioCursorItem& cursor = *playback().cursorItem();
    ASSERT_TRUE(cursor.isVisible());
    const QImage line = render(QRectF(cursor.x0() - 3, cursor.top(), 6, cursor.lineHeight()));
    // Two pixels wide at four times the size, the whole height of the bar row.
    for (const int y : {2, line.height() / 2, line.height() - 3}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(QColor(line.pixel(line.width() / 2, y)), accent);
    }
    int wide = 0;
    for (int x = 0; x < line.width(); ++x)
        if (QColor(line.pixel(x, line.height() / 2)) == accent) ++wide;
    EXPECT_GE(wide, 6);
    EXPECT_LE(wide, 9);
}

#include "page/bar_view.h"
#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/page_line_cache.h"

#include "audio/playback/chord_voicing.h"
#include "model/song_geometry.h"

#include <QGraphicsScene>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace cv;
using namespace cv::test;

namespace {

SongPtr threeLines(const QString& title = {}) {
    SongFields f;
    f.title = title;
    for (int i = 0; i < 12; ++i)
        f.bars.append(Bar::make());
    return Song::make(std::move(f));
}

QImage renderScene(QGraphicsScene& scene, const QRectF& page) {
    QImage image(page.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    scene.render(&p, QRectF(), page);
    return image;
}

} // namespace

TEST(PageBuild, OnScreenThePaperShowsAtLeastThirteenLinesInPrintExactlyTheSongs) {
    PageFixture fx;
    fx.page->setSong(threeLines());
    fx.frame(2);
    ASSERT_EQ(lineCount(*fx.page->song()), 3);
    const PageGeometry screen = fx.page->geometry();
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), screen.lineTopY(13) + 48);
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), 32 + 13 * 136.0 + 48); // a plain line is 136 on screen
    EXPECT_EQ(fx.page->pageRect(), QRectF(0, 0, 1300, fx.page->heightPx()));
    EXPECT_TRUE(fx.page->scene()->sceneRect().contains(fx.page->pageRect()));

    fx.buses.printMode.setVariant(PrintModeVariant::formal);
    fx.frame(2);
    EXPECT_TRUE(fx.page->isPrint());
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), fx.page->geometry().lineTopY(3) + 48);
    // The print paper is white to its edge.
    const QImage image = renderScene(*fx.page->scene(), fx.page->pageRect());
    EXPECT_EQ(image.pixelColor(650, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, int(fx.page->heightPx()) / 2), QColor(Qt::white));
}

TEST(PageBuild, TheTitleBlockTakesItsRoomOnlyWhileTheSongHasAHeader) {
    PageFixture fx;
    fx.page->setSong(threeLines());
    fx.frame(2);
    const double plain = fx.page->heightPx();
    EXPECT_TRUE(!fx.page->items().titleBlock || !fx.page->items().titleBlock->isVisible());

    fx.page->setSong(threeLines(QStringLiteral("Autumn Song")));
    fx.frame(2);
    ASSERT_NE(fx.page->items().titleBlock, nullptr);
    EXPECT_TRUE(fx.page->items().titleBlock->isVisible());
    EXPECT_EQ(fx.page->items().titleBlock->pos(), QPointF(88, 32));
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), plain + 64);
}

TEST(PageBuild, TheScopesFollowTheSongsKeyAndTheSelection) {
    PageFixture fx;
    Song::Changes c;
    c.clef = Clef::bass;
    c.keySigFlats = 3;
    fx.page->setSong(fx.page->song()->copyWith(c));
    fx.page->document().selection().bars = {2, 3};
    emit fx.page->document().selectionChanged();
    fx.frame(2);
    const StaffKeySig key =
        KeySigScope::of(&const_cast<KeySigScope&>(fx.page->items().keySigScope), nullptr, [] {});
    EXPECT_EQ(key, (StaffKeySig{12, 3, 0}));
    EXPECT_EQ(fx.page->items().selection.state().bars, (QList<int>{2, 3}));
}

TEST(PageBuild, ALineReportChangesTheLayoutOnlyWhenItMoved) {
    PageFixture fx;
    fx.frame(6); // the lines report their layouts and the page settles
    const int builds = fx.page->buildCount();
    const LineLayout settled = fx.page->lineLayouts().value(0);
    ASSERT_EQ(settled.barLefts.size(), 5);

    LineLayout nudged = settled;
    nudged.barLefts[1] += 0.005;
    fx.page->reportLineLayout(0, nudged);
    fx.frame(2);
    EXPECT_EQ(fx.page->buildCount(), builds);
    EXPECT_EQ(fx.page->lineLayouts().value(0).barLefts, settled.barLefts);

    LineLayout moved = settled;
    moved.barLefts[1] += 0.02;
    fx.page->reportLineLayout(0, moved);
    EXPECT_EQ(fx.page->lineLayouts().value(0).barLefts, moved.barLefts);
    fx.frame(4); // the line reports its own layout again and the page settles back
    EXPECT_EQ(fx.page->lineLayouts().value(0).barLefts, settled.barLefts);
}

TEST(PageBuild, IsBuiltAgainForTheSettingsItShowsAndForNoOthers) {
    PageFixture fx;
    fx.page->setSong(threeLines());
    fx.frame(2);
    struct Case {
        const char* what;
        std::function<void(AppSettingsController&)> change;
        bool builds;
    };
    const std::vector<Case> cases{
        {"lyrics font", [](auto& c) { c.setLyricsFont(LyricsFont::handwritten); }, true},
        {"lyrics size", [](auto& c) { c.setLyricsFontSize(20); }, true},
        {"repeated headers", [](auto& c) { c.setShowRepeatedHeaders(true); }, true},
        {"zoom", [](auto& c) { c.setZoomState(false, 0.8); }, false},
        {"reverb", [](auto& c) { c.setReverb({.on = true}); }, false},
        {"keyboard layout", [](auto& c) { c.setKeyboardLayout(KeyboardLayout::us); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = fx.page->buildCount();
        c.change(fx.settings);
        fx.frame(2);
        EXPECT_EQ(fx.page->buildCount() > before, c.builds);
    }
}

namespace {

// Four bars a line; the first bar of every line has no chord of its own.
SongPtr changesSong(int count) {
    const QStringList changes{QStringLiteral("Cmaj7"), QStringLiteral("Am7"), QStringLiteral("Dm7"),
                              QStringLiteral("G7")};
    SongFields f;
    for (int i = 0; i < count; ++i) {
        Bar bar{.lyrics = QStringLiteral("la")};
        if (i % 4 != 0) bar.chordBars = {ChordBar{.lengthBeats = 4, .chord = changes[i % 4]}};
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// Every bar item the page shows, with how often it was built.
QList<const BarView*> builtBars(const PageParts& page) {
    QList<const BarView*> bars;
    for (const PageItems::Line& line : page.items().lines)
        for (const QGraphicsItem* item : line.view->barItems())
            bars << static_cast<const BarView*>(item);
    return bars;
}

int buildsOf(const QList<const BarView*>& bars) {
    int sum = 0;
    for (const BarView* bar : bars)
        sum += bar->buildCount();
    return sum;
}

} // namespace

// The cost of opening and of an edit: each bar is built once at the first layout, and an edit builds
// the bars and lays out the lines it changes, however long the song is.
TEST(PageBuild, EachBarIsBuiltOnceAndAnEditLaysOutOnlyTheLinesItChanges) {
    for (const int n : {40, 400}) {
        SCOPED_TRACE(n);
        PageFixture fx;
        const SongPtr song = changesSong(n);
        fx.page->setSong(song);
        fx.frame(6);
        const QList<const BarView*> bars = builtBars(*fx.page);
        ASSERT_EQ(bars.size(), n);
        EXPECT_EQ(buildsOf(bars), n) << "every bar built once";
        EXPECT_EQ(fx.page->lineLayoutCount(), n / 4) << "every line laid out once";

        const int k = n / 8; // a line in the middle
        struct Case {
            const char* what;
            int bar;
            Bar::Changes change;
            int lines;     // laid out again
            int barBuilds; // bars built again
        };
        const std::vector<Case> cases{
            {"a lyric", 4 * k + 1, {.lyrics = QStringLiteral("lo")}, 1, 1},
            // The line before ends before the bar: it is laid out again, its bars stay.
            {"a lyric in a line's first bar", 4 * k + 4, {.lyrics = QStringLiteral("lu")}, 2, 1},
            // The next line's first bar shows the chord coming in: it is built again with its line.
            {"a chord sounding on into the next line",
             4 * k + 3,
             {.chordBars = QList<ChordBar>{ChordBar{.lengthBeats = 6, .chord = QStringLiteral("E7")}}},
             2,
             2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const int layouts = fx.page->lineLayoutCount();
            const int builds = buildsOf(builtBars(*fx.page));
            SongFields f = fx.page->song()->fields();
            f.bars[c.bar] = f.bars[c.bar]->copyWith(c.change);
            fx.page->setSong(Song::make(std::move(f)));
            fx.frame(6);
            EXPECT_EQ(fx.page->lineLayoutCount() - layouts, c.lines);
            EXPECT_EQ(buildsOf(builtBars(*fx.page)) - builds, c.barBuilds);
            const PageItems::Line& line = fx.page->items().lines[std::size_t(c.bar / 4)];
            EXPECT_EQ(line.view->inputs().data.bars[c.bar % 4], fx.page->song()->bars[c.bar]);
        }
        // The song's voltas are the page's: every line takes them, its bars unchanged.
        const int layouts = fx.page->lineLayoutCount();
        SongFields f = fx.page->song()->fields();
        f.voltaPairs = {VoltaPair::make(4 * k + 1, 4 * k + 1, 4 * k + 2, 4 * k + 2)};
        fx.page->setSong(Song::make(std::move(f)));
        fx.frame(6);
        EXPECT_EQ(fx.page->lineLayoutCount() - layouts, n / 4);
        for (const PageItems::Line& line : fx.page->items().lines)
            EXPECT_EQ(line.view->inputs().voltaStrip.voltas, fx.page->song()->voltaPairs);

        const auto* incoming =
            static_cast<const BarView*>(fx.page->items().lines[std::size_t(k + 1)].view->barItems().value(0));
        ASSERT_TRUE(incoming);
        ASSERT_TRUE(incoming->key().incomingContinuation);
        EXPECT_EQ(incoming->key().incomingContinuation->chord.chord, QStringLiteral("E7"));
    }
}

// A lyric in a bar whose chord sounds on through the lines after it: those lines take the chord
// from the edited bar, so they are laid out again with it; the line after the next chord is kept.
TEST(PageBuild, ALyricEditLaysOutTheLinesTheEditedBarsChordSoundsInto) {
    PageFixture fx;
    SongFields f;
    for (int i = 0; i < 16; ++i) {
        Bar bar{.lyrics = QStringLiteral("la")};
        if (i <= 2 || i == 10) bar.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("F")}};
        f.bars.append(Bar::make(std::move(bar)));
    }
    fx.page->setSong(Song::make(std::move(f)));
    fx.frame(6);
    const int layouts = fx.page->lineLayoutCount();
    SongFields edited = fx.page->song()->fields();
    edited.bars[2] = edited.bars[2]->copyWith({.lyrics = QStringLiteral("lo")});
    fx.page->setSong(Song::make(std::move(edited)));
    fx.frame(6);
    EXPECT_EQ(fx.page->lineLayoutCount() - layouts, 3) << "the bar's line and the two its chord sounds into";
    const BarPtr& source = fx.page->song()->bars[2];
    for (const int line : {1, 2}) {
        const std::optional<PageItems::LineStamp>& stamp = fx.page->items().lines[std::size_t(line)].stamp;
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->chordSourceBefore, source) << line;
    }
    EXPECT_EQ(fx.page->items().lines[3].stamp->chordSourceBefore, fx.page->song()->bars[10]);
}

// A renamed chord voices the chords after it anew (each leads smoothly from the one before). Only bars
// that draw triads from those voicings change; in the others the edit builds the renamed bar alone.
TEST(PageBuild, AChordEditRebuildsLaterBarsOnlyWhereTheyDrawTheNewVoicings) {
    for (const bool triads : {false, true}) {
        SCOPED_TRACE(triads ? "triads drawn" : "no chord notes drawn");
        PageFixture fx;
        SongFields f = changesSong(40)->fields();
        if (triads) {
            for (BarPtr& bar : f.bars)
                bar = bar->copyWith({.autoChordNotesMode = AutoChordNotesMode::triad});
        }
        const SongPtr before = Song::make(f);
        fx.page->setSong(before);
        fx.frame(6);
        const int renamed = 10;
        f.bars[renamed] = f.bars[renamed]->copyWith(
            {.chordBars = QList<ChordBar>{ChordBar{.lengthBeats = 4, .chord = QStringLiteral("Ebmaj7")}}});
        const SongPtr after = Song::make(std::move(f));
        const auto oldVoicings = songChordVoicings(*before, ChordVoicingStyle::smooth);
        const auto newVoicings = songChordVoicings(*after, ChordVoicingStyle::smooth);
        QList<int> revoiced;
        for (int b = renamed + 1; b < 40; ++b) {
            if (oldVoicings[b] != newVoicings[b]) revoiced << b;
        }
        ASSERT_FALSE(revoiced.isEmpty()) << "the case must re-voice later chords";

        // Each bar item by its song index, with its builds so far.
        const auto byIndex = [&fx] {
            QMap<int, const BarView*> bars;
            for (const BarView* bar : builtBars(*fx.page))
                bars.insert(bar->key().globalIndex, bar);
            return bars;
        };
        QMap<int, int> builds;
        for (const BarView* bar : byIndex())
            builds.insert(bar->key().globalIndex, bar->buildCount());
        fx.page->setSong(after);
        fx.frame(6);
        const QMap<int, const BarView*> bars = byIndex();
        ASSERT_EQ(bars.size(), 40);
        for (int b = 0; b < 40; ++b) {
            SCOPED_TRACE(b);
            const bool expected = b == renamed || (triads && revoiced.contains(b));
            EXPECT_EQ(bars[b]->buildCount() > builds[b], expected);
            // What a bar draws from is the song's voicing where it draws triads, and none elsewhere.
            QList<QList<int>> drawn;
            if (triads) {
                for (const std::optional<QList<int>>& v : newVoicings[b])
                    drawn << v.value_or(QList<int>());
            }
            EXPECT_EQ(bars[b]->key().voicings, drawn);
        }
    }
}

namespace {

int linesBuilt(const PageParts& page) {
    int n = 0;
    for (const PageItems::Line& line : page.items().lines)
        n += line.view != nullptr;
    return n;
}

} // namespace

// A song far longer than a window gets the items of the lines near what the view shows, more as the
// view moves on (each standing where the page's geometry places it) while those left far behind go,
// and every line while an export holds them; a song of ordinary length builds every line whatever is
// shown.
TEST(PageBuild, ALongSongBuildsTheLinesNearWhatIsShown) {
    PageFixture fx;
    const int lines = PageParts::kLazyLines + 30;
    const int bars = 4 * lines;
    fx.page->setShownRect(QRectF(0, 0, 1300, 900));
    fx.page->setSong(changesSong(bars));
    fx.frame(6);
    const int first = linesBuilt(*fx.page);
    EXPECT_GE(first, 5) << "the shown part and the margin below it";
    EXPECT_LT(first, 40);
    EXPECT_NE(fx.page->barView(0), nullptr);
    EXPECT_EQ(fx.page->barView(bars - 1), nullptr);
    // The page is as tall as every line, built or not.
    const PageGeometry geometry = fx.page->geometry();
    EXPECT_GT(fx.page->heightPx(), geometry.lineTopY(lines - 1));
    EXPECT_DOUBLE_EQ(fx.page->scene()->sceneRect().height(), fx.page->heightPx());
    EXPECT_GE(fx.page->scene()->sceneRect().width(), fx.page->pageRect().width());

    // Scrolled to the end: the last lines are made where the geometry places them.
    const double lastTop = geometry.lineTopY(lines - 1);
    fx.page->setShownRect(QRectF(0, lastTop - 400, 1300, 900));
    fx.frame(6);
    ASSERT_NE(fx.page->barView(bars - 1), nullptr);
    const PageItems::Line& last = fx.page->items().lines.back();
    ASSERT_NE(last.view, nullptr);
    EXPECT_DOUBLE_EQ(last.view->pos().y(), lastTop);
    EXPECT_EQ(last.view->inputs().data.firstBarIndex, bars - 4);
    EXPECT_EQ(fx.page->barView(bars / 2), nullptr) << "the middle stays unbuilt";
    EXPECT_EQ(fx.page->barView(0), nullptr) << "lines far from what is shown go";

    // A small move inside what was built builds nothing.
    const int builds = fx.page->buildCount();
    fx.page->setShownRect(QRectF(0, lastTop - 420, 1300, 900));
    fx.frame(2);
    EXPECT_EQ(fx.page->buildCount(), builds);

    // An edit in an unbuilt line reaches the song; its line is made once it is shown.
    SongFields f = fx.page->song()->fields();
    const int middle = bars / 2 + 1;
    f.bars[middle] = f.bars[middle]->copyWith({.lyrics = QStringLiteral("lo")});
    fx.page->setSong(Song::make(std::move(f)));
    fx.frame(4);
    EXPECT_EQ(fx.page->barView(middle), nullptr);
    fx.page->setShownRect(QRectF(0, geometry.lineTopY(middle / 4) - 100, 1300, 900));
    fx.frame(6);
    const auto* shown = qobject_cast<const BarView*>(fx.page->barView(middle));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->key().bar->lyrics, QStringLiteral("lo"));

    // An export holds every line.
    fx.page->holdEveryLine(true);
    fx.frame(6);
    EXPECT_EQ(linesBuilt(*fx.page), lines);
    fx.page->holdEveryLine(false);

    // A song of ordinary length: every line, whatever is shown.
    PageFixture small;
    small.page->setShownRect(QRectF(0, 0, 1300, 300));
    small.page->setSong(changesSong(4 * 40));
    small.frame(6);
    EXPECT_EQ(linesBuilt(*small.page), 40);
}

// A jump to a far place of a long song shows the lines landed on in its first frame and makes the
// margins around them over the next frames, nearest first, until the band is whole; then nothing more
// is built.
TEST(PageBuild, AFarJumpMakesTheShownLinesFirstAndTheMarginsInTheNextFrames) {
    PageFixture fx;
    const int lines = 2000;
    fx.page->setShownRect(QRectF(0, 0, 1300, 900));
    fx.page->setSong(changesSong(4 * lines));
    fx.frame(20);
    const PageGeometry g = fx.page->geometry();
    const double top = g.lineTopY(lines / 2) + 17;
    const auto shown = *g.linesWithin(top, top + 900);
    const auto band = *g.linesWithin(top - PageParts::kShownMargin, top + 900 + PageParts::kShownMargin);
    ASSERT_GT(band.second - band.first - (shown.second - shown.first), 2 * PageParts::kMarginLinesPerFrame);

    fx.page->setShownRect(QRectF(0, top, 1300, 900));
    const int before = fx.page->lineLayoutCount();
    fx.frames.flush();
    for (int line = shown.first; line <= shown.second; ++line)
        EXPECT_NE(fx.page->items().lines[std::size_t(line)].view, nullptr) << "shown line " << line;
    EXPECT_EQ(fx.page->lineLayoutCount() - before,
              shown.second - shown.first + 1 + PageParts::kMarginLinesPerFrame);
    // The nearest margin lines came with it; the band's ends wait.
    EXPECT_NE(fx.page->items().lines[std::size_t(shown.second + 1)].view, nullptr);
    EXPECT_NE(fx.page->items().lines[std::size_t(shown.first - 1)].view, nullptr);
    EXPECT_EQ(fx.page->items().lines[std::size_t(band.first)].view, nullptr);
    EXPECT_EQ(fx.page->items().lines[std::size_t(band.second)].view, nullptr);
    EXPECT_TRUE(fx.frames.hasPending()) << "the margins are queued";

    int frames = 1;
    for (; frames < 40 && fx.page->items().lines[std::size_t(band.first)].view == nullptr; ++frames) {
        SCOPED_TRACE(frames);
        const int was = fx.page->lineLayoutCount();
        fx.frames.flush();
        EXPECT_LE(fx.page->lineLayoutCount() - was, PageParts::kMarginLinesPerFrame);
    }
    fx.frame(2);
    for (int line = band.first; line <= band.second; ++line)
        EXPECT_NE(fx.page->items().lines[std::size_t(line)].view, nullptr) << "band line " << line;
    EXPECT_EQ(fx.page->items().madeLines.size(), std::size_t(band.second - band.first + 1))
        << "the lines left behind went";
    const int builds = fx.page->buildCount();
    fx.frame(3);
    EXPECT_EQ(fx.page->buildCount(), builds) << "a whole band queues no more builds";
}

// Scrolling a song of thousands of lines a window at a time lays out only the lines that come into
// reach: the lines with items stay as many as a window needs, all near what is shown, and no build
// computes the column's line facts again.
TEST(PageBuild, ScrollingALongSongLaysOutOnlyTheLinesThatComeIntoReach) {
    PageFixture fx;
    const int lines = 2000;
    fx.page->setShownRect(QRectF(0, 0, 1300, 900));
    fx.page->setSong(changesSong(4 * lines));
    fx.frame(6);
    const std::shared_ptr<PageLineCache> column = fx.page->geometry().lineCache();
    int mostLaidOut = 0;
    for (int step = 1; step <= 40; ++step) {
        SCOPED_TRACE(step);
        const double top = step * 900.0;
        const int before = fx.page->lineLayoutCount();
        fx.page->setShownRect(QRectF(0, top, 1300, 900));
        fx.frame(3);
        mostLaidOut = std::max(mostLaidOut, fx.page->lineLayoutCount() - before);
        const PageGeometry g = fx.page->geometry();
        const std::set<int>& made = fx.page->items().madeLines;
        EXPECT_LE(int(made.size()), 40);
        for (const int line : made) {
            EXPECT_GE(g.lineTopY(line + 1), top - PageParts::kShownMargin) << "line " << line;
            EXPECT_LE(g.lineTopY(line), top + 900 + PageParts::kShownMargin) << "line " << line;
        }
        const int shown = g.linesWithin(top + 450, top + 450)->first;
        EXPECT_NE(fx.page->barView(g.lineFirstBar(shown)), nullptr) << "the line in the middle of the view";
    }
    EXPECT_LE(mostLaidOut, 20) << "a step lays out the lines that came into reach, not the song";
    EXPECT_EQ(fx.page->geometry().lineCache(), column) << "the line facts were computed once";
}

// Selecting bars and chords lays out no line and builds no bar: the bars take the selection as their
// marks. Only a bar that shows a chord carried over from a selected one is built again, with its line.
TEST(PageBuild, ASelectionReachesTheBarsMarksWithoutALayout) {
    PageFixture fx;
    SongFields f;
    f.barsPerLine = 4;
    for (int i = 0; i < 12; ++i) {
        // Bar 3's chord sounds on into bar 4, the next line's first bar.
        const double length = i == 3 ? 6 : 4;
        f.bars.append(
            Bar::make({.chordBars = {ChordBar{.lengthBeats = length, .chord = QStringLiteral("C")}}}));
    }
    f.bars[4] = f.bars[4]->copyWith({.chordBars = QList<ChordBar>{ChordBar{
                                         .startBeat = 2, .lengthBeats = 2, .chord = QStringLiteral("F")}}});
    fx.page->setSong(Song::make(f));
    fx.frame(6);
    const auto byIndex = [&fx] {
        QMap<int, const BarView*> bars;
        for (const BarView* bar : builtBars(*fx.page))
            bars.insert(bar->key().globalIndex, bar);
        return bars;
    };
    const QMap<int, const BarView*> items = byIndex();
    ASSERT_EQ(items.size(), 12);
    const struct {
        const char* what;
        std::function<void(Selection&)> select;
        int lines;            // laid out again
        std::set<int> builds; // bars built again
        std::function<bool(int bar, const BarMarks&)> marked;
    } cases[] = {
        {"bars 5 to 9",
         [](Selection& s) {
             s.bars = {5, 6, 7, 8, 9};
         },
         0,
         {},
         [](int bar, const BarMarks& m) { return m.barSelected == (bar >= 5 && bar <= 9); }},
        {"a chord",
         [](Selection& s) {
             s.chords = {ChordRef{6, 0}};
         },
         0,
         {},
         [](int bar, const BarMarks& m) {
             return !m.barSelected && m.selectedChordIndices == (bar == 6 ? QSet<int>{0} : QSet<int>{});
         }},
        {"the chord that sounds on into the next line",
         [](Selection& s) {
             s.chords = {ChordRef{3, 0}};
         },
         1,
         {4},
         [](int bar, const BarMarks& m) {
             return m.selectedChordIndices == (bar == 3 ? QSet<int>{0} : QSet<int>{});
         }},
        {"bars 1 to 9, that chord's bar among them",
         [](Selection& s) { s.bars = {1, 2, 3, 4, 5, 6, 7, 8, 9}; },
         0,
         {},
         [](int bar, const BarMarks& m) {
             return m.barSelected == (bar >= 1 && bar <= 9) && m.selectedChordIndices.isEmpty();
         }},
        {"none",
         [](Selection&) {},
         1,
         {4},
         [](int, const BarMarks& m) { return !m.barSelected && m.selectedChordIndices.isEmpty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMap<int, int> builds;
        for (const BarView* bar : items)
            builds.insert(bar->key().globalIndex, bar->buildCount());
        const int layouts = fx.page->lineLayoutCount();
        Selection& selection = fx.page->document().selection();
        selection = Selection{};
        c.select(selection);
        fx.page->markNeedsBuild();
        fx.frame(6);
        EXPECT_EQ(fx.page->lineLayoutCount() - layouts, c.lines);
        ASSERT_EQ(byIndex(), items) << "the bar items are kept";
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(items[i]->buildCount() > builds[i], c.builds.contains(i)) << "bar " << i;
            EXPECT_TRUE(c.marked(i, items[i]->marks())) << "bar " << i;
        }
        const std::optional<VoicedContinuation>& carried = items[4]->key().incomingContinuation;
        ASSERT_TRUE(carried.has_value());
        EXPECT_EQ(carried->selected, selection.chords.contains(ChordRef{3, 0}) || selection.bars.contains(3));
    }
}

// The visible number reaches the bars through their keys, the selected marker and the moved-note flag
// through their marks: a change of one gives new inputs to the bars it concerns and to no other; the
// bar items stay.
TEST(PageBuild, VisibleNumbersTheSelectedMarkerAndAMovedNoteReachExactlyTheirBars) {
    PageFixture fx;
    SongFields f;
    f.barsPerLine = 4;
    for (int i = 0; i < 8; ++i) {
        Bar bar;
        if (i == 2) bar.notes = {Note{.lengthBeats = 1, .pitchMidi = 60}};
        bar.segnoMarker = i == 3;
        f.bars.append(Bar::make(std::move(bar)));
    }
    fx.page->setSong(Song::make(f));
    fx.page->document().selection().note = NoteRef{2, 0};
    fx.page->markNeedsBuild();
    fx.frame(6);

    const MarkerRef marker{3, MarkerKind::segno};
    const struct {
        const char* what;
        std::function<void()> change;
        std::set<int> newKeys;
        std::function<bool(int bar, const BarView&)> holds;
    } cases[] = {
        {"a marker selected: every bar",
         [&] { fx.page->document().selection().marker = marker; },
         {0, 1, 2, 3, 4, 5, 6, 7},
         [&](int, const BarView& b) { return b.marks().markerSelection == marker; }},
        {"the selected note moved: its bar",
         [&] { fx.page->document().selection().noteMoved = true; },
         {2},
         [](int bar, const BarView& b) { return b.marks().noteMovedHere == (bar == 2); }},
        {"bar 5 hidden: the numbers after it drop",
         [&] {
             SongFields g = fx.page->song()->fields();
             g.bars[5] = g.bars[5]->copyWith({.hidden = true});
             fx.page->setSong(Song::make(std::move(g)));
         },
         {5, 6, 7},
         [](int bar, const BarView& b) { return b.key().visibleNumber == (bar < 5 ? bar + 1 : bar); }},
    };
    // The bar items by song index.
    const auto barItems = [&fx] {
        QMap<int, const BarView*> bars;
        for (const BarView* bar : builtBars(*fx.page))
            bars.insert(bar->key().globalIndex, bar);
        return bars;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QMap<int, const BarView*> before = barItems();
        ASSERT_EQ(before.size(), 8);
        QMap<int, BarKey> keys;
        QMap<int, BarMarks> marks;
        for (const BarView* bar : before) {
            keys.insert(bar->key().globalIndex, bar->key());
            marks.insert(bar->key().globalIndex, bar->marks());
        }
        c.change();
        fx.page->markNeedsBuild();
        fx.frame(6);
        const QMap<int, const BarView*> after = barItems();
        ASSERT_EQ(after, before) << "the bar items are kept";
        for (int i = 0; i < 8; ++i) {
            const bool same = after[i]->key() == keys[i] && after[i]->marks() == marks[i];
            EXPECT_EQ(!same, c.newKeys.contains(i)) << "bar " << i;
            EXPECT_TRUE(c.holds(i, *after[i])) << "bar " << i;
        }
    }
}

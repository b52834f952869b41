// Whole pages of 100, 300 and 1000 bars: the first layout, the first layout with the whole page
// painted, and a one-bar edit from its commit through the relayout to the repainted window (which
// must fit into one frame at 60 Hz); the layout of a 10,000-bar song and its first window, and a scroll
// step and a jump across songs of 10,000 and 100,000 bars (each must fit into one frame as well).
#include "bench_songs.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/bar_view.h"
#include "page/page_items.h"
#include "page_tab.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace cv;

namespace {

SongPtr songOfBars(int count) {
    SongFields f;
    f.title = QStringLiteral("Long Road");
    f.composer = QStringLiteral("Bench");
    for (int i = 0; i < count; ++i) {
        Bar bar = longRoadBar(i);
        if (i % 3 == 0) bar.notes = longRoadMelody();
        bar.lyrics = QStringLiteral("la la");
        if (i % 16 == 0) bar.sectionLabel = QStringLiteral("S%1").arg(i / 16 + 1);
        if (i % 8 == 7) bar.endBarline = Barline::doubleBarline;
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// The same song with every text as long as a song file may make it: lyrics, section labels and
// chords of 1000 characters and a title of 1000.
SongPtr songOfLongTexts(int count) {
    const QString words = QStringLiteral("la ").repeated(334).left(1000);
    const QString chord = QStringLiteral("C").append(QStringLiteral("7").repeated(999));
    SongFields f = songOfBars(count)->fields();
    f.title = words;
    for (BarPtr& bar : f.bars) {
        QList<ChordBar> chords = bar->chordBars;
        chords[0].chord = chord;
        bar = bar->copyWith({.chordBars = chords, .lyrics = words, .sectionLabel = words});
    }
    return Song::make(std::move(f));
}

using Tab = PageTab;

// What a window of the workspace shows: 1300 x 900 of the page around a point.
void paintWindow(QGraphicsScene& scene, QImage& image, double top) {
    QPainter p(&image);
    scene.render(&p, QRectF(0, 0, image.width(), image.height()), QRectF(0, top, 1300, 900));
}

void firstLayout(benchmark::State& state) {
    const SongPtr song = songOfBars(int(state.range(0)));
    for (auto _ : state) {
        Tab tab;
        tab.page->setSong(song);
        tab.settle();
        benchmark::DoNotOptimize(tab.page->heightPx());
    }
}
BENCHMARK(firstLayout)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void firstLayoutAndPaint(benchmark::State& state) {
    const SongPtr song = songOfBars(int(state.range(0)));
    for (auto _ : state) {
        Tab tab;
        tab.page->setSong(song);
        tab.settle();
        QImage image(1300, int(tab.page->heightPx()), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        tab.page->scene()->render(&p);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(firstLayoutAndPaint)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void longTextsLayoutAndPaint(benchmark::State& state) {
    const SongPtr song = songOfLongTexts(int(state.range(0)));
    for (auto _ : state) {
        Tab tab;
        tab.page->setSong(song);
        tab.settle();
        QImage image(1300, int(tab.page->heightPx()), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        tab.page->scene()->render(&p);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(longTextsLayoutAndPaint)->Arg(300)->Unit(benchmark::kMillisecond);

// A song far longer than any real one: its layout and the first window of it the user sees (the
// window tells the page what it shows, so only the lines near it are built: lines_built).
void longSongFirstWindow(benchmark::State& state) {
    const SongPtr song = songOfBars(int(state.range(0)));
    QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
    int built = 0;
    for (auto _ : state) {
        Tab tab;
        tab.page->setShownRect(QRectF(0, 0, 1300, 900));
        tab.page->setSong(song);
        tab.settle();
        paintWindow(*tab.page->scene(), image, 0);
        benchmark::DoNotOptimize(image.bits());
        built = 0;
        for (const PageItems::Line& line : tab.page->items().lines)
            built += line.view != nullptr;
    }
    state.counters["lines_built"] = built;
}
BENCHMARK(longSongFirstWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Scrolling a long song a window's height at a time: each step makes the lines that come into reach
// (and lets go of those left behind) and repaints the window; from the end it starts again at the
// top. lines_laid_out: lines laid out per step.
void longSongScrollStep(benchmark::State& state) {
    Tab tab;
    tab.page->setShownRect(QRectF(0, 0, 1300, 900));
    tab.page->setSong(songOfBars(int(state.range(0))));
    tab.settle();
    const double end = tab.page->heightPx() - 900;
    QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
    double top = 0;
    const int laidOut = tab.page->lineLayoutCount();
    for (auto _ : state) {
        top = top + 900 > end ? 0 : top + 900;
        tab.page->setShownRect(QRectF(0, top, 1300, 900));
        tab.settle();
        paintWindow(*tab.page->scene(), image, top);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["lines_laid_out"] =
        benchmark::Counter(tab.page->lineLayoutCount() - laidOut, benchmark::Counter::kAvgIterations);
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(longSongScrollStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The resident memory of the process, in kB (0 where /proc is not there).
long residentKbOfThisProcess() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A 10,000-bar song scrolled from its top to its end a window at a time: the lines left behind are
// let go, so the memory after the scroll stays near the memory after the first window.
// first_window_MB and after_scroll_MB are resident sizes; grown_MB their difference.
void longSongMemoryAfterScroll(benchmark::State& state) {
    double firstWindow = 0;
    double afterScroll = 0;
    for (auto _ : state) {
        Tab tab;
        QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
        tab.page->setShownRect(QRectF(0, 0, 1300, 900));
        tab.page->setSong(songOfBars(int(state.range(0))));
        tab.settle();
        paintWindow(*tab.page->scene(), image, 0);
        firstWindow = double(residentKbOfThisProcess()) / 1024.0;
        const double end = tab.page->heightPx() - 900;
        for (double top = 900; top <= end; top += 900) {
            tab.page->setShownRect(QRectF(0, top, 1300, 900));
            tab.settle();
            paintWindow(*tab.page->scene(), image, top);
        }
        afterScroll = double(residentKbOfThisProcess()) / 1024.0;
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["first_window_MB"] = firstWindow;
    state.counters["after_scroll_MB"] = afterScroll;
    state.counters["grown_MB"] = afterScroll - firstWindow;
}
BENCHMARK(longSongMemoryAfterScroll)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A jump across a long song, as the scroll bar's drag or a move to a far bar makes it: the window
// lands on a place far from the last one, its lines are made and it is repainted.
void longSongJump(benchmark::State& state) {
    Tab tab;
    tab.page->setShownRect(QRectF(0, 0, 1300, 900));
    tab.page->setSong(songOfBars(int(state.range(0))));
    tab.settle();
    const double end = tab.page->heightPx() - 900;
    QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
    double at = 0;
    double slowestFirst = 0;
    double slowestLater = 0;
    double firstFrames = 0;
    double frames = 0;
    for (auto _ : state) {
        // Steps of the golden ratio's fraction land all over the song, never twice on one place.
        at = std::fmod(at + 0.6180339887, 1.0);
        const double top = std::floor(at * end);
        tab.page->setShownRect(QRectF(0, top, 1300, 900));
        // Each frame the jump takes is painted: the lines it lands on, then the lines around them.
        for (int i = 0; i < 10 && tab.frames.hasPending(); ++i) {
            QElapsedTimer frame;
            frame.start();
            tab.frames.flush();
            paintWindow(*tab.page->scene(), image, top);
            benchmark::DoNotOptimize(image.bits());
            const double ms = frame.nsecsElapsed() / 1e6;
            double& slowest = i == 0 ? slowestFirst : slowestLater;
            slowest = std::max(slowest, ms);
            if (i == 0) firstFrames += ms;
            ++frames;
        }
    }
    // The first frame shows the place landed on; the later ones make the lines around it.
    state.counters["first_frame_ms"] = benchmark::Counter(firstFrames, benchmark::Counter::kAvgIterations);
    state.counters["slowest_first_frame_ms"] = slowestFirst;
    state.counters["slowest_later_frame_ms"] = slowestLater;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(longSongJump)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void oneBarEdit(benchmark::State& state) {
    const int count = int(state.range(0));
    Tab tab;
    tab.page->setSong(songOfBars(count));
    tab.settle();
    QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
    // A bar near the middle that is the same kind of bar at every length: the song repeats every 48 bars
    // (notes every third bar, four bars a line, labels and barlines every 16 and 8), and a line's first
    // bar lays out the line before it too. Only the song's length differs between the sizes.
    const int editedBar = count / 2 - count / 2 % 48 + 2;
    int n = 0;
    for (auto _ : state) {
        // Through the bar's own callback, as a typed lyric reaches the page.
        BarView* bar = static_cast<BarView*>(tab.page->barView(editedBar));
        const double top = bar->scenePos().y() - 400;
        bar->callbacks().updateBar(bar->key().bar->copyWith({.lyrics = QStringLiteral("take %1").arg(++n)}));
        tab.settle();
        paintWindow(*tab.page->scene(), image, top);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(oneBarEdit)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN()

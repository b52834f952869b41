// Notes by mouse: one hover move over a bar of sixteen notes (the previews composed and painted, the
// notes not engraved again), a click that places a note in a song of 300 bars until the scene is
// painted again, and the bows a line draws across its barlines at each layout of its bar row.
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "gui_bench_main.h"
#include "page/bar_view.h"
#include "page/staff_click_layer.h"
#include "page_tab.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/normalize.h"
#include "sheet/engrave/cross_bar_ties.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace cv;

namespace {

// Since 5 and 17 share no factor, the sixteen values of i give sixteen different pitches between
// 60 and 76: i = 3 gives 75, i = 4 wraps to 63.
Note sixteenth(int i) {
    return Note{.startBeat = i * 0.25, .lengthBeats = 0.25, .pitchMidi = 60 + (i * 5) % 17};
}

// Bars follow a pattern of three: two tied half notes whose second tie crosses the barline, a
// whole note of the same pitch, then a bar without notes. With 300 bars the last index is 299, and
// 299 % 3 = 2, so the song ends on an empty bar and no tie is left open.
SongPtr songOf(int barCount, bool sixteenNotes) {
    SongFields f;
    for (int i = 0; i < barCount; ++i) {
        Bar bar;
        bar.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("C7")}};
        if (sixteenNotes && i == 0) {
            for (int k = 0; k < 16; ++k)
                bar.notes << sixteenth(k);
        } else if (i % 3 == 0) {
            bar.notes = {
                Note{.lengthBeats = 2, .pitchMidi = 72, .bowToNext = BowToNext::tie},
                Note{.startBeat = 2, .lengthBeats = 2, .pitchMidi = 72, .bowToNext = BowToNext::tie}};
        } else if (i % 3 == 1) {
            // Where the tie from the bar before lands: a song as the editor leaves it, so that an
            // edit's clean-up of the ties changes no other bar.
            bar.notes = {Note{.lengthBeats = 4, .pitchMidi = 72}};
        }
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

struct Tab : PageTab {
    explicit Tab(SongPtr song)
        : PageTab({.settings = {.globalModus = SongModus::modeB, .schemeName = CvSchemeName::hell}}) {
        page->setSong(std::move(song));
        settle();
    }
    // Null when the page gives no BarView for this index, as qobject_cast passes a null pointer
    // through.
    StaffClickLayer* layer(int bar) const {
        auto* b = qobject_cast<BarView*>(page->barView(bar));
        return b ? b->clickLayer() : nullptr;
    }
};

// The event goes straight to the layer, so no real pointer or view is involved; that is why both
// the item position and the matching scene position have to be filled in here.
void hover(QGraphicsScene& scene, StaffClickLayer* layer, QPointF local) {
    QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
    move.setPos(local);
    move.setScenePos(layer->mapToScene(local));
    scene.sendEvent(layer, &move);
}

void hoverMoveOverSixteenNotes(benchmark::State& state) {
    Tab tab(songOf(4, true));
    StaffClickLayer* layer = tab.layer(0);
    QGraphicsScene& scene = *tab.page->scene();
    const QRectF area = layer->sceneBoundingRect();
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(layer, &enter);
    int step = 0;
    // Taken after the set-up, so the counter below holds just the engravings that the hover moves
    // cause, summed over the whole run; 0 means the notes were left alone.
    const int engravedBefore = qobject_cast<BarView*>(tab.page->barView(0))->buildCount();
    for (auto _ : state) {
        const StaffClickBar& b = layer->inputs().bar;
        // The pointer sweeps from beat 0 to 59/15, about 3.93, while its height cycles through
        // nine steps from the middle line up to 36 above it. Step 61, for example, is at beat 1/15
        // and 31.5 above. The position repeats after 180 steps.
        hover(scene, layer, QPointF(b.xOf((step % 60) / 15.0) + 12.5, b.middleY - (step % 9) * 4.5));
        ++step;
        QPainter p(&image);
        scene.render(&p, QRectF(QPointF(), area.size()), area); // the bar as it shows the new preview
    }
    state.counters["engravings"] =
        qobject_cast<BarView*>(tab.page->barView(0))->buildCount() - engravedBefore;
}
BENCHMARK(hoverMoveOverSixteenNotes)->Unit(benchmark::kMicrosecond);

void clickToRepaintOn300Bars(benchmark::State& state) {
    // Checked once before any timing: if normalising changed a bar of this song, the measured
    // click would include that work too.
    if (const SongPtr song = songOf(300, false); normalizeSong(*song)->bars != song->bars) {
        state.SkipWithError("the song is not as an edit leaves it");
        return;
    }
    Tab tab(songOf(300, false));
    QGraphicsScene& scene = *tab.page->scene();
    QImage window(1300, 900, QImage::Format_ARGB32_Premultiplied);
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternates between bars 152 and 155; both leave remainder 2 when divided by 3, the case
        // songOf leaves empty.
        const int bar = 152 + 3 * (k++ % 2); // a bar without notes, then another
        // A fresh song each time, outside the timing, so the click does not meet the note placed
        // two iterations earlier. The layer is looked up only after this has settled.
        tab.page->setSong(songOf(300, false));
        tab.settle();
        StaffClickLayer* layer = tab.layer(bar);
        const StaffClickBar& b = layer->inputs().bar;
        const QPointF at(b.xOf(1) + 12.5, b.middleY);
        // The hover comes before the clock resumes, so the time covers press, release, settling
        // and painting, not the first preview.
        hover(scene, layer, at);
        state.ResumeTiming();
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setPos(at);
        scene.sendEvent(layer, &press);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        release.setPos(at);
        scene.sendEvent(layer, &release);
        tab.settle();
        // A 1300 by 900 section of the scene, the same size as the image and so unscaled, with the
        // clicked bar's top 300 below its upper edge.
        const QRectF shown(0, layer->sceneBoundingRect().top() - 300, 1300, 900);
        QPainter p(&window);
        scene.render(&p, QRectF(0, 0, 1300, 900), shown);
    }
}
BENCHMARK(clickToRepaintOn300Bars)->Unit(benchmark::kMillisecond);

// The line is built once; the loop times computing the bows and making their items.
void crossBarTiesOfALine(benchmark::State& state) {
    CrossBarLine line;
    for (int i = 0; i < 4; ++i) {
        Bar bar;
        // Starts on beat 3 and lasts 2, so the chord reaches one beat past the end of its 4-beat
        // bar.
        bar.chordBars = {ChordBar{.startBeat = 3, .lengthBeats = 2, .chord = QStringLiteral("G7")}};
        bar.notes = {Note{.lengthBeats = 2, .pitchMidi = 67},
                     Note{.startBeat = 2, .lengthBeats = 2, .pitchMidi = 72, .bowToNext = BowToNext::tie}};
        // Odd bars swap the two notes for a slurred whole note. Bars 0 and 2 thus tie 72 to 72,
        // and bar 1 slurs from 72 to 67.
        if (i % 2) bar.notes = {Note{.lengthBeats = 4, .pitchMidi = 72, .bowToNext = BowToNext::slur}};
        line.bars << Bar::make(std::move(bar));
        line.barLengths << 4;
        line.beatUnits << 1;
        line.lefts << i * 300.0;
        line.heads << CrossBarHeads{.x0 = i * 300.0 + 20, .pxPerBeat = 68};
        line.chordNotesModes << AutoChordNotesMode::triad;
        line.voicings << QList<std::optional<QList<int>>>();
    }
    // One more left edge than there are bars: the fifth value closes bar 3, which runs from 900 to
    // 1200.
    line.lefts << 1200;
    line.midY = 60;
    // Bar 3 ends in a slur with no bar after it in this line, so the note it leads to is given
    // separately.
    line.nextLineFirstNote = Note{.lengthBeats = 1, .pitchMidi = 72};
    for (auto _ : state) {
        const QList<CrossBarTie> ties = computeCrossBarTies(line);
        benchmark::DoNotOptimize(crossBarTieItems(ties, 1, 0xFF1A1A1A));
    }
}
BENCHMARK(crossBarTiesOfALine)->Unit(benchmark::kMicrosecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();

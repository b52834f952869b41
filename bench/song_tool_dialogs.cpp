// The harmony analysis and the arrangement check on 300-bar songs: opening the analysis until its
// window is laid out and painted, one candidate click until the repainted window, and the whole
// arrangement check dialog of a song with repeats and jumps.
#include "dialogs/harmony/arrangement_check_dialog.h"
#include "dialogs/harmony/harmony_analysis_dialog.h"
#include "gui_bench_main.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

#include <QImage>
#include <QPainter>

using namespace cv;

namespace {

// 300 bars of melody in G major with a chord in every other bar.
SongPtr melodySong300() {
    static const int roots[] = {67, 64, 69, 62, 71, 60, 62, 67};
    static const char* chords[] = {"G", "Em7", "Am7", "D7", "Bm", "C", "D7", "G"};
    static const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    SongFields f;
    for (int i = 0; i < 300; ++i) {
        Bar b;
        for (int k = 0; k < 4; ++k) {
            const int pitch = roots[i % 8] + (k % 2 == 0 ? (k == 0 ? 0 : 7) : scale[(i + k) % 7] % 5);
            b.notes.append({.startBeat = double(k), .lengthBeats = 1.0, .pitchMidi = pitch});
        }
        if (i % 2 == 0)
            b.chordBars = {{.startBeat = 0, .lengthBeats = 4, .chord = QString::fromLatin1(chords[i % 8])}};
        f.bars.append(Bar::make(std::move(b)));
    }
    return Song::make(std::move(f));
}

// 300 bars in sections of 12 with repeats, first endings skipped by voltas' bars, a segno, To Coda,
// D.S. al Coda and a coda.
SongPtr jumpSong300() {
    SongFields f;
    for (int i = 0; i < 300; ++i) {
        Bar b;
        if (i % 12 == 0) {
            b.sectionLabel = QString(QChar(u'A' + (i / 12) % 26));
            b.leadingRepeat = true;
        }
        if (i % 12 == 7) b.endBarline = Barline::repeatEnd;
        if (i == 24) b.segnoMarker = true;
        if (i == 200) b.jumpInstruction = JumpInstruction::toCoda;
        if (i == 280) b.jumpInstruction = JumpInstruction::dsAlCoda;
        if (i == 281) b.codaMarker = true;
        f.bars.append(Bar::make(std::move(b)));
    }
    return Song::make(std::move(f));
}

struct Window {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::en}, preferences};
    AppSettingsScope scope{settings};
    QWidget window;
    QImage frame{1200, 900, QImage::Format_ARGB32_Premultiplied};

    Window() {
        window.resize(1200, 900);
        window.show();
    }
    // Everything pending laid out and the window painted once, as the next frame does.
    void paint() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QPainter p(&frame);
        window.render(&p);
    }
};

void BM_HarmonyOpen300(benchmark::State& state) {
    Window w;
    const SongPtr song = melodySong300();
    for (auto _ : state) {
        auto* dialog = new HarmonyAnalysisDialog(
            w.scope, nullptr, song, [](SongPtr) {}, [] {}, &w.window);
        dialog->setMaximumHeight(860);
        dialog->show();
        dialog->adjustSize();
        w.paint();
        state.PauseTiming();
        delete dialog;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HarmonyOpen300)->Unit(benchmark::kMillisecond);

void BM_HarmonyCandidateClick300(benchmark::State& state) {
    Window w;
    auto* dialog = new HarmonyAnalysisDialog(
        w.scope, nullptr, melodySong300(), [](SongPtr) {}, [] {}, &w.window);
    dialog->setMaximumHeight(860);
    dialog->show();
    dialog->adjustSize();
    w.paint();
    int bar = 0;
    for (auto _ : state) {
        const QList<HarmonyRowLook>& rows = dialog->barRows()->rows();
        const HarmonyRowLook& row = rows[bar % rows.size()];
        const QString chord = row.candidates.value(1, row.candidates.value(0)).chord;
        const int index = row.bar;
        dialog->act([index, chord](HarmonyDialogState& s) {
            s.setzeAkkord(index, chord);
            s.hoere(index, chord);
        });
        w.paint();
        ++bar;
    }
    delete dialog;
}
BENCHMARK(BM_HarmonyCandidateClick300)->Unit(benchmark::kMillisecond);

void BM_ArrangementCheckOpen300(benchmark::State& state) {
    Window w;
    const SongPtr song = jumpSong300();
    for (auto _ : state) {
        auto* dialog = new ArrangementCheckDialog(
            w.scope, song, [] {}, &w.window);
        dialog->setMaximumHeight(860);
        dialog->show();
        dialog->adjustSize();
        w.paint();
        state.PauseTiming();
        delete dialog;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArrangementCheckOpen300)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN()

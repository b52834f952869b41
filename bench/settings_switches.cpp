// What the settings cost with a 300-bar song open in the shell. BM_SchemeSwitchRepainted and
// BM_LanguageSwitchRepainted: a colour-scheme or language change from the setter until the whole
// window has been painted again in it. BM_SchemeTransitionFrame: one frame of the window going into
// a new colour scheme (16 ms of its clock, then what the frame asked to paint): the frames that take
// the window's new look a band each, the fade's frames and those that give the bands back;
// "switch_frame_ms" is the frame of the switch itself, which applies the new theme,
// "longest_frame_ms" the longest frame of a transition, the switch's included (both the median over
// the transitions: one frame the machine stalls is not the transition's), and "page_builds" and
// "bar_builds" count what a switch rebuilt (0).
// BM_ReverbSliderStep: one drag step of a reverb slider, from the pointer event to the engine's new values;
// "page_builds" counts the page builds it caused (0).
#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "dialogs/reverb_dialog.h"
#include "gui_bench_main.h"
#include "io/zwischenspeicher.h"
#include "model/cvt_file.h"
#include "page/bar_view.h"
#include "page/hosted_page.h"
#include "platform/bookmark_service.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"
#include "platform/text_file.h"
#include "platform/timer_source.h"
#include "quiet_start.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"
#include "shell/cv_app_shell.h"
#include "shell/cv_workspace.h"
#include "sound_font_loaded.h"
#include "widgets/cv_theme_applier.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

using namespace cv;

namespace {

SongPtr songOfBars(int count) {
    const QStringList chords{QStringLiteral("Cmaj7"), QStringLiteral("Am7"), QStringLiteral("Dm7"),
                             QStringLiteral("G7")};
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i) {
        QList<Note> notes;
        for (int n = 0; n < 4; ++n)
            notes.push_back({.startBeat = double(n), .lengthBeats = 1, .pitchMidi = 60 + (i + n * 2) % 12});
        bars.push_back(Bar::make(
            {.chordBars = {{.startBeat = 0, .lengthBeats = 4, .chord = chords[i % 4]}}, .notes = notes}));
    }
    return Song::make({.title = QStringLiteral("%1 Bars").arg(count), .bars = bars});
}

// The shell on temporary folders with a 300-bar song open and shown.
struct OpenShell {
    QTemporaryDir dir;
    MemoryPreferenceStore preferences;
    PathBookmarkService bookmarkService;
    CvSecureBookmarks bookmarks{bookmarkService};
    FixedStandardFolders folders{dir.path(), dir.path()};
    PresetStore presets{bookmarks, folders};
    Zwischenspeicher backups{folders};
    ManualTimerSource timers;
    FrameScheduler frames;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope scope{settings};
    StatusOverlayController status{timers};
    StatusOverlayScope statusScope{status};
    ScriptedFileDialogs fileDialogs;
    std::unique_ptr<CvAppShell> shell;

    OpenShell() {
        quietStart(settings);
        shell = std::make_unique<CvAppShell>(ShellServices{scope,
                                                           statusScope,
                                                           frames,
                                                           timers,
                                                           preferences,
                                                           presets,
                                                           std::make_unique<AudioEngine>(),
                                                           nullptr,
                                                           &bookmarks,
                                                           &backups,
                                                           {},
                                                           &fileDialogs});
        shell->resize(1400, 900);
        shell->show();
        const QString path = dir.filePath(QStringLiteral("three_hundred.cvt"));
        writeTextFile(path, CvtFile::encode(*songOfBars(300)));
        shell->dateiInTabOeffnen(path);
        settle();
        waitForSoundFont(shell->audioEngine(), [this] { settle(); });
    }
    ~OpenShell() { shell.reset(); }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            frames.flush();
            QCoreApplication::processEvents();
        }
    }
    HostedPage& page() { return shell->workspaceOf(shell->tab(0))->page(); }
};

void BM_SchemeSwitchRepainted(benchmark::State& state) {
    OpenShell s;
    if (s.page().song()->bars.size() != 300) return state.SkipWithError("the song did not open");
    bool dark = false;
    const int builds = s.page().buildCount();
    QElapsedTimer clock;
    double settleMs = 0;
    for (auto _ : state) {
        dark = !dark;
        clock.start();
        s.settings.setSchemeName(dark ? CvSchemeName::dunkel : CvSchemeName::hell);
        s.settle();
        settleMs += clock.nsecsElapsed() / 1e6;
        s.shell->repaint();
    }
    state.counters["page_builds"] = double(s.page().buildCount() - builds) / double(state.iterations());
    state.counters["until_painting_ms"] = settleMs / double(state.iterations());
}
BENCHMARK(BM_SchemeSwitchRepainted)->Unit(benchmark::kMillisecond);

// Each bar item of the page with its build count.
QHash<const BarView*, int> barBuilds(const QGraphicsScene& scene) {
    QHash<const BarView*, int> builds;
    for (const QGraphicsItem* item : scene.items())
        if (const auto* bar = dynamic_cast<const BarView*>(item)) builds.insert(bar, bar->buildCount());
    return builds;
}

// Builds since `before`: a bar item made since counts all of its builds.
int barBuildsSince(const QHash<const BarView*, int>& before, const QGraphicsScene& scene) {
    int builds = 0;
    const QHash<const BarView*, int> now = barBuilds(scene);
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        builds += it.value() - before.value(it.key(), 0);
    return builds;
}

void BM_SchemeTransitionFrame(benchmark::State& state) {
    OpenShell s;
    if (s.page().song()->bars.size() != 300) return state.SkipWithError("the song did not open");
    std::chrono::milliseconds now{0};
    CvThemeBinding binding(*qApp, s.settings, s.frames, [&now] { return now; });
    s.settle();
    s.shell->repaint();
    const int pageBuilds = s.page().buildCount();
    const QHash<const BarView*, int> bars = barBuilds(*s.page().scene());
    bool dark = false;
    int switches = 0;
    std::vector<double> switchMs;  // of each transition
    std::vector<double> longestMs; // of each transition
    double longest = 0;            // of the transition running
    QElapsedTimer clock;
    for (auto _ : state) {
        if (!binding.transitioning()) {
            state.PauseTiming();
            if (switches > 0) longestMs.push_back(longest);
            dark = !dark;
            ++switches;
            clock.start();
            s.settings.setSchemeName(dark ? CvSchemeName::dunkel : CvSchemeName::hell);
            // The switch asked every window to update: the update request it posted paints it.
            QCoreApplication::sendPostedEvents();
            longest = clock.nsecsElapsed() / 1e6;
            switchMs.push_back(longest);
            state.ResumeTiming();
        }
        clock.start();
        now += std::chrono::milliseconds(16);
        // The frame's work, then the paints it asked for (a band of the window before and after the fade).
        s.frames.flush();
        QCoreApplication::sendPostedEvents();
        longest = std::max(longest, clock.nsecsElapsed() / 1e6);
    }
    longestMs.push_back(longest);
    std::sort(longestMs.begin(), longestMs.end());
    std::sort(switchMs.begin(), switchMs.end());
    state.counters["switches"] = switches;
    state.counters["switch_frame_ms"] = switchMs[switchMs.size() / 2];
    state.counters["longest_frame_ms"] = longestMs[longestMs.size() / 2];
    state.counters["page_builds"] = double(s.page().buildCount() - pageBuilds) / std::max(1, switches);
    state.counters["bar_builds"] = double(barBuildsSince(bars, *s.page().scene())) / std::max(1, switches);
}
BENCHMARK(BM_SchemeTransitionFrame)->Unit(benchmark::kMillisecond);

void BM_LanguageSwitchRepainted(benchmark::State& state) {
    OpenShell s;
    if (s.page().song()->bars.size() != 300) return state.SkipWithError("the song did not open");
    bool english = false;
    const int builds = s.page().buildCount();
    QElapsedTimer clock;
    double settleMs = 0;
    for (auto _ : state) {
        english = !english;
        clock.start();
        s.settings.setLanguage(english ? AppLanguage::en : AppLanguage::de);
        s.settle();
        settleMs += clock.nsecsElapsed() / 1e6;
        s.shell->repaint();
    }
    state.counters["page_builds"] = double(s.page().buildCount() - builds) / double(state.iterations());
    state.counters["until_painting_ms"] = settleMs / double(state.iterations());
}
BENCHMARK(BM_LanguageSwitchRepainted)->Unit(benchmark::kMillisecond);

void BM_ReverbSliderStep(benchmark::State& state) {
    OpenShell s;
    if (s.page().song()->bars.size() != 300) return state.SkipWithError("the song did not open");
    s.settings.setReverb({.on = true});
    s.shell->openReverb();
    s.settle();
    auto* slider = s.shell->findChild<ReverbSlider*>(QStringLiteral("ReverbMix"));
    if (!slider) return state.SkipWithError("no reverb panel");
    const QPointF start(7, 12);
    QMouseEvent press(QEvent::MouseButtonPress, start, slider->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(slider, &press);
    const int builds = s.page().buildCount();
    int step = 0;
    for (auto _ : state) {
        // Back and forth over the track, a new value every step.
        step = (step + 1) % 200;
        const double x = 7 + (step < 100 ? step : 200 - step) / 100.0 * (slider->width() - 14);
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 12), slider->mapToGlobal(QPointF(x, 12)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(slider, &move);
    }
    state.counters["page_builds"] = s.page().buildCount() - builds;
}
BENCHMARK(BM_ReverbSliderStep)->Unit(benchmark::kMicrosecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();

/*
 * Builds a whole application shell inside one object and gives benchmarks the few steps they need
 * to drive it. The constructor brings up services, settings and window in that order and returns
 * once the sound font wait is over. A benchmark then adopts a song into a tab, acts on the shell
 * and calls settle() to run the frame and event work this caused. paint() adds the time of a full
 * render to a running total, which report() turns into a mean. It neither settles first nor pauses
 * the benchmark's timer, so the caller does both.
 */
#pragma once
// A shell with its real services on a temporary folder, shown at 1280 × 820, for the benchmarks that
// drive the window, and a long song to fill it.
#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "io/zwischenspeicher.h"
#include "model/cvt_file.h"
#include "platform/bookmark_service.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"
#include "platform/timer_source.h"
#include "quiet_start.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"
#include "shell/cv_app_shell.h"
#include "sound_font_loaded.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace cv::bench {

inline SongPtr songOfBars(int count) {
    const QStringList changes{"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm7", "G7"};
    SongFields f;
    f.title = QStringLiteral("Long Road");
    for (int i = 0; i < count; ++i) {
        Bar bar;
        // The second chord is taken three places further on, wrapping at eight: bar 6 gets Dm7 and
        // then, as (6 + 3) % 8 is 1, Am7.
        bar.chordBars = {ChordBar{.lengthBeats = 2, .chord = changes[i % 8]},
                         ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = changes[(i + 3) % 8]}};
        // Bars 0, 3, 6 and so on carry a melody of 1 + 3 beats; the others have only chords and
        // lyrics.
        if (i % 3 == 0)
            bar.notes = {Note{.lengthBeats = 1, .pitchMidi = 72},
                         Note{.startBeat = 1, .lengthBeats = 3, .pitchMidi = 74}};
        bar.lyrics = QStringLiteral("la la");
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// A shell with its real services on a temporary folder, shown at the default window size.
struct Frame {
    // Declared first because the folders below take its path, and so destroyed last. The members
    // down to the shell build on earlier ones, so their order matters.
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
    AppSettingsScope settingsScope{settings};
    StatusOverlayController status{timers};
    StatusOverlayScope statusScope{status};
    ScriptedFileDialogs fileDialogs;
    std::unique_ptr<CvAppShell> shell;
    QImage canvas{1280, 820, QImage::Format_ARGB32_Premultiplied};

    Frame() {
        // Has to come before the shell is built, which is why the shell is a pointer filled in
        // here and not a plain member.
        quietStart(settings);
        shell = std::make_unique<CvAppShell>(ShellServices{settingsScope,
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
        shell->resize(1280, 820);
        shell->show();
        settle();
        waitForSoundFont(shell->audioEngine(), [this] { settle(); });
    }
    // The shell goes first, while all the services it was given still exist.
    ~Frame() { shell.reset(); }
    // Runs a fixed three rounds, since handling events can ask for another frame and a frame can
    // post new events. It does not check whether anything is left.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            frames.flush();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The whole window painted as the screen would show it; the time it took is kept apart.
    void paint() {
        QElapsedTimer clock;
        clock.start();
        QPainter p(&canvas);
        shell->render(&p);
        paintNs += clock.nsecsElapsed();
        ++paints;
    }
    // The mean paint of the whole window, in ms, as a counter of `state`.
    void report(benchmark::State& state) const {
        // Without a paint there is no counter and no division by zero. Three paints totalling
        // 24,000,000 ns give 8 ms.
        if (paints > 0) state.counters["window_paint_ms"] = double(paintNs) / paints / 1e6;
    }
    // Never reset, so a paint made before the timed loop counts in the mean too.
    qint64 paintNs = 0;
    int paints = 0;
    // The tab must already be open. Settling here keeps the work of taking in the song out of the
    // caller's first timed step.
    void adopt(int tab, const SongPtr& song) {
        shell->tab(tab).songIo().requestAdopt(song);
        settle();
    }
};

} // namespace cv::bench

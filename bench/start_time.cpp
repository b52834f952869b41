// Start-up of the real program with a 100-bar song: the time from starting the process to the first
// painted frame of its window, to the first frame that paints the song's page (under the splash
// screen) and to the first frame in which the user sees the page (the splash gone), and the resident
// memory at each. Then the resident memory with a 300-bar song once the program has settled, the
// General MIDI SoundFont loaded. The program runs on the offscreen platform with its own empty
// preferences and reports its frames on standard error (CV_FRAME_REPORT). Then a start with the
// factory preset and no question asked.
#include "model/bar.h"
#include "model/cvt_file.h"
#include "platform/text_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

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

struct Start {
    double firstFrameMs = -1, sheetFrameMs = -1, pageVisibleMs = -1;
    double firstFrameRssMb = 0, sheetFrameRssMb = 0, pageVisibleRssMb = 0;
};

// The resident memory of a running process, from /proc.
double residentMbOf(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// Starts the program, reads its frame reports for up to `waitMs`, then ends it. With `settledRssMb`,
// it waits after the visible page until the resident memory has not changed for two seconds (the
// SoundFont is loaded beside the interface) and reports it.
Start startOnce(const QString& program, const QString& song, const QString& home, int waitMs,
                double* settledRssMb = nullptr) {
    QProcess process;
    // The documents, where the presets folder is made, inside the home rather than the user's own.
    QDir().mkpath(home + QStringLiteral("/config"));
    QFile dirs(home + QStringLiteral("/config/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOCUMENTS_DIR=\"" + home.toUtf8() + "/Documents\"\n");
    dirs.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("CV_FRAME_REPORT"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    static const QRegularExpression line(QStringLiteral("\\[FrameReport\\] (\\S+) rss-kb=(\\d+)"));
    Start start;
    QElapsedTimer clock;
    clock.start();
    process.start(program, song.isEmpty() ? QStringList() : QStringList{song});
    QByteArray pending;
    while (clock.elapsed() < waitMs &&
           (start.firstFrameMs < 0 || start.sheetFrameMs < 0 || start.pageVisibleMs < 0)) {
        process.waitForReadyRead(20);
        pending += process.readAllStandardError();
        const double now = double(clock.nsecsElapsed()) / 1e6;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
            if (!m.hasMatch()) continue;
            const double mb = m.captured(2).toDouble() / 1024.0;
            if (m.captured(1) == QLatin1String("first-frame")) {
                start.firstFrameMs = now;
                start.firstFrameRssMb = mb;
            } else if (m.captured(1) == QLatin1String("sheet-frame")) {
                start.sheetFrameMs = now;
                start.sheetFrameRssMb = mb;
            } else if (m.captured(1) == QLatin1String("page-visible")) {
                start.pageVisibleMs = now;
                start.pageVisibleRssMb = mb;
            }
        }
        if (process.state() == QProcess::NotRunning) break;
    }
    if (settledRssMb && start.pageVisibleMs >= 0) {
        double last = residentMbOf(process.processId());
        QElapsedTimer still;
        still.start();
        while (clock.elapsed() < waitMs && still.elapsed() < 2000 && process.state() == QProcess::Running) {
            process.waitForFinished(100);
            const double now = residentMbOf(process.processId());
            if (std::abs(now - last) > 0.5) still.restart();
            last = std::max(last, now);
        }
        *settledRssMb = last;
    }
    process.kill();
    process.waitForFinished(5000);
    return start;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../runner/corvantis-pro");
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("hundred.cvt"));
    writeTextFile(song, CvtFile::encode(*songOfBars(100)));
    Start sum{0, 0, 0, 0, 0, 0};
    int sheets = 0, visible = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        const Start s = startOnce(program, song, home.path(), 30'000);
        if (s.firstFrameMs < 0) {
            state.SkipWithError("the program painted no frame");
            return;
        }
        state.SetIterationTime(s.firstFrameMs / 1000.0);
        sum.firstFrameMs += s.firstFrameMs;
        sum.firstFrameRssMb += s.firstFrameRssMb;
        if (s.sheetFrameMs >= 0) {
            ++sheets;
            sum.sheetFrameMs += s.sheetFrameMs;
            sum.sheetFrameRssMb += s.sheetFrameRssMb;
        }
        if (s.pageVisibleMs >= 0) {
            ++visible;
            sum.pageVisibleMs += s.pageVisibleMs;
            sum.pageVisibleRssMb += s.pageVisibleRssMb;
        }
    }
    const double n = double(state.iterations());
    state.counters["first_frame_ms"] = sum.firstFrameMs / n;
    state.counters["first_frame_rss_MB"] = sum.firstFrameRssMb / n;
    // Only when the page painted within the wait.
    if (sheets > 0) {
        state.counters["sheet_frame_ms"] = sum.sheetFrameMs / sheets;
        state.counters["sheet_frame_rss_MB"] = sum.sheetFrameRssMb / sheets;
    }
    if (visible > 0) {
        state.counters["page_visible_ms"] = sum.pageVisibleMs / visible;
        state.counters["page_visible_rss_MB"] = sum.pageVisibleRssMb / visible;
    }
}

// Resident memory of the program with a 300-bar song open, once the SoundFont is loaded.
void BM_ResidentWithThreeHundredBars(benchmark::State& state) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../runner/corvantis-pro");
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("three_hundred.cvt"));
    writeTextFile(song, CvtFile::encode(*songOfBars(300)));
    double sum = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        double settled = 0;
        const Start s = startOnce(program, song, home.path(), 40'000, &settled);
        if (s.pageVisibleMs < 0) {
            state.SkipWithError("the page did not become visible");
            return;
        }
        sum += settled;
    }
    state.counters["settled_rss_MB"] = sum / double(state.iterations());
}

// A later start with the start mode "start preset" and none chosen: the factory preset is copied into
// the presets folder and opened in the first tab; no question is asked. The time to the first frame
// that paints the sheet (input already reaches it under the splash) and to the first frame in which
// the user sees it with the splash gone.
void BM_StartWithTheFactoryPreset(benchmark::State& state) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../runner/corvantis-pro");
    Start sum{0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        QTemporaryDir home;
        {
            QSettings stored(home.filePath(QStringLiteral("config/Corvantis/Corvantis Pro.conf")),
                             QSettings::IniFormat);
            stored.setValue(QStringLiteral("cv.languagePrompted"), true);
            stored.setValue(QStringLiteral("cv.startView"), QStringLiteral("lastUsed"));
            stored.setValue(QStringLiteral("cv.startupMode"), QStringLiteral("startPreset"));
            stored.setValue(QStringLiteral("cv.askTitleOnNewSong"), false);
            stored.setValue(QStringLiteral("cv.tutorialAtStart"), false);
        }
        const Start s = startOnce(program, QString(), home.path(), 30'000);
        if (s.sheetFrameMs < 0 || s.pageVisibleMs < 0) {
            state.SkipWithError("the page did not become visible");
            return;
        }
        if (!QFileInfo::exists(
                home.filePath(QStringLiteral("Documents/Corvantis Projects/Presets/default.cvt")))) {
            state.SkipWithError("the factory preset was not copied into the presets folder");
            return;
        }
        state.SetIterationTime(s.sheetFrameMs / 1000.0);
        sum.firstFrameMs += s.firstFrameMs;
        sum.sheetFrameMs += s.sheetFrameMs;
        sum.pageVisibleMs += s.pageVisibleMs;
        sum.pageVisibleRssMb += s.pageVisibleRssMb;
    }
    const double n = double(state.iterations());
    state.counters["first_frame_ms"] = sum.firstFrameMs / n;
    state.counters["sheet_frame_ms"] = sum.sheetFrameMs / n;
    state.counters["page_visible_ms"] = sum.pageVisibleMs / n;
    state.counters["page_visible_rss_MB"] = sum.pageVisibleRssMb / n;
}

} // namespace

BENCHMARK(BM_StartWithTheFactoryPreset)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentWithThreeHundredBars)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

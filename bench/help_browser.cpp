// The help browser: its first opening with the full German outline (read, parse, build and paint the
// window), and one keystroke in its search field (search, rebuild the hit list, paint what changed, and
// for comparison the whole window), which must stay within a frame.
#include "dialogs/help/help_browser.h"
#include "gui_bench_main.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

using namespace cv;

namespace {

struct Window {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::de}, preferences};
    AppSettingsScope scope{settings};
    QWidget window;
    Window() {
        window.resize(1280, 820);
        window.show();
        QCoreApplication::processEvents();
    }
};

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void BM_HelpBrowserFirstOpening(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        // A fresh store each time: the file is read and parsed as at the first opening of a run.
        HelpOutlineStore store;
        showHelpBrowser(&w.window, w.scope, QStringLiteral("song-header/tonart"), &store);
        settle();
        auto* browser = w.window.findChild<HelpBrowser*>(QStringLiteral("HelpBrowser"));
        if (!browser || !browser->outline()) {
            state.SkipWithError("no help window");
            break;
        }
        QImage frame = w.window.grab().toImage();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(browser, &escape);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HelpBrowserFirstOpening)->Unit(benchmark::kMillisecond);

// One key in the search field: "ta" grows to "tak" (many hits), then back, each a change of the search
// text. `wholeWindow`: paint the whole window after it (the worst case); else paint what the key
// changes, the search field and the left pane with the new hit list, as the next frame does.
void searchKeystrokes(benchmark::State& state, bool wholeWindow) {
    Window w;
    HelpOutlineStore store;
    showHelpBrowser(&w.window, w.scope, std::nullopt, &store);
    settle();
    auto* search = w.window.findChild<QLineEdit*>(QStringLiteral("HelpBrowserSearch"));
    auto* left = w.window.findChild<QWidget*>(QStringLiteral("HelpBrowserLeft"));
    if (!search || !left) {
        state.SkipWithError("no search field");
        return;
    }
    search->setFocus();
    bool shortQuery = true;
    for (auto _ : state) {
        search->setText(shortQuery ? QStringLiteral("ta") : QStringLiteral("tak"));
        shortQuery = !shortQuery;
        // The layout requests the new list posted, as the event loop runs them before the frame.
        QCoreApplication::sendPostedEvents();
        if (wholeWindow) {
            QImage frame = w.window.grab().toImage();
            benchmark::DoNotOptimize(frame);
        } else {
            QImage field = search->grab().toImage();
            QImage pane = left->grab().toImage();
            benchmark::DoNotOptimize(field);
            benchmark::DoNotOptimize(pane);
        }
    }
}

void BM_HelpSearchKeystroke(benchmark::State& state) {
    searchKeystrokes(state, false);
}
BENCHMARK(BM_HelpSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_HelpSearchKeystrokeWholeWindow(benchmark::State& state) {
    searchKeystrokes(state, true);
}
BENCHMARK(BM_HelpSearchKeystrokeWholeWindow)->Unit(benchmark::kMillisecond);

} // namespace

CV_GUI_BENCHMARK_MAIN();

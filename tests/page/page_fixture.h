#pragma once
// A page with a tab's real buses and tool controllers, an in-memory settings store and a frame
// scheduler the test ends frames with.

#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "page/page_parts.h"
#include "platform/memory_preference_store.h"
#include "platform/timer_source.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "support/gui_app.h"

#include <memory>

namespace cv::test {

struct PageFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings;
    AppSettingsScope settingsScope{settings};
    FrameScheduler frames;
    TabBuses buses{frames};
    NotenAblage clipboard;
    FlagNotifier barsSelected;
    IntNotifier lineCount;
    PrintModeScope printScope{buses.printMode};
    ChordNotesModeScope chordNotesScope{buses.chordNotesMode};
    int broughtToFront = 0;
    // The page's timers and the clock its double clicks are timed on, both moved by the test.
    ManualTimerSource timers;
    long long clockMs = 1'000'000;
    std::unique_ptr<PageParts> page;

    explicit PageFixture(AppSettings initial = {}) : settings(initial, preferences) {
        page = makePageParts(inputs(), PageSheetServices{frames, settingsScope, &printScope, &chordNotesScope,
                                                         &timers, [this] { return clockMs; }});
    }

    PageSheetInputs inputs() {
        PageSheetInputs in = PageSheetInputs::ofTab(buses, barsSelected, lineCount);
        in.onBringToFront = [this] { ++broughtToFront; };
        in.clipboard = &clipboard;
        return in;
    }

    // Ends `n` frames, running the work posted on the event loop in between.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            frames.flush();
            runPosted();
        }
    }

    ~PageFixture() { page.reset(); }
};

} // namespace cv::test

#pragma once
// One document tab's page without a window, as the page benches drive it: the settings in memory,
// the frames, the tab's buses and scopes, and the page over them.

#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "page/page_parts.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"

#include <QCoreApplication>
#include <QWidget>
#include <memory>

// What a bench hands the tab besides its defaults.
struct PageTabSetup {
    cv::AppSettings settings{.schemeName = cv::CvSchemeName::hell};
    cv::AudioEngine* engine = nullptr;
    QWidget* focusWidget = nullptr;
    // The print look follows the page's requests for it, as the workspace's does (exports ask for it).
    bool printModeFollows = false;
};

struct PageTab {
    cv::MemoryPreferenceStore store;
    cv::AppSettingsController controller;
    cv::AppSettingsScope settings{controller};
    cv::FrameScheduler frames;
    cv::TabBuses buses{frames};
    cv::NotenAblage clipboard;
    cv::FlagNotifier barsSelected;
    cv::IntNotifier lineCount;
    cv::PrintModeScope printScope{buses.printMode};
    cv::ChordNotesModeScope chordNotesScope{buses.chordNotesMode};
    std::unique_ptr<cv::PageParts> page;

    explicit PageTab(PageTabSetup setup = {}) : controller(setup.settings, store) {
        cv::PageSheetInputs in = cv::PageSheetInputs::ofTab(buses, barsSelected, lineCount);
        in.clipboard = &clipboard;
        in.audioEngine = setup.engine;
        in.focusWidget = setup.focusWidget;
        if (setup.printModeFollows) {
            in.onPrintMode = [this](bool on) {
                if (on != (buses.printMode.variant() != cv::PrintModeVariant::off)) buses.printMode.toggle();
            };
        }
        page = cv::makePageParts(in, cv::PageSheetServices{frames, settings, &printScope, &chordNotesScope});
    }
    // Ends frames until the lines stop reporting new layouts.
    void settle() {
        for (int i = 0; i < 10 && frames.hasPending(); ++i)
            frames.flush();
    }
    // Ends frames and runs the work they post (an export posts its steps).
    void settleWithEvents() {
        for (int i = 0; i < 12; ++i) {
            frames.flush();
            QCoreApplication::processEvents();
        }
    }
};

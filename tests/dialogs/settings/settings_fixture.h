#pragma once
// The settings window over a shown window, with real preferences in memory (or a store given), a
// status overlay on a manual clock and scripted file dialogs.

#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "dialogs/dialog_test_window.h"
#include "dialogs/settings/settings_dialog.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/secure_bookmarks.h"
#include "platform/standard_folders.h"
#include "platform/timer_source.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"
#include "widgets/settings_kit.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace cv::test {

inline AppSettings englishSettings() {
    AppSettings s;
    s.language = AppLanguage::en;
    return s;
}

struct SettingsFixture {
    QTemporaryDir home;
    MemoryPreferenceStore memory;
    PreferenceStore& preferences;
    AppSettingsController controller;
    AppSettingsScope scope{controller};
    ManualTimerSource clock;
    StatusOverlayController status{clock};
    StatusOverlayScope statusScope{status};
    FrameScheduler frames;
    ScriptedFileDialogs fileDialogs;
    PathBookmarkService bookmarkService;
    CvSecureBookmarks bookmarks{bookmarkService};
    FixedStandardFolders folders{home.filePath(QStringLiteral("Documents")),
                                 home.filePath(QStringLiteral("Support"))};
    PresetStore presets{bookmarks, folders};
    DialogWindow w;
    bool closed = false;

    explicit SettingsFixture(AppSettings start = englishSettings(), PreferenceStore* store = nullptr)
        : preferences(store ? *store : memory), controller(start, preferences) {}

    SettingsDialogServices services() {
        return {.settings = &scope,
                .status = &statusScope,
                .frames = &frames,
                .fileDialogs = &fileDialogs,
                .bookmarks = &bookmarks,
                .presets = &presets};
    }
    void open(SettingsDialogOptions options = {}) {
        closed = false;
        showSettingsDialog(&w.window, services(), options).then(&w.guard, [this](const Done&) {
            closed = true;
        });
        settle();
    }
    SettingsDialog* dialog() const { return w.find<SettingsDialog>(QStringLiteral("SettingsDialog")); }
    // The shown control of that name: what a rebuild replaced may wait hidden for its deletion.
    template <class W = QWidget> W* control(const QString& name) const {
        SettingsDialog* d = dialog();
        if (!d || !d->body()) return nullptr;
        for (W* w : d->body()->findChildren<W*>(name))
            if (w->isVisibleTo(d)) return w;
        return nullptr;
    }
    // Chooses entry `index` as the user does: the drop-down reports it activated.
    // The shown widget of that name anywhere in the window.
    template <class W = QWidget> W* shown(const QString& name) const {
        for (W* widget : w.window.findChildren<W*>(name))
            if (widget->isVisibleTo(&w.window)) return widget;
        return nullptr;
    }
    void choose(const QString& name, int index) {
        QComboBox* combo = control<QComboBox>(name);
        ASSERT_NE(combo, nullptr) << name.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        settle();
    }
    void clickControl(const QString& name) {
        QWidget* widget = control(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        // Scrolled into view first: a click lands only where the control is shown.
        dialog()->scrollArea()->ensureWidgetVisible(widget);
        settle();
        click(widget);
    }
    QVariant stored(const QString& key) {
        controller.flushPendingWrite();
        return preferences.rawValue(key);
    }
};

} // namespace cv::test

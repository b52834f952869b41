#pragma once
// The settings window: a movable panel with the General, Print, Appearance and Audio tabs, a reset
// to the factory values and a Close button. Every control writes its change at once through the
// settings controller; nothing is applied on closing. The panel rebuilds from the preferences after
// every change, so a new language or colour scheme shows in it at once.

#include "platform/async_result.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace cv {

class AppSettingsController;
class AppSettingsScope;
class CvDragHandle;
class CvSecureBookmarks;
class CvStrings;
class FileDialogs;
class FrameScheduler;
class MidiInputController;
class PresetStore;
class PrintModeController;
class StatusOverlayScope;
struct AppSettings;

// What the window works with; each must outlive it. Without file dialogs the folder and preset
// choices open nothing; without a status overlay no message follows a change of the note-input
// scheme.
struct SettingsDialogServices {
    AppSettingsScope* settings = nullptr;
    const StatusOverlayScope* status = nullptr;
    FrameScheduler* frames = nullptr;
    FileDialogs* fileDialogs = nullptr;
    const CvSecureBookmarks* bookmarks = nullptr;
    const PresetStore* presets = nullptr;
};

struct SettingsDialogOptions {
    int initialTab = 0; // 0 General, 1 Print, 2 Appearance, 3 Audio
    // Without it the Audio tab says MIDI input is not available.
    MidiInputController* midi = nullptr;
    // Without it the Print tab has no print-variant row.
    PrintModeController* printMode = nullptr;
};

// What a tab is built from.
struct SettingsTabContext {
    const CvStrings& strings;
    const AppSettings& settings;
    AppSettingsController& controller;
    const SettingsDialogServices& services;
    const SettingsDialogOptions& options;
};

enum class SettingsTab { general = 0, print = 1, appearance = 2, audio = 3 };

// Opens the window over the window of `context`. Completes after it has closed and, when the
// note-input scheme changed meanwhile, the status overlay has been told the new one.
AsyncResult<Done> showSettingsDialog(QWidget* context, SettingsDialogServices services,
                                     SettingsDialogOptions options = {});

class SettingsDialog : public QWidget {
    Q_OBJECT
  public:
    SettingsDialog(SettingsDialogServices services, SettingsDialogOptions options, QWidget* area,
                   std::function<void()> close);

    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int index);
    const std::optional<QPointF>& draggedPosition() const { return dragged_; }
    bool isDragging() const { return dragging_; }
    // Where the panel stands in an area of `area` size.
    QPoint shownPosition(QSize area) const;
    CvDragHandle* grip() const { return grip_; }
    // The body of the selected tab (none for an index outside the tabs).
    QWidget* body() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // How often the panel was rebuilt after a change of the preferences.
    int rebuildCount() const { return rebuilds_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuild();
    QWidget* buildTabBar(const CvStrings& strings, QWidget* parent);
    QWidget* buildBody(const SettingsTabContext& context);
    QWidget* buildButtonRow(const CvStrings& strings, QWidget* parent);
    QSize areaSize() const;
    void panUpdate(QPointF delta);
    void panEnd();
    void confirmReset();

    SettingsDialogServices services_;
    SettingsDialogOptions options_;
    QPointer<QWidget> area_;
    std::function<void()> close_;
    int tabIndex_;
    std::optional<QPointF> dragged_;
    bool dragging_ = false;
    int rebuilds_ = 0;
    CvDragHandle* grip_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr; // title, tab bar, body and buttons: made anew at every rebuild
    QScrollArea* scroll_ = nullptr;
};

} // namespace cv

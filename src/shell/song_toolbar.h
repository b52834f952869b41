#pragma once
// The song toolbar: the vertical column of song tools at the left of the sheet area. Its buttons post
// the sheet's actions on the tab's song-tools bus or switch the tab's tool controllers (ending every
// other tool first), open the jump, barline and notes flyouts and the section label popup, and take
// the bus requests that are the column's own. Its width is dragged between 60 and 140.

#include "buses/edit_request_buses.h"
#include "buses/song_info_bus.h"
#include "buses/tool_mode_controllers.h"
#include "buses/view_flags.h"
#include "model/marker_kind.h"
#include "platform/timer_source.h"
#include "shell/song_toolbar_button.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace cv {

class AppSettingsScope;
class HelpController;

// The active tab's objects the column works with.
struct SongToolbarInputs {
    VoltaModeController* volta = nullptr;
    SectionModeController* section = nullptr;
    TextToolController* textTool = nullptr;
    NoteEditModeController* noteEdit = nullptr;
    ChordNotesMode* chordNotesMode = nullptr;
    MarkerPlaceController* markerPlace = nullptr;
    CutModeController* cutMode = nullptr;
    SongToolsBus* songTools = nullptr;
    SongInfoBus* songInfo = nullptr;
};

class CvSongToolbar : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kMinWidth = 60;
    static constexpr double kMaxWidth = 140;
    static constexpr double kStartWidth = 72;

    CvSongToolbar(AppSettingsScope& settings, TimerSource& timers, HelpController* help,
                  QWidget* parent = nullptr);
    ~CvSongToolbar() override;

    // Another tab became active: the listeners move to its objects; width and hover stay.
    void setInputs(SongToolbarInputs inputs);
    const SongToolbarInputs& inputs() const { return in_; }
    // The settings window the notes flyout's last row opens; none: the row does nothing.
    void setOpenSettings(std::function<void()> open) { openSettings_ = std::move(open); }

    double columnWidth() const { return width_; }
    // A drag on the right edge's strip by dx.
    void dragWidthBy(double dx);
    bool hovered() const { return hovered_; }
    // The button of a help id ("st.noten", …).
    StBtn* button(const QString& helpId) const;
    QWidget* resizeStrip() const { return strip_; }
    bool sectionPopupOpen() const { return static_cast<bool>(closeSectionPopup_); }

    void cancelAllTools();
    void activateMarker(MarkerKind kind);
    void toggleMarker(MarkerKind kind);
    void toggleVoltaMode();
    void handleWdhShortcut();
    void openSectionPopup();
    // What choosing `value` in the notes button's flyout does.
    void chooseNotenFlyoutRow(const QString& value);

  protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void build();
    void refresh();
    // Hands new inputs to the buttons bound to one of `sources` (a mask of notifiers).
    void refreshBound(unsigned sources);
    void onToolsBusChanged();
    void attach();
    void detach();
    void tapFlyoutButton(const QString& helpId);
    void showTieMessage(const QString& text);

    AppSettingsScope& settings_;
    TimerSource& timers_;
    HelpController* help_;
    SongToolbarInputs in_;
    QList<QMetaObject::Connection> listeners_;
    double width_ = kStartWidth;
    bool hovered_ = false;
    // The colours of the strip behind the buttons when it was last asked to repaint.
    std::pair<QRgb, QRgb> paintedLook_{0, 0};
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QWidget* strip_ = nullptr;
    std::map<QString, StBtn*> buttons_;
    std::vector<StBtn*> rowButtons_; // in row order
    std::function<void()> closeSectionPopup_;
    std::function<void()> openSettings_;
};

} // namespace cv

#pragma once
// The tabs of the settings window, each built anew from the preferences in force. A tab keeps no
// state: its controls call the settings controller, which stores the change and rebuilds it.

#include "dialogs/settings/settings_dialog.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace cv {

QWidget* buildGeneralTab(const SettingsTabContext& context);
QWidget* buildPrintTab(const SettingsTabContext& context);
QWidget* buildAppearanceTab(const SettingsTabContext& context);
QWidget* buildAudioTab(const SettingsTabContext& context);

// "512 (≈ 12 ms)": the frame count and its duration at 44.1 frames per millisecond.
QString bufferSizeLabel(int frames);

// The text split into runs of note characters (true) and the words between them (false).
std::vector<std::pair<QString, bool>> largeGlyphRuns(const QString& text);

// A column that stacks a tab's entries with the gaps its rows ask for.
class SettingsColumn {
  public:
    explicit SettingsColumn(const QString& name);
    QWidget* widget() const { return widget_; }
    void header(const QString& title);
    // Every row but the last is followed by a 16-pixel gap (below its note when it has one).
    void row(QWidget* row);
    void note(QWidget* note, int gapAbove = 6);
    void gap(int pixels);

  private:
    void flushGap();
    QWidget* widget_;
    bool gapPending_ = false;
    bool firstHeader_ = true;
};

} // namespace cv

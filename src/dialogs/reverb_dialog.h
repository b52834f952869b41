#pragma once
// The reverb panel: the playback reverb on or off, its room size, damping and dry/wet mix. Every
// change is stored at once through the settings controller; there is nothing to apply or undo.

#include "platform/async_result.h"

#include <QAbstractButton>
#include <QWidget>

namespace cv {

class AppSettingsScope;

// The value × 100 rounded half away from zero, then "%": 0.125 reads "13%".
QString reverbPercent(double value);

// A continuous slider from 0 to 1: a 3-pixel track, accent up to the value and mid border after
// it, an accent thumb. `onChanged` gets every value of a drag.
class ReverbSlider : public QWidget {
    Q_OBJECT
  public:
    ReverbSlider(double value, std::function<void(double)> onChanged, QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);
    // The value a press at `x` sets.
    double valueAt(double x) const;
    QSize sizeHint() const override { return {200, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void drag(double x);
    double value_;
    bool dragging_ = false;
    std::function<void(double)> onChanged_;
};

// An on/off switch; its active thumb in the accent colour.
class ReverbSwitch : public QAbstractButton {
    Q_OBJECT
  public:
    ReverbSwitch(bool on, std::function<void(bool)> onToggled, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// Opens the panel over the window of `context`; completes when it has closed.
AsyncResult<Done> showReverbDialog(QWidget* context, AppSettingsScope& settings);

} // namespace cv

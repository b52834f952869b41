#pragma once
// The two steppers the sheet shows in a popup beside the pointer: how often a repeat is played, and
// how many passes the first ending of a volta group covers. Each keeps its number inside its bounds
// and hands every change on at once.

#include "widgets/number_stepper.h"

#include <functional>

namespace cv {

class RepeatCountStepper : public QWidget {
    Q_OBJECT
  public:
    // Starts at the stored count when above 1, else at 2.
    RepeatCountStepper(int initial, std::function<void(int)> onChanged, QWidget* parent = nullptr);
    int count() const { return count_; }
    NumberStepper* stepper() const { return stepper_; }

  private:
    void set(int n);
    int count_;
    std::function<void(int)> onChanged_;
    NumberStepper* stepper_;
};

class VoltaPassStepper : public QWidget {
    Q_OBJECT
  public:
    // Starts at the stored number of passes when above 0, else at 1.
    VoltaPassStepper(int initial, std::function<void(int)> onChanged, QWidget* parent = nullptr);
    int passes() const { return k_; }
    NumberStepper* stepper() const { return stepper_; }

  private:
    void set(int n);
    int k_;
    std::function<void(int)> onChanged_;
    NumberStepper* stepper_;
};

} // namespace cv

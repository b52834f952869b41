#pragma once
// The small up and down arrows of the steppers on the sheet and in the song dialogs, and the stepper
// they make with a value beside them. A tap anywhere in an arrow's box is one step; holding does not
// repeat. The stepper keeps no value of its own: its owner decides each step and shows the result.

#include "theme/cv_text_style.h"

#include <QWidget>
#include <functional>

namespace cv {

class StepArrow : public QWidget {
    Q_OBJECT
  public:
    StepArrow(bool up, std::function<void()> onTap, QSize box, QColor color, QWidget* parent = nullptr);
    bool pointsUp() const { return up_; }
    QSize sizeHint() const override { return box_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    bool up_;
    std::function<void()> onTap_;
    QSize box_;
    QColor color_;
    bool pressed_ = false;
};

struct NumberStepperLook {
    CvTextStyle text;
    int valueBoxWidth = 0; // 0: the text takes its own width, left of the arrows
    int gap = 4;           // between the value and the arrows
    QSize arrowBox{18, 14};
    QColor arrowColor;
};

// The value's text, then a column of the up arrow above the down arrow.
class NumberStepper : public QWidget {
    Q_OBJECT
  public:
    NumberStepper(const NumberStepperLook& look, std::function<void()> up, std::function<void()> down,
                  QWidget* parent = nullptr);
    // An empty text shows the arrows alone (the gap stays).
    void setText(const QString& text);
    QString text() const { return text_; }
    StepArrow* upArrow() const { return up_; }
    StepArrow* downArrow() const { return down_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int textBoxWidth() const;
    NumberStepperLook look_;
    QString text_;
    StepArrow* up_;
    StepArrow* down_;
};

} // namespace cv

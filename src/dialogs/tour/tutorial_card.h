#pragma once
// The guided tour's card: the header with the word "Tutorial", the step counter and the close
// button; the logo tile on the welcome step; the step's title and its paragraphs; Back and
// Next (Done on the last step); and the switch that shows the tour at start-up, which stores the
// setting at once while the tour goes on.

#include <QWidget>

#include <functional>

namespace cv {

class AppSettingsScope;
struct TutorialStep;

struct TutorialCardActions {
    std::function<void()> back;
    std::function<void()> next;
    std::function<void()> close;
};

class TutorialCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 340;

    // Card of step `index` (0-based) of `count`; sized for its width at once.
    TutorialCard(AppSettingsScope& settings, const TutorialStep& step, int index, int count,
                 TutorialCardActions actions, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace cv

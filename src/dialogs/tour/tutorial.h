#pragma once
// The guided tour over the live window: a veil with a hole around the part the current step explains,
// the picture of a menu below its trigger on the menu steps, and the card with the step's text. One
// runs at a time (the frame owns the running tour); the arrow keys, Return and Escape work it as well
// as the card's buttons. Nothing under the veil can be clicked while it runs.

#include "dialogs/tour/tutorial_card.h"
#include "platform/async_result.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace cv {

class AppSettingsScope;
class FrameScheduler;
class HelpController;
struct TutorialStep;

// The tour that runs now, at most one: its owner (the application's frame) hands it to every start.
class RunningTour {
  public:
    bool isRunning() const { return current_->has_value(); }

  private:
    friend AsyncResult<Done> showTutorial(RunningTour&, QWidget*, AppSettingsScope&, FrameScheduler&,
                                          HelpController*);
    // Shared with the open tour's close action, which may outlive the owner.
    std::shared_ptr<std::optional<AsyncCompleter<Done>>> current_ =
        std::make_shared<std::optional<AsyncCompleter<Done>>>();
};

// Starts the tour over the window of `context` and completes when it closes. While `running` runs a
// tour, its result comes back and nothing else happens. Without a help controller the tour has no
// targets: every card stands centred on a full veil.
AsyncResult<Done> showTutorial(RunningTour& running, QWidget* context, AppSettingsScope& settings,
                               FrameScheduler& frames, HelpController* help = nullptr);

// The overlay itself; showTutorial puts it on the window's modal host.
class TutorialLayer : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFadeInMs = 450;

    TutorialLayer(AppSettingsScope& settings, FrameScheduler& frames, HelpController* help,
                  std::span<const TutorialStep> steps, std::function<void()> onClose,
                  QWidget* parent = nullptr);
    ~TutorialLayer() override;

    int index() const { return index_; }
    void go(int index);
    // Moves on, or closes after the last step.
    void next();
    void back() { go(index_ - 1); }

    // In this widget's coordinates: the current step's target, the row of menu pictures, and the
    // hole (their union grown by 4 pixels).
    std::optional<QRectF> stepRect() const { return stepRect_; }
    std::optional<QRectF> menuRect() const { return menuRect_; }
    std::optional<QRectF> hole() const;
    TutorialCard* card() const { return card_; }
    QWidget* menuRow() const { return menuRow_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void scheduleMeasure();
    void measure();
    void measureMenus();
    void buildCard();
    void placeCard();
    void clearMenus();
    std::optional<QRectF> fromWindow(const std::optional<QRectF>& rect) const;

    AppSettingsScope& settings_;
    FrameScheduler& frames_;
    QPointer<HelpController> help_;
    std::span<const TutorialStep> steps_;
    std::function<void()> onClose_;
    int index_ = 0;
    std::optional<QRectF> stepRect_;
    std::optional<QRectF> menuRect_;
    QPointer<QWidget> menuRow_;
    QPointer<TutorialCard> card_;
    bool measurePending_ = false;
    bool fadeStarted_ = false;
    QVariantAnimation* fade_ = nullptr;
};

} // namespace cv

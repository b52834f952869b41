#pragma once
// The status message as a small pill: a coloured dot, the text and a countdown bar that runs down
// while the message stays. It fades in when a message appears and out when it goes; a newer
// message replaces the text at once. It takes no pointer input, so the sheet below stays usable.

#include "buses/status_overlay_controller.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace cv {

class CvStatusOverlay : public QWidget {
    Q_OBJECT
  public:
    // Room around the pill for its shadow; the pill's top-left lies this far inside the widget.
    static constexpr int kMargin = 12;

    CvStatusOverlay(const StatusOverlayScope& scope, QWidget* parent = nullptr);

    // Puts the pill's top-left corner at `pillTopLeft` of the parent.
    void placePill(QPoint pillTopLeft);

    bool pillShown() const { return content_.has_value(); }
    QString text() const { return content_ ? content_->text : QString(); }
    bool danger() const { return content_ && content_->danger; }
    // 0 when a message starts, 1 when its time ran out.
    double countdown() const;
    // 1 while shown, 0 when gone; in between while fading.
    double visibility() const { return visibility_; }
    QVariantAnimation* countdownAnimation() const { return countdown_; }
    QVariantAnimation* fadeAnimation() const { return fade_; }
    QRectF pillRect() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    struct Content {
        QString text;
        bool danger = false;
        int showCount = 0;
    };
    void rebuild();
    void fadeTo(double target);
    QSizeF pillSize() const;

    QPointer<StatusOverlayController> controller_;
    std::optional<Content> content_; // also kept while the pill fades out
    bool leaving_ = false;
    double visibility_ = 0;
    QVariantAnimation* countdown_;
    QVariantAnimation* fade_;
    QPoint pillTopLeft_{12, 12};
};

} // namespace cv

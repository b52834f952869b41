/*
 * Shows the controller's current message as a pill that fades in, counts down and fades out. Each
 * change signal leads to a rebuild, which copies the message, sizes the widget and starts the
 * animations as needed; their ticks then ask for repaints. Painting reads only that copy and the
 * animation values, so the text can outlive the controller's message until the fade-out ends.
 */
#include "widgets/cv_status_overlay.h"

#include "theme/cv_colors.h"
#include "theme/cv_scheme.h"
#include "widgets/text_paint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace cv {

namespace {

constexpr double kPillPadX = 10;
constexpr double kPillPadY = 5;
constexpr double kDot = 9;
constexpr double kGap = 8;
constexpr double kMaxText = 520;

CvTextStyle pillText() {
    return {.color = CvColors::text(), .size = 12, .lineHeight = 1.35};
}

// A blurred disc approximated by rings fading outwards.
void paintGlow(QPainter& p, QPointF centre, double radius, double blur, QColor color) {
    const int steps = 8;
    const double alpha = color.alphaF();
    for (int i = steps; i >= 1; --i) {
        const double t = double(i) / steps;
        QColor c = color;
        // The discs overlap, so opacity builds up towards the centre: the outermost adds nothing,
        // and all eight factors sum to 0.875 of the colour's alpha.
        c.setAlphaF(static_cast<float>(alpha * (1 - t) * 2.0 / steps));
        p.setBrush(c);
        p.drawEllipse(centre, radius + blur * t, radius + blur * t);
    }
}

} // namespace

CvStatusOverlay::CvStatusOverlay(const StatusOverlayScope& scope, QWidget* parent)
    : QWidget(parent), controller_(&scope.of()), countdown_(new QVariantAnimation(this)),
      fade_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    countdown_->setStartValue(0.0);
    countdown_->setEndValue(1.0);
    connect(countdown_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        visibility_ = v.toDouble();
        update();
    });
    // A completed fade-in ends here too; only a fade-out, marked by leaving_, may clear the
    // content.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (leaving_) {
            // Gone: the countdown goes with the pill.
            leaving_ = false;
            content_.reset();
            countdown_->stop();
            resize(0, 0);
        }
    });
    connect(controller_, &StatusOverlayController::changed, this, &CvStatusOverlay::rebuild);
    // Picks up a message that was already up before the signal was connected.
    rebuild();
}

void CvStatusOverlay::placePill(QPoint pillTopLeft) {
    pillTopLeft_ = pillTopLeft;
    move(pillTopLeft - QPoint(kMargin, kMargin));
}

double CvStatusOverlay::countdown() const {
    return countdown_->currentValue().isValid() ? countdown_->currentValue().toDouble() : 0.0;
}

QSizeF CvStatusOverlay::pillSize() const {
    if (!content_) return {};
    // Painting lays the text out with the same style and width limit; the two must agree or the
    // text would not fit the pill.
    const TextBlock block = layoutText(content_->text, pillText(), kMaxText);
    const double h = std::max(kDot, block.height);
    // A text 100 wide and 16 high gives 10 + 9 + 8 + 100 + 10 = 137 by 5 + 16 + 5 = 26.
    return {kPillPadX + kDot + kGap + block.width + kPillPadX, kPillPadY + h + kPillPadY};
}

QRectF CvStatusOverlay::pillRect() const {
    return {QPointF(kMargin, kMargin), pillSize()};
}

void CvStatusOverlay::fadeTo(double target) {
    fade_->stop();
    // Starting from the current visibility lets a fade turn round midway without a jump.
    fade_->setStartValue(visibility_);
    fade_->setEndValue(target);
    if (target > visibility_) {
        fade_->setDuration(180);
        fade_->setEasingCurve(QEasingCurve::OutCubic);
    } else {
        fade_->setDuration(900);
        fade_->setEasingCurve(QEasingCurve::InOutCubic);
    }
    fade_->start();
}

void CvStatusOverlay::rebuild() {
    if (!controller_) return;
    const auto& message = controller_->message();
    if (!message) {
        // Further changes without a message leave a running fade-out alone instead of starting it
        // over.
        if (content_ && !leaving_) {
            leaving_ = true;
            fadeTo(0);
        }
        return;
    }
    // A new show count restarts the bar even for the same text; a change under the same count
    // swaps the content and lets the bar run on.
    const bool restart = !content_ || leaving_ || content_->showCount != controller_->showCount();
    const bool appearing = !content_ || leaving_;
    // Must be set before pillSize(), which measures the text held here.
    content_ = Content{*message, controller_->danger(), controller_->showCount()};
    leaving_ = false;
    const QSizeF pill = pillSize();
    // Rounded up so that no fraction of the pill is cut off; the margin on both sides holds the
    // shadow.
    resize(static_cast<int>(std::ceil(pill.width())) + 2 * kMargin,
           static_cast<int>(std::ceil(pill.height())) + 2 * kMargin);
    move(pillTopLeft_ - QPoint(kMargin, kMargin));
    if (restart) {
        countdown_->stop();
        countdown_->setDuration(static_cast<int>(std::max<qint64>(1, controller_->duration().count())));
        countdown_->start();
    }
    if (appearing) fadeTo(1);
    update();
}

void CvStatusOverlay::paintEvent(QPaintEvent*) {
    if (!content_ || visibility_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(visibility_);
    const QRectF pill = pillRect();
    // Slides between 15 % of its height above its place and the place itself.
    p.translate(0, -(1 - visibility_) * 0.15 * pill.height());

    // Shadow: black at 25 %, 2 px down, blurred over 8 px.
    p.setPen(Qt::NoPen);
    for (int i = 8; i >= 1; --i) {
        const double t = i / 8.0;
        // Halfway out, at t = 0.5, the alpha is 255 * 0.25 * 0.5 * 2 / 8, rounded to 8; the
        // outermost ring has none.
        p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(255 * 0.25 * (1 - t) * 2 / 8))));
        const QRectF r = pill.translated(0, 2).adjusted(-8 * t, -8 * t, 8 * t, 8 * t);
        p.drawRoundedRect(r, 14 + 8 * t, 14 + 8 * t);
    }

    QPainterPath outline;
    outline.addRoundedRect(pill, 14, 14);
    QColor fill = CvColors::panelBg();
    fill.setAlphaF(fill.alphaF() * 0.92f);
    p.fillPath(outline, fill);
    p.save();
    // The clip makes the countdown bar follow the rounded bottom corners; it is lifted before the
    // border is drawn.
    p.setClipPath(outline);

    const CvTextStyle style = pillText();
    const TextBlock block = layoutText(content_->text, style, kMaxText);
    const double rowH = std::max(kDot, block.height);
    const QPointF dotCentre(pill.left() + kPillPadX + kDot / 2, pill.top() + kPillPadY + rowH / 2);
    paintGlow(p, dotCentre, kDot / 2, 4,
              content_->danger ? withOpacity(0xC0696B, 0.55) : withOpacity(0x3FAA6E, 0.60));
    p.setBrush(content_->danger ? CvColors::dangerMuted() : CvColors::success());
    p.drawEllipse(dotCentre, kDot / 2, kDot / 2);
    paintTextBlock(
        p, block, style,
        QPointF(pill.left() + kPillPadX + kDot + kGap, pill.top() + kPillPadY + (rowH - block.height) / 2));

    // The countdown bar shrinks from the left towards the right edge.
    QColor bar = CvColors::success();
    bar.setAlphaF(0.8f);
    // At a countdown of 0.25 a pill 200 wide has a bar of 150, starting 50 from its left edge.
    const double w = (1 - countdown()) * pill.width();
    p.fillRect(QRectF(pill.right() - w, pill.bottom() - 2.5, w, 2.5), bar);
    p.restore();

    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, the 1-pixel line lies wholly inside the pill.
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

} // namespace cv

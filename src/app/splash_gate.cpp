#include "app/splash_gate.h"

#include "theme/cv_colors.h"
#include "widgets/small_controls.h"

#include <QVBoxLayout>

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

namespace cv {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashScreen"));
    // The word mark's logo picture does not exist yet: its place on the card stays empty.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new CvWordmark(kWordmarkSize, QImage(), this), 0, Qt::AlignCenter);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    // The scheme in force, not the colours a transition shows on the way to it.
    QPainter(this).fillRect(rect(), CvColors::inForce().appBg);
}

SplashGate::SplashGate(TimerSource& timers,
                       const std::function<QWidget*(const SplashDoneScope&, QWidget*)>& makeChild,
                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SplashGate"));
    child_ = makeChild(scope_, this);

    // The upper layer: the whole area, never hit by the pointer, never focused.
    splash_ = new SplashScreen(this);
    splash_->setAttribute(Qt::WA_TransparentForMouseEvents);
    splash_->setFocusPolicy(Qt::NoFocus);
    opacity_ = new QGraphicsOpacityEffect(splash_);
    opacity_->setOpacity(1.0);
    splash_->setGraphicsEffect(opacity_);
    splash_->raise();

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kFadeMs);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (opacity_) opacity_->setOpacity(v.toDouble());
    });
    connect(fade_, &QVariantAnimation::finished, this, [this] { finishFade(); });

    timer_ = timers.startOneShot(kShowTime, [this] { startFade(); });
}

SplashGate::~SplashGate() {
    timer_.reset();
    done_.complete(Done{});
}

void SplashGate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (child_) child_->setGeometry(rect());
    if (splash_) splash_->setGeometry(rect());
}

void SplashGate::startFade() {
    fading_ = true;
    fade_->start();
}

void SplashGate::finishFade() {
    if (!fading_) return;
    delete splash_;
    splash_ = nullptr;
    opacity_ = nullptr;
    done_.complete(Done{});
}

} // namespace cv

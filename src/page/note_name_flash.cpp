/*
 * Measures the name once to fix the box, then waits on a one-shot timer that starts an opacity
 * animation. Painting and measuring share one font function, so the text fits the box worked out
 * for it.
 */
#include "page/note_name_flash.h"

#include "theme/cv_colors.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace cv {

namespace {

QFont flashFont() {
    QFont f(QStringLiteral("IBM Plex Sans"));
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

NoteNameFlashItem::NoteNameFlashItem(const QString& name, int serial, double centreX, double top,
                                     TimerSource* timers, QGraphicsItem* parent)
    : QGraphicsObject(parent), name_(name), serial_(serial) {
    setAcceptedMouseButtons(Qt::NoButton);
    const QFontMetricsF m(flashFont());
    box_ = QRectF(0, 0, m.horizontalAdvance(name_) + 10, m.height() + 4);
    placeAt(centreX, top);
    // Held, then faded; the timer and the animation go with the item.
    if (!timers) {
        // ownTimers_ is declared before hold_, so on destruction the pending timer goes before the
        // source it came from.
        ownTimers_ = std::make_unique<QtTimerSource>();
        timers = ownTimers_.get();
    }
    hold_ = timers->startOneShot(std::chrono::milliseconds(kHoldMs), [this] {
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(kFadeMs);
        // The fade drops fast and ends gently: halfway, at 250 ms, the opacity is already down to
        // 0.125.
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setOpacity(v.toDouble()); });
        fade_ = fade;
        // The animation deletes itself at the end, which clears fade_. The item stays in its scene
        // at opacity 0 until its owner removes it.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

NoteNameFlashItem::~NoteNameFlashItem() = default;

void NoteNameFlashItem::placeAt(double centreX, double top) {
    setPos(centreX - box_.width() / 2, top);
}

void NoteNameFlashItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(CvColors::accentBorder(), 1));
    p->setBrush(CvColors::accentLight());
    // The half-unit inset keeps the 1-wide border inside box_, which is also the bounding
    // rectangle.
    p->drawRoundedRect(box_.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p->setPen(CvColors::accent());
    p->setFont(flashFont());
    p->drawText(box_, Qt::AlignCenter, name_);
}

} // namespace cv

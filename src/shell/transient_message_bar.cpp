/*
 * Draws one message over the bottom of its parent and hides it when its timer fires. Both
 * showMessage overloads end in the one taking a Text, which presents the message at once or,
 * during a hold, parks it in the single waiting slot. The end of the hold empties that slot and
 * presents what was in it, so the timer starts only when the bar is shown.
 */
#include "shell/transient_message_bar.h"

#include "theme/cv_colors.h"

#include <QEvent>
#include <QPainter>

namespace cv {

namespace {
constexpr int kBarHeight = 40;
constexpr int kMargin = 16;
} // namespace

TransientMessageBar::TransientMessageBar(TimerSource& timers, QWidget* parent)
    : QWidget(parent), timers_(timers) {
    setObjectName(QStringLiteral("TransientMessageBar"));
    parent->installEventFilter(this);
    hide();
}

void TransientMessageBar::showMessage(const QString& text, std::chrono::milliseconds duration) {
    showMessage([text] { return text; }, duration);
}

void TransientMessageBar::showMessage(Text text, std::chrono::milliseconds duration) {
    if (holding_) {
        waiting_ = Waiting{std::move(text), duration};
        return;
    }
    present(text, duration);
}

void TransientMessageBar::holdUntil(const AsyncResult<Done>& visible) {
    if (visible.isComplete()) return;
    holding_ = true;
    visible.then(this, [this](const Done&) {
        holding_ = false;
        if (auto w = std::exchange(waiting_, std::nullopt)) present(w->text, w->duration);
    });
}

void TransientMessageBar::present(Text text, std::chrono::milliseconds duration) {
    text_ = std::move(text);
    place();
    show();
    raise();
    // While the bar is already visible, show() changes nothing, so the repaint with the new text
    // has to be requested.
    update();
    timer_ = timers_.startOneShot(duration, [this] {
        hide();
        text_ = nullptr;
    });
}

void TransientMessageBar::place() {
    const QWidget* host = parentWidget();
    // A host of 800 by 600 gives x 16, y 544 and width 768; one narrower than 32 gives width 0.
    setGeometry(kMargin, host->height() - kBarHeight - kMargin, std::max(0, host->width() - 2 * kMargin),
                kBarHeight);
}

bool TransientMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    // The parent must still receive its own events.
    return false;
}

void TransientMessageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(CvColors::panelBg());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(CvColors::text());
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace cv

/*
 * Opens a root popup and carries it to its single answer, and paints the small hint box. The
 * caller takes the turn guard first, since open does not check it. open then points choosing and
 * dismissing at one shared completion, moves the config into a new PopupLevel and hands out the
 * dismiss function. The toast uses one style and one wrap width for both its size and its
 * painting, so the box fits the text.
 */
#include "widgets/popups.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "widgets/text_paint.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace cv {
namespace popup {

namespace {
bool turnGuard = false;
} // namespace

bool takeTurnGuard() {
    // Only the call that sets the flag queues the reset, so refused calls add nothing to the event
    // queue.
    if (turnGuard) return false;
    turnGuard = true;
    // Cleared by the next queued call, so every further open in this turn (a second handler of the
    // same click or key) is refused.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { turnGuard = false; }, Qt::QueuedConnection);
    return true;
}

QString closeRowText(const QWidget* context) {
    // The settings scope provided above the view, else one the application holds, else the
    // language settings start with.
    if (const AppSettingsScope* scope = AppSettingsScope::nearest(context))
        return CvStrings::of(*scope).menuCloseAction();
    if (const AppSettingsScope* scope = AppSettingsScope::nearest(QCoreApplication::instance()))
        return CvStrings::of(*scope).menuCloseAction();
    return CvStrings(AppSettings{}.language).menuCloseAction();
}

void open(QWidget* context, Config config, std::function<void(const std::any&)> answer,
          std::function<void(Dismiss)> onReady) {
    QWidget* host = context ? context->window() : nullptr;
    // With no window to lie over, the answer comes synchronously as an empty value, and onReady is
    // not called.
    if (!host) {
        answer(std::any{});
        return;
    }
    // The first completion wins; it removes the overlay, then answers.
    struct Completion {
        bool done = false;
        // A guarded pointer: if the level is destroyed some other way it becomes null and the
        // close is skipped, while the answer still goes out.
        QPointer<PopupLevel> level;
        std::function<void(const std::any&)> answer;
    };
    // Shared, because choose, dismiss and the function given to onReady each hold a copy and must
    // see the same done flag.
    auto completion = std::make_shared<Completion>();
    completion->answer = std::move(answer);
    auto complete = [completion](const std::any& v) {
        if (completion->done) return;
        // Set before closing, so a dismiss that arrives while the level closes returns above
        // instead of answering a second time.
        completion->done = true;
        if (completion->level) completion->level->close();
        completion->answer(v);
    };
    config.choose = complete;
    config.dismiss = [complete] { complete(std::any{}); };
    // Copied out now, because the next line moves the config away.
    const Dismiss dismiss = config.dismiss;
    completion->level = new PopupLevel(host, std::move(config));
    if (onReady) onReady(dismiss);
}

} // namespace popup

namespace {

CvTextStyle toastStyle() {
    return {.color = Qt::white, .size = 11, .lineHeight = 1.3};
}
constexpr double kToastPadX = 10;
constexpr double kToastPadY = 4;

} // namespace

CvToast::CvToast(const QString& text, double maxWidth, QWidget* parent)
    : QWidget(parent), text_(text), maxWidth_(maxWidth) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

void CvToast::setText(const QString& text) {
    text_ = text;
    resize(sizeHint());
    update();
}

QSize CvToast::sizeHint() const {
    // The padding counts towards the maximum: 280 leaves 280 - 2 * 10 = 260 px for the text before
    // it wraps. paintEvent must use the same width.
    const TextBlock block = layoutText(text_, toastStyle(), maxWidth_ - 2 * kToastPadX);
    return {static_cast<int>(std::ceil(block.width + 2 * kToastPadX)),
            static_cast<int>(std::ceil(block.height + 2 * kToastPadY))};
}

void CvToast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(0.78 * 255))));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    const CvTextStyle style = toastStyle();
    const TextBlock block = layoutText(text_, style, maxWidth_ - 2 * kToastPadX);
    paintTextBlock(p, block, style, QPointF(kToastPadX, kToastPadY));
}

} // namespace cv

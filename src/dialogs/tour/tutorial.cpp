/*
 * Runs the tour as a layer over the window: a veil with a hole around the explained control, and a
 * card with text and buttons beside it. A step change swaps the card at once and measures the
 * target after a frame; if the step has menu pictures, they are laid out first and measured one
 * frame later still. Both rectangles feed hole(), which painting and card placement share, so a
 * change to either must be followed by placeCard() and update(). Delayed callbacks hold guarded
 * pointers because the layer can be closed before they run.
 */
#include "dialogs/tour/tutorial.h"

#include "buses/frame_scheduler.h"
#include "dialogs/help/help_controller.h"
#include "dialogs/tour/tutorial_card.h"
#include "dialogs/tour/tutorial_card_layout.h"
#include "dialogs/tour/tutorial_steps.h"
#include "theme/cv_colors.h"
#include "widgets/modal_host.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace cv {

namespace {

constexpr double kHoleMargin = 4;
constexpr double kHoleRadius = 4;
constexpr double kOutlineWidth = 1.4;
constexpr int kMenuGap = 8;

} // namespace

// Allows one tour at a time: a second call while one runs gets the result of the first. The
// settings and the frame scheduler are captured by reference and must outlive the tour, while the
// help controller may vanish earlier.
AsyncResult<Done> showTutorial(RunningTour& running, QWidget* context, AppSettingsScope& settings,
                               FrameScheduler& frames, HelpController* help) {
    if (auto& current = *running.current_) return current->result();
    ModalHost* host = ModalHost::of(context);
    // Must come before the slot is filled. Otherwise a call without a host would leave a tour
    // marked as running that nothing ever ends.
    if (!host) return AsyncResult<Done>::completed(Done{});
    AsyncCompleter<Done> completer;
    *running.current_ = completer;
    ModalOptions options;
    options.dismissible = false; // the tour ends through its own close action only
    options.queue = ModalQueue::stack;
    options.veil = false; // the tour paints its own veil, with the hole
    options.frameRadius = std::nullopt;
    options.fillArea = true;
    options.name = QStringLiteral("TutorialLayer");
    QPointer<HelpController> controller(help);
    host->show(
        std::move(options),
        [&settings, &frames, controller](const std::shared_ptr<ModalEntry>& entry) -> QWidget* {
            // The layer's close action holds the entry weakly, so it does not keep the entry alive
            // and does nothing once it is gone.
            std::weak_ptr<ModalEntry> weak = entry;
            return new TutorialLayer(settings, frames, controller.data(), tutorialSteps(), [weak] {
                if (auto e = weak.lock()) e->close(std::any(Done{}));
            });
        },
        [completer, current = running.current_](const std::any&) mutable {
            // The slot is emptied before the result completes, so code that reacts to the end of
            // the tour can start a new one instead of getting the finished one back.
            current->reset();
            completer.complete(Done{});
        });
    return completer.result();
}

TutorialLayer::TutorialLayer(AppSettingsScope& settings, FrameScheduler& frames, HelpController* help,
                             std::span<const TutorialStep> steps, std::function<void()> onClose,
                             QWidget* parent)
    : QWidget(parent), settings_(settings), frames_(frames), help_(help), steps_(steps),
      onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("TutorialOverlay"));
    setAccessibleName(QStringLiteral("Tutorial"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    fade_ = new QVariantAnimation(this);
    fade_->setObjectName(QStringLiteral("TutorialFadeIn"));
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(kFadeInMs);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    buildCard();
    scheduleMeasure();
    QPointer<TutorialLayer> self(this);
    frames_.afterFrame(this, [self] {
        if (self) self->setFocus(Qt::OtherFocusReason);
    });
}

TutorialLayer::~TutorialLayer() {
    clearMenus();
}

// Joins the step's rectangle with that of the menus and widens the union by the margin. A step at
// (100, 10) sized 40 x 20 and menus at (100, 30) sized 120 x 80 give (96, 6) sized 128 x 108. None
// until something is measured, or if the step has no target.
std::optional<QRectF> TutorialLayer::hole() const {
    std::optional<QRectF> target = stepRect_;
    if (menuRect_) target = target ? target->united(*menuRect_) : *menuRect_;
    if (!target) return std::nullopt;
    return target->adjusted(-kHoleMargin, -kHoleMargin, kHoleMargin, kHoleMargin);
}

// An index out of range or equal to the current one is ignored, so callers need not check the
// ends. The menus belong to the old step and go before the new card is placed.
void TutorialLayer::go(int index) {
    if (index < 0 || index >= int(steps_.size()) || index == index_) return;
    index_ = index;
    // The step's rectangle stays until the next measuring, the menus go at once.
    clearMenus();
    menuRect_.reset();
    buildCard();
    scheduleMeasure();
    update();
}

// On the last step this ends the tour: with 5 steps, index 4 closes. An empty list closes too.
void TutorialLayer::next() {
    if (index_ + 1 >= int(steps_.size())) {
        if (onClose_) onClose_();
        return;
    }
    go(index_ + 1);
}

// Merges requests made before the frame has passed into one measuring. The flag is cleared before
// measure() runs, so a request made during it is scheduled anew and not lost.
void TutorialLayer::scheduleMeasure() {
    if (measurePending_) return;
    measurePending_ = true;
    QPointer<TutorialLayer> self(this);
    frames_.afterFrame(this, [self] {
        if (!self) return;
        self->measurePending_ = false;
        self->measure();
    });
}

// Moves the origin from window to layer coordinates and keeps the size, as the mapping is a mere
// shift.
std::optional<QRectF> TutorialLayer::fromWindow(const std::optional<QRectF>& rect) const {
    if (!rect) return std::nullopt;
    return QRectF(mapFrom(window(), rect->topLeft()), rect->size());
}

// Runs for a new step and after a resize, so it first drops menus left from an earlier pass. The
// pictures belong to this method once returned: they either move into the row or are deleted.
void TutorialLayer::measure() {
    if (steps_.empty()) return;
    const TutorialStep& step = steps_[index_];
    stepRect_ = fromWindow(tutorialStepRect(help_.data(), step, window()));
    clearMenus();
    menuRect_.reset();
    const QList<QWidget*> pictures = tutorialMenus(help_.data(), step, window());
    if (!pictures.isEmpty() && stepRect_) {
        // The pictures hang below the trigger as if the menu were open; they take no clicks.
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("TutorialMenus"));
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kMenuGap);
        for (QWidget* picture : pictures)
            layout->addWidget(picture, 0, Qt::AlignTop);
        row->adjustSize();
        row->move(stepRect_->bottomLeft().toPoint());
        row->show();
        // The row was created after the card and would lie over it.
        if (card_) card_->raise();
        menuRow_ = row;
        // The row's rectangle joins the hole a frame later. Until then the card is placed by the
        // step's rectangle alone.
        QPointer<TutorialLayer> self(this);
        frames_.afterFrame(this, [self] {
            if (self) self->measureMenus();
        });
    } else {
        qDeleteAll(pictures);
    }
    placeCard();
    update();
}

void TutorialLayer::measureMenus() {
    // The row may have been removed since the call was scheduled, or may have no size yet; the
    // hole then stays as it is.
    if (!menuRow_ || menuRow_->size().isEmpty()) return;
    menuRect_ = QRectF(menuRow_->geometry());
    placeCard();
    update();
}

// Deletes at once, and the pictures with the row as its children. With no row this does nothing.
void TutorialLayer::clearMenus() {
    delete menuRow_.data();
    menuRow_ = nullptr;
}

// Replaces the card instead of updating it, since step, index and count are passed at
// construction. Needs index_ to be set already.
void TutorialLayer::buildCard() {
    if (card_) {
        // The old card may be inside its own button's click.
        card_->hide();
        card_->deleteLater();
    }
    if (steps_.empty()) return;
    QPointer<TutorialLayer> self(this);
    card_ = new TutorialCard(settings_, steps_[index_], index_, int(steps_.size()),
                             TutorialCardActions{
                                 .back =
                                     [self] {
                                         if (self) self->back();
                                     },
                                 .next =
                                     [self] {
                                         if (self) self->next();
                                     },
                                 .close =
                                     [self] {
                                         if (self && self->onClose_) self->onClose_();
                                     },
                             },
                             this);
    placeCard();
    card_->show();
    card_->raise();
}

void TutorialLayer::placeCard() {
    if (!card_) return;
    card_->move(tutorialCardPosition(QSizeF(size()), QSizeF(card_->size()), hole()).toPoint());
}

void TutorialLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath veil;
    // With the odd-even rule an area enclosed twice is left unpainted, so the rounded rectangle
    // inside the outer one becomes the hole. Without a target the veil covers the whole layer.
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(QRectF(rect()));
    const std::optional<QRectF> h = hole();
    if (h) veil.addRoundedRect(*h, kHoleRadius, kHoleRadius);
    p.fillPath(veil, CvColors::veil());
    if (!h) return;
    p.setPen(QPen(CvColors::accent(), kOutlineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(*h, kHoleRadius, kHoleRadius);
}

void TutorialLayer::resizeEvent(QResizeEvent*) {
    // Places the card by the old rectangles right away, so it does not wait for the measuring to
    // follow the new size.
    placeCard();
    scheduleMeasure();
}

void TutorialLayer::showEvent(QShowEvent*) {
    if (fadeStarted_) return;
    fadeStarted_ = true;
    // Veil, menus and card fade in together, once per tour.
    auto* effect = new QGraphicsOpacityEffect(this);
    // Starts at zero before the animation does, so the layer does not flash at full strength.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    connect(fade_, &QVariantAnimation::valueChanged, this,
            [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
    // Removing the effect also deletes it, while the handler above still holds a bare pointer to
    // it. The animation must not be started again after this.
    connect(fade_, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade_->start();
}

void TutorialLayer::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        if (onClose_) onClose_();
        break;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        next();
        break;
    case Qt::Key_Left:
        back();
        break;
    default:
        // Other keys are passed on to the parent; the early return keeps them from being accepted
        // below.
        e->ignore();
        return;
    }
    e->accept();
}

// The veil takes every pointer event, inside the hole too; a click only gives the keys back to the tour.
void TutorialLayer::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    e->accept();
}
void TutorialLayer::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void TutorialLayer::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}
void TutorialLayer::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}
void TutorialLayer::wheelEvent(QWheelEvent* e) {
    e->accept();
}

} // namespace cv

/*
 * Draws one toolbar button and runs its hover, tooltip, tap and flyout behaviour. State arrives
 * whole through setInputs and is kept in in_, which painting, event handlers and callbacks read
 * when they run, so a replaced handler takes effect at once. A pointer entering starts a one-shot
 * timer that ends in a tooltip, and leaving or opening the flyout takes it away. A tap goes to the
 * flyout if there is one, otherwise to onTap. A stored closeFlyout_ is the sole mark that the
 * flyout is open, and it also keeps the button highlighted.
 */
#include "shell/song_toolbar_button.h"

#include "theme/cv_colors.h"
#include "theme/cv_surface.h"
#include "theme/cv_text_style.h"
#include "widgets/small_controls.h"
#include "widgets/text_paint.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace cv {

namespace {

// Equal to kRightSpace, which puts the icon's centre on the box's centre and so right above the
// label.
constexpr int kLetterColumn = 10;
constexpr int kRightSpace = 10;
constexpr double kLabelSize = 9.5;
// Every icon is centred in a row of this height, so all buttons stand alike.
constexpr double kIconRow = 22;

CvTextStyle tooltipText() {
    return {.color = CvColors::text(), .size = 11, .lineHeight = 1.35};
}

// The tooltip beside a button, on the window's overlay; it takes no pointer input.
class StTooltip : public QWidget {
  public:
    // The added 20 and 12 are twice the text offset of 10 and 6 used in paintEvent, so the padding
    // is even. A text block of 80.3 by 14.85 gives a widget of 101 by 27.
    StTooltip(QString text, QWidget* window) : QWidget(window), text_(std::move(text)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("StTooltip"));
        const TextBlock block = layoutText(text_, tooltipText());
        resize(int(std::ceil(block.width)) + 20, int(std::ceil(block.height)) + 12);
    }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        CvTooltipStyle::paintDecoration(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const CvTextStyle style = tooltipText();
        paintTextBlock(p, layoutText(text_, style), style, QPointF(10, 6));
    }

  private:
    QString text_;
};

} // namespace

// Takes a single lower case letter from the list. The Qt letter keys are consecutive, so "d" is
// Key_A + 3, which is Key_D; an empty or longer string gives none.
std::optional<Qt::Key> shortcutLogicalKey(const QString& letter) {
    static const QString known = QStringLiteral("acdegilnorstvwx");
    if (letter.size() != 1 || !known.contains(letter.at(0))) return std::nullopt;
    return Qt::Key(Qt::Key_A + (letter.at(0).unicode() - u'a'));
}

StBtn::StBtn(TimerSource& timers, QWidget* parent)
    : TapTile([this] { tapped(); }, parent, Press::required), timers_(timers) {
    // Without tracking, Qt sends move events only while a mouse button is held, and lastPointer_
    // would stay at the point of entry.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

StBtn::~StBtn() {
    // The tooltip is a child of the window, not of the button, so it would otherwise outlive the
    // button.
    hideTooltip();
}

void StBtn::setInputs(StBtnInputs inputs) {
    const bool wasDisabled = in_.disabled;
    // The toolbar hands every button its inputs again at each change of any of them (and at each tab
    // switch): only a change of what the button draws repaints it.
    const bool sameLook = inputs.label == in_.label && inputs.icon == in_.icon &&
                          inputs.iconSize == in_.iconSize && inputs.active == in_.active &&
                          inputs.disabled == in_.disabled && inputs.letter == in_.letter;
    in_ = std::move(inputs);
    // A disabled button shows no hover, and shows it again only when the pointer comes back.
    if (in_.disabled && !wasDisabled) setHovered(false);
    // Must run before the early return below, because showHint is not part of sameLook.
    fadeLetter();
    setTappable(!in_.disabled);
    if (sameLook) return;
    updateGeometry();
    update();
}

QSize StBtn::sizeHint() const {
    const CvTextStyle label{.size = kLabelSize, .lineHeight = 1.4};
    // With a label line box of 13.3 the content is 37.3, rounded up to 38, and the hint is 44
    // high.
    const int content = int(std::ceil(kIconRow + 2 + label.lineBox()));
    return {60, std::max(kMinHeight, content + 6)};
}

bool StBtn::highlighted() const {
    return !in_.disabled && (in_.active || hovered() || flyoutOpen());
}

bool StBtn::letterShown() const {
    return in_.showHint && !in_.disabled;
}

QColor StBtn::iconColour() const {
    if (in_.disabled) {
        QColor c = CvColors::textTertiary();
        // Scales the alpha the theme colour already has instead of replacing it.
        c.setAlphaF(c.alphaF() * 0.45f);
        return c;
    }
    return highlighted() ? CvColors::accent() : CvColors::textSecondary();
}

QColor StBtn::labelColour() const {
    return highlighted() ? CvColors::accent() : CvColors::textTertiary();
}

void StBtn::fadeLetter() {
    const double target = letterShown() ? 1.0 : 0.0;
    // Inputs are handed over often; an unchanged target must not restart a fade that is running or
    // done.
    if (letterFade_ && letterFade_->endValue().toDouble() == target) return;
    if (!letterFade_) {
        letterFade_ = new QVariantAnimation(this);
        letterFade_->setDuration(90);
        connect(letterFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            letterOpacity_ = v.toDouble();
            update();
        });
    }
    letterFade_->stop();
    // Starts from the opacity reached so far, so a fade reversed halfway turns round without a
    // jump.
    letterFade_->setStartValue(letterOpacity_);
    letterFade_->setEndValue(target);
    letterFade_->start();
}

void StBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 0, -7, 0);
    if (highlighted()) {
        p.setPen(QPen(CvColors::accentBorder(), 1));
        p.setBrush(CvColors::accentLight());
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    // An active button is highlighted too, so this inner frame is what tells it from one that is
    // merely hovered or has its flyout open.
    if (in_.active && !in_.disabled) {
        p.setPen(QPen(CvColors::accentBorder(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
    }
    const CvTextStyle label{.color = labelColour(), .size = kLabelSize, .lineHeight = 1.4};
    const double contentHeight = kIconRow + 2 + label.lineBox();
    const double top = box.top() + (box.height() - contentHeight) / 2;
    // The icon, top-centred between the letter column and the space on the right.
    const double iconLeft = box.left() + kLetterColumn;
    // In a button 72 wide the box is 63 wide and 43 remain for the icon; one of width 22 then
    // starts at 2 + 10 + 10.5 = 22.5.
    const double iconWidth = box.width() - kLetterColumn - kRightSpace;
    const QRectF iconBox(iconLeft + (iconWidth - in_.iconSize.width()) / 2,
                         top + (kIconRow - in_.iconSize.height()) / 2, in_.iconSize.width(),
                         in_.iconSize.height());
    if (in_.icon) paintStIcon(p, *in_.icon, iconBox, iconColour());
    const double labelWidth = textWidth(in_.label, label);
    paintTextLine(p, in_.label, label, QPointF(box.center().x() - labelWidth / 2, top + kIconRow + 2));
    // Tests the running opacity, not letterShown(), so the letter is still drawn while it fades
    // out. It comes last because the painter's opacity stays changed afterwards.
    if (letterOpacity_ > 0 && !in_.letter.isEmpty()) {
        const CvTextStyle letter{
            .color = CvColors::shortcutHint(), .size = 11, .lineHeight = 1.0, .weight = 600};
        p.setOpacity(letterOpacity_);
        paintTextLine(p, in_.letter, letter, QPointF(box.left() + 2, top + (kIconRow - 11) / 2));
    }
}

// A disabled button skips the base class's hover handling but still gets its tooltip.
void StBtn::enterEvent(QEnterEvent* e) {
    if (!in_.disabled) TapTile::enterEvent(e);
    scheduleTooltip(mapTo(window(), e->position().toPoint()));
}

void StBtn::leaveEvent(QEvent* e) {
    if (!in_.disabled) TapTile::leaveEvent(e);
    hideTooltip();
}

void StBtn::mouseMoveEvent(QMouseEvent* e) {
    // Only records the position: the delay is not restarted, and the tooltip appears at the height
    // the pointer has when the timer fires.
    lastPointer_ = mapTo(window(), e->position().toPoint());
}

void StBtn::tapped() {
    if (!in_.flyout.empty()) {
        openFlyout();
    } else if (in_.onTap) {
        in_.onTap();
    }
}

void StBtn::scheduleTooltip(QPoint windowPos) {
    lastPointer_ = windowPos;
    tooltipTimer_.reset();
    // The callback may run after the button is gone; the QPointer is then null.
    QPointer<StBtn> self(this);
    tooltipTimer_ = timers_.startOneShot(kTooltipDelay, [self] {
        if (self) self->showTooltip();
    });
}

void StBtn::showTooltip() {
    tooltipTimer_.reset();
    // The button may have been hidden during the delay.
    if (!isVisible() || in_.tooltip.isEmpty()) return;
    hideTooltip();
    auto* tip = new StTooltip(in_.tooltip, window());
    const QPoint right = mapTo(window(), QPoint(width(), 0));
    tip->move(right.x() + 6, lastPointer_.y() - 10);
    tip->show();
    tip->raise();
    tooltip_ = tip;
}

void StBtn::hideTooltip() {
    tooltipTimer_.reset();
    // deleteLater waits for the event loop, so the widget is also hidden at once. The QPointer is
    // null if the window has already destroyed the tooltip.
    if (tooltip_) tooltip_->deleteLater();
    if (tooltip_) tooltip_->hide();
    tooltip_ = nullptr;
}

void StBtn::openFlyout() {
    if (in_.disabled) return;
    hideTooltip();
    if (in_.preOpen) in_.preOpen();
    if (closeFlyout_) {
        // Calls a copy, because closing can lead to the handler below, which clears closeFlyout_
        // and would destroy the function while it runs.
        const auto close = closeFlyout_;
        close();
        return;
    }
    if (in_.flyout.empty() || !isVisible()) return;
    const QPoint anchor = mapTo(window(), QPoint(width() + 4, 0));
    CvPopupOptions<QString> options;
    options.entriesRight = in_.flyoutRight;
    options.columnHeaderLeft = in_.headingLeft;
    options.columnHeaderRight = in_.headingRight;
    options.altDismissKey = shortcutLogicalKey(in_.letter);
    QPointer<StBtn> self(this);
    options.onReady = [self](std::function<void()> close) {
        if (!self) return;
        // From here flyoutOpen() is true, so the next openFlyout() closes the menu instead of
        // showing a second one.
        self->closeFlyout_ = std::move(close);
        self->update();
    };
    CvPopupMenu::show<QString>(this, in_.flyout, anchor, CvSurface::chrome(), options)
        .then(this, [self](const std::optional<QString>& chosen) {
            if (!self) return;
            // Cleared whether or not a value was chosen, and before onSelect, so that handler
            // already finds the flyout closed.
            self->closeFlyout_ = nullptr;
            self->update();
            // The handler of the latest inputs takes the choice.
            if (chosen && self->in_.onSelect) self->in_.onSelect(*chosen);
        });
}

StSep::StSep(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(9);
}

void StSep::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The max keeps the line's width from going negative in a column narrower than 24.
    p.fillRect(QRectF(12, 4, std::max(0, width() - 24), 1), CvColors::border());
}

} // namespace cv

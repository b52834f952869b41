/*
 * Shows a text with two arrow buttons at its right and turns each full left click on an arrow into
 * one callback. The constructor measures the widget through sizeHint(), fixes that size and stacks
 * the arrows at the right edge. When the text takes its own width, setText() measures again and
 * moves the arrows along; with a fixed value box a new text costs just a repaint.
 */
#include "widgets/number_stepper.h"

#include "widgets/cv_icons.h"
#include "widgets/text_paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace cv {

StepArrow::StepArrow(bool up, std::function<void()> onTap, QSize box, QColor color, QWidget* parent)
    : QWidget(parent), up_(up), onTap_(std::move(onTap)), box_(box), color_(color) {
    setObjectName(up ? QStringLiteral("stepUp") : QStringLiteral("stepDown"));
    setFixedSize(box);
    setCursor(Qt::PointingHandCursor);
}

void StepArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The icon is 18 wide; a lower box crops its empty margin rather than shrinking the triangle.
    const double side = std::max(width(), height());
    // In an 18 by 14 box the side is 18 and the square starts at y = -2, so 2 px are cut above and
    // below.
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    paintCvIcon(p, up_ ? CvIcon::arrowDropUp : CvIcon::arrowDropDown, square, color_);
}

void StepArrow::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void StepArrow::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // A tap needs both press and release of the left button, with the release still inside the
    // box; dragging off the arrow cancels it.
    const bool tap = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (tap && onTap_) onTap_();
}

NumberStepper::NumberStepper(const NumberStepperLook& look, std::function<void()> up,
                             std::function<void()> down, QWidget* parent)
    : QWidget(parent), look_(look) {
    up_ = new StepArrow(true, std::move(up), look.arrowBox, look.arrowColor, this);
    down_ = new StepArrow(false, std::move(down), look.arrowBox, look.arrowColor, this);
    const QSize s = sizeHint();
    setFixedSize(s);
    const int x = s.width() - look.arrowBox.width();
    // Centres the pair when the text line is taller: a line of 34 with arrows of 14 gives top = 3.
    const int top = (s.height() - 2 * look.arrowBox.height()) / 2;
    up_->move(x, top);
    down_->move(x, top + look.arrowBox.height());
}

int NumberStepper::textBoxWidth() const {
    if (look_.valueBoxWidth > 0) return look_.valueBoxWidth;
    return int(std::ceil(textWidth(text_, look_.text)));
}

void NumberStepper::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The height does not depend on the text, so the arrows keep their y and move sideways alone.
    if (look_.valueBoxWidth <= 0) {
        const QSize s = sizeHint();
        setFixedSize(s);
        const int x = s.width() - look_.arrowBox.width();
        up_->move(x, up_->y());
        down_->move(x, down_->y());
    }
    update();
}

QSize NumberStepper::sizeHint() const {
    const int h = std::max(2 * look_.arrowBox.height(), int(std::ceil(look_.text.lineBox())));
    return {textBoxWidth() + look_.gap + look_.arrowBox.width(), h};
}

void NumberStepper::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = textWidth(text_, look_.text);
    // Right-aligned in its box, so that the digits stand next to the arrows.
    const double x = textBoxWidth() - w;
    paintTextLine(p, text_, look_.text, QPointF(x, (height() - look_.text.lineBox()) / 2));
}

} // namespace cv

/*
 * Two number steppers that work alike. An arrow calls set() with the current number plus or minus
 * one; set() clamps it, stops if nothing changed, and otherwise stores it, updates the text and
 * reports it, in that order.
 */
#include "dialogs/sheet_steppers.h"

#include "sheet/interaction/sheet_steps.h"
#include "theme/cv_surface.h"
#include "widgets/text_paint.h"

#include <QHBoxLayout>

#include <cmath>

namespace cv {

namespace {

// On the sheet surface: dark text in every scheme. The value's box is as wide as its widest text,
// so that the arrows stay where the pointer is while the value grows.
NumberStepperLook sheetStepperLook(const QString& widest) {
    const CvSurface surface = CvSurface::sheet();
    NumberStepperLook look{
        .text = {.color = surface.itemStyle.color, .size = 14, .lineHeight = 1.2, .weight = QFont::DemiBold},
        .gap = 4,
        .arrowBox = {18, 14},
        .arrowColor = surface.itemStyle.color};
    // Rounded up, since rounding down could make the box narrower than its widest text.
    look.valueBoxWidth = int(std::ceil(textWidth(widest, look.text)));
    return look;
}

QString repeatLabel(int count) {
    return QString::number(count) + QStringLiteral("\u00d7");
}

// The layout makes the owner the stepper's parent, so the stepper is deleted with it.
NumberStepper* placeIn(QWidget* owner, NumberStepper* stepper) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(stepper);
    return stepper;
}

} // namespace

// The first text is set directly and not through set(), so opening the stepper reports no change.
RepeatCountStepper::RepeatCountStepper(int initial, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), count_(repeatCountStart(initial)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("RepeatCountStepper"));
    stepper_ = placeIn(this, new NumberStepper(
                                 sheetStepperLook(repeatLabel(kRepeatCountMax)), [this] { set(count_ + 1); },
                                 [this] { set(count_ - 1); }, this));
    stepper_->setText(repeatLabel(count_));
}

void RepeatCountStepper::set(int n) {
    n = clampRepeatCount(n);
    // At a bound the clamp gives back the current number, so another press on that arrow reports
    // nothing.
    if (n == count_) return;
    count_ = n;
    stepper_->setText(repeatLabel(count_));
    // Called last, so that a callback reading count() already sees the new number.
    if (onChanged_) onChanged_(n);
}

VoltaPassStepper::VoltaPassStepper(int initial, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), k_(voltaPassesStart(initial)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("VoltaPassStepper"));
    stepper_ = placeIn(this, new NumberStepper(
                                 sheetStepperLook(voltaPassesLabel(kVoltaPassesMax)), [this] { set(k_ + 1); },
                                 [this] { set(k_ - 1); }, this));
    stepper_->setText(voltaPassesLabel(k_));
}

// Keeps the same order as RepeatCountStepper::set: clamp, compare, store, show, report.
void VoltaPassStepper::set(int n) {
    n = clampVoltaPasses(n);
    if (n == k_) return;
    k_ = n;
    stepper_->setText(voltaPassesLabel(k_));
    if (onChanged_) onChanged_(n);
}

} // namespace cv

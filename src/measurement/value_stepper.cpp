/*
 * Two arrow buttons feed one path: step adds the signed increment, setValue brings the sum into
 * range, and stepped then reports the kept value, not the raw sum.
 */
#include "measurement/value_stepper.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvarion {

ValueStepper::ValueStepper(QWidget* parent)
    : QWidget(parent)
    , up_(new QToolButton(this))
    , down_(new QToolButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (auto [button, arrow] : {std::pair(up_, Qt::UpArrow), std::pair(down_, Qt::DownArrow)}) {
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFixedSize(18, 11);
        column->addWidget(button);
    }
    connect(up_, &QToolButton::clicked, this, [this] { stepUp(); });
    connect(down_, &QToolButton::clicked, this, [this] { stepDown(); });
}

void ValueStepper::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it.
    maximum_ = std::max(minimum, maximum);
    setValue(value_);
}

void ValueStepper::setValue(double value) {
    // NaN would pass through the clamp unchanged.
    if (!std::isfinite(value))
        value = minimum_;
    value_ = std::clamp(value, minimum_, maximum_);
}

void ValueStepper::step(int direction) {
    // Emits even at a bound: 100 stepped up in 0..100 tells 100 again.
    setValue(value_ + direction * increment_);
    emit stepped(value_);
}

} // namespace kelvarion

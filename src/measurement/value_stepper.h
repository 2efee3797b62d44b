#pragma once

#include <QWidget>

class QToolButton;

namespace kelvarion {

// A stepper: two arrow buttons that step a value by its increment within its range, with no text
// of its own (a field beside it shows the value). Thread: main.
class ValueStepper : public QWidget {
    Q_OBJECT
public:
    explicit ValueStepper(QWidget* parent = nullptr);

    void setRange(double minimum, double maximum);
    void setIncrement(double increment) { increment_ = increment; }
    // Kept within the range; tells nothing.
    void setValue(double value);
    double value() const { return value_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double increment() const { return increment_; }
    // As a click on an arrow does: one increment up or down, then the value is told.
    void stepUp() { step(1); }
    void stepDown() { step(-1); }

signals:
    // An arrow was clicked.
    void stepped(double value);

private:
    void step(int direction);

    QToolButton* up_;
    QToolButton* down_;
    double minimum_ = 0;
    double maximum_ = 100;
    double increment_ = 1;
    double value_ = 0;
};

} // namespace kelvarion

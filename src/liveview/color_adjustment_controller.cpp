/*
 * Keeps eight colour values in step between sliders, text fields and a published filter chain. A
 * change in either control goes through valueFromSlider() or valueFromField(), which updates the
 * other control and calls store(); that converts the number, puts it into values_ and publishes a
 * new chain. Programmatic updates go through showValue(), which blocks the signals, so they have
 * to publish for themselves. values_ belongs to the main thread; other threads read only the
 * published chain.
 */
#include "liveview/color_adjustment_controller.h"

#include "platform/strings_table.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace kelvarion {

namespace {

// A row of the table below, which is indexed by Value, so its rows must keep the order of that
// enum. The number of decimals also decides the slider's scale and the field's step. Limits and
// neutral value are in the units shown to the user, which for Hue means degrees.
struct ValueRange {
    const char* labelKey;
    double minimum;
    double maximum;
    int decimals;
    double neutral; // as shown
};

// Ranges and formats of the text fields; the sliders span the same ranges.
constexpr std::array<ValueRange, ColorAdjustmentController::kValueCount> kRanges{{
    {"Saturation", 0.0, 2.0, 2, 1.0},
    {"Brightness", -1.0, 1.0, 2, 0.0},
    {"Contrast", 0.25, 4.0, 2, 1.0},
    {"RedGain", 0.0, 2.0, 2, 1.0},
    {"GreenGain", 0.0, 2.0, 2, 1.0},
    {"BlueGain", 0.0, 2.0, 2, 1.0},
    {"Gamma", 0.1, 3.0, 2, 1.0},
    {"Hue", -180.0, 180.0, 1, 0.0},
}};

} // namespace

ColorAdjustmentController::ColorAdjustmentController(QWidget* parent)
    : QDialog(parent)
    , published_(std::make_shared<PublishedColorChain>()) {
    setObjectName(QStringLiteral("ColorAdjustments"));
    setWindowModality(Qt::WindowModal);
    auto* grid = new QGridLayout;
    for (int i = 0; i < kValueCount; ++i) {
        const ValueRange& range = kRanges[static_cast<std::size_t>(i)];
        Control& c = controls_[static_cast<std::size_t>(i)];
        // QSlider works in whole numbers, so a slider step stands for one unit of the last decimal
        // shown. Saturation 0 to 2 becomes 0 to 200, and Hue -180 to 180 becomes -1800 to 1800.
        c.sliderScale = range.decimals == 1 ? 10.0 : 100.0;
        c.label = new QLabel(this);
        c.slider = new QSlider(Qt::Horizontal, this);
        c.slider->setRange(static_cast<int>(std::lround(range.minimum * c.sliderScale)),
                           static_cast<int>(std::lround(range.maximum * c.sliderScale)));
        c.slider->setMinimumWidth(200);
        c.field = new QDoubleSpinBox(this);
        c.field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Typing reports a value when the entry is finished, not after every digit, so half-typed
        // numbers are not published.
        c.field->setKeyboardTracking(false);
        c.field->setAlignment(Qt::AlignRight);
        grid->addWidget(c.label, i, 0);
        grid->addWidget(c.slider, i, 1);
        grid->addWidget(c.field, i, 2);
        const auto value = static_cast<Value>(i);
        connect(c.slider, &QSlider::valueChanged, this, [this, value] { valueFromSlider(value); });
        connect(c.field, &QDoubleSpinBox::valueChanged, this,
                [this, value] { valueFromField(value); });
    }
    resetButton_ = new QPushButton(this);
    okButton_ = new QPushButton(this);
    okButton_->setDefault(true);
    connect(resetButton_, &QPushButton::clicked, this,
            &ColorAdjustmentController::resetColorAdjustments);
    connect(okButton_, &QPushButton::clicked, this,
            &ColorAdjustmentController::closeColorAdjustmentWindow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(resetButton_);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Runs last because it fills in the labels, fields and buttons created above.
    awakeFromNib();
}

ColorAdjustmentController::~ColorAdjustmentController() = default;

void ColorAdjustmentController::awakeFromNib() {
    for (int i = 0; i < kValueCount; ++i) {
        const ValueRange& range = kRanges[static_cast<std::size_t>(i)];
        Control& c = controls_[static_cast<std::size_t>(i)];
        // Setting up the field is no change of value.
        const QSignalBlocker blocker(c.field);
        // The decimals come first because setRange() rounds its limits to them, and the value
        // comes last because the field clamps it to its range.
        c.field->setDecimals(range.decimals);
        c.field->setRange(range.minimum, range.maximum);
        c.field->setSingleStep(range.decimals == 1 ? 1.0 : 0.01);
        c.label->setText(localizedString(QString::fromLatin1(range.labelKey)));
        showValue(static_cast<Value>(i), range.neutral);
    }
    resetButton_->setText(localizedString(QStringLiteral("ResetButton")));
    okButton_->setText(localizedString(QStringLiteral("OK")));
    // For a caption of nine characters or more the size hint becomes the minimum width, so the
    // layout cannot squeeze the text.
    if (resetButton_->text().size() >= 9)
        resetButton_->setMinimumWidth(resetButton_->sizeHint().width());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.75f));
    setPalette(palette);
    setAutoFillBackground(true);
}

void ColorAdjustmentController::showValue(Value value, double shown) {
    Control& c = controls_[value];
    // With both controls blocked, neither value action runs, so nothing is stored or published
    // from here. The blockers restore the earlier state on return, which lets awakeFromNib() hold
    // its own around this call.
    const QSignalBlocker sliderBlocker(c.slider);
    const QSignalBlocker fieldBlocker(c.field);
    c.slider->setValue(static_cast<int>(std::lround(shown * c.sliderScale)));
    c.field->setValue(shown);
}

void ColorAdjustmentController::valueFromSlider(Value value) {
    Control& c = controls_[value];
    const double shown = c.slider->value() / c.sliderScale;
    {
        // Unblocked, the field would report the new number to valueFromField() and the same change
        // would be stored and published twice.
        const QSignalBlocker blocker(c.field);
        c.field->setValue(shown);
    }
    store(value, shown);
}

void ColorAdjustmentController::valueFromField(Value value) {
    Control& c = controls_[value];
    const double shown = c.field->value();
    {
        const QSignalBlocker blocker(c.slider);
        // Rounding matters because the product can fall just under a whole number: 0.29 * 100 is
        // slightly less than 29 in floating point, and a plain cast would put the slider at 28.
        c.slider->setValue(static_cast<int>(std::lround(shown * c.sliderScale)));
    }
    store(value, shown);
}

void ColorAdjustmentController::store(Value value, double shown) {
    const auto v = static_cast<float>(shown);
    switch (value) {
    case Saturation:
        values_.saturation = v;
        break;
    case Brightness:
        values_.brightness = v;
        break;
    case Contrast:
        values_.contrast = v;
        break;
    case Gamma:
        values_.gamma = v;
        break;
    case RedGain:
        // The gain setters publish by themselves, so these cases return instead of reaching the
        // publish() below.
        setRedGainVector(v);
        return;
    case GreenGain:
        setGreenGainVector(v);
        return;
    case BlueGain:
        setBlueGainVector(v);
        return;
    case Hue:
        // Shown in degrees but kept in radians: 90 becomes about 1.571, and the ends of the range
        // become minus and plus pi.
        values_.hue = static_cast<float>(shown / 180.0 * std::numbers::pi);
        break;
    }
    publish();
}

void ColorAdjustmentController::setRedGainVector(float gain) {
    // The gain sits in the slot of its own channel, with the other three at zero: 1.2 gives {1.2,
    // 0, 0, 0}. Green and blue do the same in the second and third slot.
    values_.redGainVector = {gain, 0.0f, 0.0f, 0.0f};
    publish();
}

void ColorAdjustmentController::setGreenGainVector(float gain) {
    values_.greenGainVector = {0.0f, gain, 0.0f, 0.0f};
    publish();
}

void ColorAdjustmentController::setBlueGainVector(float gain) {
    values_.blueGainVector = {0.0f, 0.0f, gain, 0.0f};
    publish();
}

void ColorAdjustmentController::publish() {
    // Builds a new chain from all of values_ for each change instead of altering one that a reader
    // may still be using.
    published_->publish(ColorFilterChain::make(values_));
}

QImage ColorAdjustmentController::applyCoreImageColorAdjust(const QImage& image) const {
    if (image.isNull())
        return {};
    // Goes through the published chain and not values_, which is what allows calls from other
    // threads. The chain is fetched once, so a whole picture gets the same settings.
    return colorSettings()->applied(image);
}

ColorFilterChainPtr ColorAdjustmentController::defaultColorSettings() const {
    ColorSettings neutral;
    // The alpha and bias vectors have no control in the sheet and are carried over; everything
    // else keeps the defaults of ColorSettings. This reads values_, so it belongs on the main
    // thread.
    neutral.alphaVector = values_.alphaVector;
    neutral.biasVector = values_.biasVector;
    return ColorFilterChain::make(neutral);
}

void ColorAdjustmentController::setDefaultValues() {
    const ColorSettings neutral;
    // Copied member by member so that the alpha and bias vectors stay as they are. These defaults
    // and the neutral column of kRanges must describe the same values, or the controls would show
    // something other than what is applied.
    values_.saturation = neutral.saturation;
    values_.brightness = neutral.brightness;
    values_.contrast = neutral.contrast;
    values_.gamma = neutral.gamma;
    values_.hue = neutral.hue;
    values_.redGainVector = neutral.redGainVector;
    values_.greenGainVector = neutral.greenGainVector;
    values_.blueGainVector = neutral.blueGainVector;
    for (int i = 0; i < kValueCount; ++i)
        showValue(static_cast<Value>(i), kRanges[static_cast<std::size_t>(i)].neutral);
    // One chain for the whole reset, since showValue() kept the eight controls from publishing
    // their own.
    publish();
}

void ColorAdjustmentController::resetColorAdjustments() {
    setDefaultValues();
}

// Closing the window in any way ends the sheet's modal run.
void ColorAdjustmentController::closeColorAdjustmentWindow() {
    accept();
}

} // namespace kelvarion

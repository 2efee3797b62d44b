/*
 * Shows the lighting controls that suit one camera and announces each change as a notification
 * carrying the complete settings. A control's signal updates its field, the paired controls are
 * brought into line without signalling, and setMode posts the map. The fields, not the widgets,
 * hold the state, so restoreSettings can fill them and post before the window has been shown. The
 * controls are built on first showing; loading then either displays restored fields or posts the
 * starting mode, so the camera is not set up twice.
 */
#include "camera/lighting/led_controller.h"

#include "platform/notification_names.h"
#include "platform/revision.h"
#include "platform/strings_table.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <chrono>

namespace kelvarion {

namespace {

constexpr std::chrono::microseconds kSecondPostDelay{100000};

QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QSlider* makeSlider(QWidget* parent, int value) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(LEDControllerLayout::kMinimumLevel, LEDControllerLayout::kMaximumLevel);
    // The value is set before the caller connects valueChanged, so building the window posts
    // nothing.
    slider->setValue(value);
    // One post when the user lets go, not one per pixel of a drag: every post goes to the camera.
    slider->setTracking(false);
    return slider;
}

QSpinBox* makeStepper(QWidget* parent, int value) {
    auto* stepper = new QSpinBox(parent);
    stepper->setRange(LEDControllerLayout::kMinimumLevel, LEDControllerLayout::kMaximumLevel);
    stepper->setValue(value);
    // A typed number is posted when the editing ends (Return, or leaving the box), not once per
    // digit; the arrows still post each step.
    stepper->setKeyboardTracking(false);
    return stepper;
}

template <class Control>
void showValue(Control* control, int value) {
    // A control the layout leaves out is null, so callers can pass each outlet without checking
    // it.
    if (!control)
        return;
    // Without the blocker, moving the slider to match the stepper would raise valueChanged, run
    // the change handler again and post a second time.
    const QSignalBlocker quiet(control);
    control->setValue(value);
}

// A label has no setValue and no change signal, so it needs its own overload and no blocker.
void showValue(QLabel* label, int value) {
    if (label)
        label->setText(QString::number(value));
}

} // namespace

// No controls are made here; that waits for ensureWindowLoaded. eVexDevice_ is read from layout_,
// so layout_ must stay declared before it in the class. The pauser and the center are kept by
// reference and must outlive the window.
LEDController::LEDController(std::uint8_t features, int connectedDevice, std::uint8_t vexUI,
                             QWidget* parent, Pauser& pauser, NotificationCenter& center)
    : QDialog(parent)
    , layout_(LEDControllerLayout::forLayoutValue(vexUI))
    , pauser_(pauser)
    , center_(center)
    , connectedDevice_(connectedDevice)
    , vexUIOption_(vexUI)
    , featuresAvailable_(features)
    , eVexDevice_(layout_.eVexDevice) {
    setObjectName(QString::fromLatin1(layout_.name));
}

LEDController::~LEDController() = default;

QPushButton* LEDController::vexQuadButton(int n) const {
    // Buttons are numbered from 1 as on their captions, so 4 returns entry 3; numbers outside 1 to
    // 4 return null.
    return n >= 1 && n <= 4 ? vexQuadButtons_[n - 1] : nullptr;
}

QString LEDController::initializingAction() const {
    // The name decides the handler's branch: the EVex form can set the mode through the micro
    // control, and in flexible mode it sends group levels instead of ring brightness.
    return key(eVexDevice_ ? names::kActionInitializingEVex : names::kActionInitializing);
}

bool LEDController::ringPostsPreviousMode() const {
    // For these layouts the ring brightness belongs to the current mode, so moving it does not
    // switch to flexible control. They also start in mode 0x10 instead of 0x22.
    return vexUIOption_ == 0x80 || vexUIOption_ == 0xC0 || vexUIOption_ == 0x90;
}

bool LEDController::axialControlsShown() const {
    if (!layout_.axialControls)
        return false;
    if (vexUIOption_ == 0x40)
        return true;
    if (vexUIOption_ != 0xA0)
        return false;
    // Applies to option 0xA0 only. Features 0x04 show the controls on later revisions and hide
    // them on earlier ones, while 0x10 shows them on both.
    const std::uint8_t bits = isEarlierRevision() ? 0x10 : 0x14;
    return (featuresAvailable_ & bits) != 0;
}

// ---- Loading

// Before the window appears: controls made while it is being shown would stay hidden.
void LEDController::setVisible(bool visible) {
    if (visible)
        ensureWindowLoaded();
    QDialog::setVisible(visible);
}

void LEDController::ensureWindowLoaded() {
    if (loaded_)
        return;
    // Set before the work starts, so a nested call cannot build the controls twice. The two steps
    // below must keep their order, because windowDidLoad reads the controls awakeFromNib makes.
    loaded_ = true;
    awakeFromNib();
    windowDidLoad();
}

void LEDController::awakeFromNib() {
    // A grey window the live picture shows through. The window's opacity carries the alpha: a
    // translucent background alone turns black where no compositor blends it.
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor::fromRgbF(0.5, 0.5, 0.5));
    setPalette(shade);
    setAutoFillBackground(true);
    setWindowOpacity(0.85);

    auto* column = new QVBoxLayout(this);

    vexGroupTitle_ = new QLabel(text("VEXControls"), this);
    column->addWidget(vexGroupTitle_);
    auto* modes = new QHBoxLayout;
    modeButtons_ = new QButtonGroup(this);
    // The tag is both the button's ID in the group and the mode byte that gets posted, which lets
    // getLEDMode find the button from the mode. If the layout lacks a mode, its outlet is left
    // alone, which is why later code tests these pointers.
    auto addMode = [&](bool present, std::uint8_t tag, QRadioButton** outlet) {
        if (!present)
            return;
        auto* button = new QRadioButton(this);
        button->setProperty("tag", int(tag));
        modeButtons_->addButton(button, tag);
        modes->addWidget(button);
        // Connected to clicked, not toggled: setChecked() from code does not emit clicked, so the
        // window can move the selection without posting.
        connect(button, &QRadioButton::clicked, this, [this, tag] { getLEDMode(tag); });
        *outlet = button;
    };
    addMode(layout_.modeOff, 0x00, &vexModeOff_);
    addMode(layout_.mode1, 0x10, &vexMode1On_);
    addMode(layout_.mode2, 0x01, &vexMode2_);
    addMode(layout_.flexibleControl, 0x22, &vexFlexibleControl_);
    column->addLayout(modes);

    if (vexModeOff_)
        vexModeOff_->setText(text("LEDOff"));
    const bool earlier = isEarlierRevision();
    // Option 0xA0 needs the 0x04 or 0x10 feature bit as well, whereas 0x40 qualifies by itself.
    // Earlier revisions keep the numbered mode titles.
    const bool fieldNames =
        !earlier && (vexUIOption_ == 0x40 || (vexUIOption_ == 0xA0 && (featuresAvailable_ & 0x14)));
    QString mode1Title = text("LEDMode1");
    QString mode2Title = text("LEDMode2");
    // These layouts call mode 1 simply "on".
    if (vexUIOption_ == 0x10 || vexUIOption_ == 0x80) {
        mode1Title = text("LEDOn");
    } else if (fieldNames) {
        // Shown as they stand.
        mode1Title = QStringLiteral("Dark Field");
        mode2Title = QStringLiteral("Bright Field");
    }
    if (vexMode1On_)
        vexMode1On_->setText(mode1Title);
    if (vexMode2_)
        vexMode2_->setText(mode2Title);

    auto* grid = new QGridLayout;
    int row = 0;
    if (layout_.quadrants) {
        ledSwitchLabel_ = new QLabel(text("LEDSwitch"), this);
        grid->addWidget(ledSwitchLabel_, row, 0);
        auto* quads = new QGridLayout;
        // Each button gets its own slot in order, so entry i must toggle bit 1 << i for the
        // buttons and the mask to agree.
        static constexpr void (LEDController::*kToggles[4])() = {
            &LEDController::toggleFirstQuadrantLED, &LEDController::toggleSecondQuadrantLED,
            &LEDController::toggleThirdQuadrantLED, &LEDController::toggleFourthQuadrantLED};
        for (int i = 0; i < 4; ++i) {
            auto* button = new QPushButton(QString::number(i + 1), this);
            button->setCheckable(true);
            button->setChecked(true);
            connect(button, &QPushButton::clicked, this, kToggles[i]);
            // Fills two rows of two: button 3 has index 2 and lands in row 1, column 0.
            quads->addWidget(button, i / 2, i % 2);
            vexQuadButtons_[i] = button;
        }
        // The row advances only when a section is present, so layouts with fewer controls have no
        // empty rows.
        grid->addLayout(quads, row++, 1, 1, 3);
    }
    if (layout_.ringBrightness) {
        ledBrightnessLabel_ = new QLabel(text("LEDBrightness"), this);
        ledBrightnessSlider_ = makeSlider(this, LEDControllerLayout::kInitialRingBrightness);
        ledBrightnessStepper_ = makeStepper(this, LEDControllerLayout::kInitialRingBrightness);
        ledBrightnessValueLabel_ =
            new QLabel(QString::number(LEDControllerLayout::kInitialRingBrightness), this);
        // Slider and stepper both lead to ringBrightnessChanged, which updates the other one, so
        // the pair and its label stay equal.
        connect(ledBrightnessSlider_, &QSlider::valueChanged, this,
                &LEDController::getLEDBrightnessSlider);
        connect(ledBrightnessStepper_, &QSpinBox::valueChanged, this,
                &LEDController::getLEDBrightnessStepper);
        grid->addWidget(ledBrightnessLabel_, row, 0);
        grid->addWidget(ledBrightnessSlider_, row, 1);
        grid->addWidget(ledBrightnessStepper_, row, 2);
        grid->addWidget(ledBrightnessValueLabel_, row++, 3);
    }
    if (layout_.groupBrightness) {
        setALedBrightnessSlider_ = makeSlider(this, LEDControllerLayout::kInitialGroupABrightness);
        setALedBrightnessStepper_ =
            makeStepper(this, LEDControllerLayout::kInitialGroupABrightness);
        setALedValueLabel_ =
            new QLabel(QString::number(LEDControllerLayout::kInitialGroupABrightness), this);
        setBLedBrightnessSlider_ = makeSlider(this, LEDControllerLayout::kInitialGroupBBrightness);
        setBLedBrightnessStepper_ =
            makeStepper(this, LEDControllerLayout::kInitialGroupBBrightness);
        setBLedValueLabel_ =
            new QLabel(QString::number(LEDControllerLayout::kInitialGroupBBrightness), this);
        // Both groups follow the ring's pattern, with groupBrightnessChanged told which group has
        // moved.
        connect(setALedBrightnessSlider_, &QSlider::valueChanged, this,
                &LEDController::getSetABrightnessSlider);
        connect(setALedBrightnessStepper_, &QSpinBox::valueChanged, this,
                &LEDController::getSetABrightnessStepper);
        connect(setBLedBrightnessSlider_, &QSlider::valueChanged, this,
                &LEDController::getSetBBrightnessSlider);
        connect(setBLedBrightnessStepper_, &QSpinBox::valueChanged, this,
                &LEDController::getSetBBrightnessStepper);
        grid->addWidget(new QLabel(text("LEDGroupA"), this), row, 0);
        grid->addWidget(setALedBrightnessSlider_, row, 1);
        grid->addWidget(setALedBrightnessStepper_, row, 2);
        grid->addWidget(setALedValueLabel_, row++, 3);
        grid->addWidget(new QLabel(text("LEDGroupB"), this), row, 0);
        grid->addWidget(setBLedBrightnessSlider_, row, 1);
        grid->addWidget(setBLedBrightnessStepper_, row, 2);
        grid->addWidget(setBLedValueLabel_, row++, 3);
    }
    // Only layouts of cameras with an axial light (or aim-point laser) keep its controls.
    if (axialControlsShown()) {
        // The 0x10 bit decides the caption, so features with both 0x10 and 0x04 read as the
        // aim-point laser.
        axialBrightnessLabel_ = new QLabel(
            text((featuresAvailable_ & 0x10) ? "LEDAimPointLaser" : "LEDAxialLight"), this);
        axialBrightnessSlider_ = makeSlider(this, LEDControllerLayout::kInitialAxialBrightness);
        axialBrightnessStepper_ = makeStepper(this, LEDControllerLayout::kInitialAxialBrightness);
        connect(axialBrightnessSlider_, &QSlider::valueChanged, this,
                &LEDController::getAxialBrightnessSlider);
        connect(axialBrightnessStepper_, &QSpinBox::valueChanged, this,
                &LEDController::getAxialBrightnessStepper);
        // This row has no value label, so the stepper is where the number is read.
        grid->addWidget(axialBrightnessLabel_, row, 0);
        grid->addWidget(axialBrightnessSlider_, row, 1);
        grid->addWidget(axialBrightnessStepper_, row++, 2);
    }
    column->addLayout(grid);

    if (vexFlexibleControl_) {
        vexFlexibleControl_->setText(text("VexLEDControl"));
        // The layout may have flexible control without quadrant buttons, so each is tested. The
        // keys run from LEDSwitchQuad1 to LEDSwitchQuad4.
        for (int i = 0; i < 4; ++i)
            if (vexQuadButtons_[i])
                vexQuadButtons_[i]->setToolTip(
                    localizedString(QStringLiteral("LEDSwitchQuad%1").arg(i + 1)));
    }
    vexOkButton_ = new QPushButton(text("OK"), this);
    vexOkButton_->setDefault(true);
    // OK only closes the window. Each change has already been posted when it was made, so there is
    // nothing left to apply or take back.
    connect(vexOkButton_, &QPushButton::clicked, this, &LEDController::closeLEDControlWindow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(vexOkButton_);
    column->addLayout(buttons);
}

// Brings the widgets into line with the fields and posts nothing: values are set with signals
// blocked, and setChecked() does not emit clicked.
void LEDController::showFieldValues() {
    showValue(ledBrightnessSlider_, ledBrightness_);
    showValue(ledBrightnessStepper_, ledBrightness_);
    showValue(ledBrightnessValueLabel_, ledBrightness_);
    showValue(setALedBrightnessSlider_, ledABrightness_);
    showValue(setALedBrightnessStepper_, ledABrightness_);
    showValue(setALedValueLabel_, ledABrightness_);
    showValue(setBLedBrightnessSlider_, ledBBrightness_);
    showValue(setBLedBrightnessStepper_, ledBBrightness_);
    showValue(setBLedValueLabel_, ledBBrightness_);
    showValue(axialBrightnessSlider_, axialBrightness_);
    showValue(axialBrightnessStepper_, axialBrightness_);
    // Flexible control is the fallback for mode values not tested below, 0x11 among them. The
    // pointer may be null if the layout lacks that mode.
    QRadioButton* mode = vexFlexibleControl_;
    if (ledMode_ == 0x10)
        mode = vexMode1On_;
    else if (ledMode_ == 0x01)
        mode = vexMode2_;
    else if (ledMode_ == 0x00)
        mode = vexModeOff_;
    if (mode)
        mode->setChecked(true);
    // Bit i belongs to button i + 1: a mask of 0x05 checks buttons 1 and 3.
    for (int i = 0; i < 4; ++i)
        if (vexQuadButtons_[i])
            vexQuadButtons_[i]->setChecked((ledValue_ & (1 << i)) != 0);
}

void LEDController::windowDidLoad() {
    // restoreSettings has already posted the mode. Going on would replace the restored brightness
    // with the widgets' initial values and post a starting mode over the saved one.
    if (settingsRestored_) {
        showFieldValues();
        return;
    }
    if (ledBrightnessSlider_)
        ledBrightness_ = ledBrightnessSlider_->value();
    // A layout without axial controls posts 0 for the axial level.
    axialBrightness_ = axialBrightnessSlider_ ? axialBrightnessSlider_->value() : 0;
    if (ringPostsPreviousMode()) {
        if (vexMode1On_)
            vexMode1On_->setChecked(true);
        // The fields must be filled before this call, because the post carries all of them.
        setMode(0x10, initializingAction());
    } else {
        if (vexFlexibleControl_)
            vexFlexibleControl_->setChecked(true);
        // This is the first post of a window without restored settings, so opening it for the
        // first time already changes the camera's lighting.
        setMode(0x22, initializingAction());
    }
}

// ---- Restoring and posting

void LEDController::restoreSettings(const QVariantMap& settings) {
    // Keys absent from the map read as 0, so an incomplete map turns the levels it lacks down to
    // zero.
    ledBrightness_ = settings.value(key(names::kLEDBrightness)).toInt();
    ledABrightness_ = settings.value(key(names::kLEDABrightness)).toInt();
    ledBBrightness_ = settings.value(key(names::kLEDBBrightness)).toInt();
    axialBrightness_ = settings.value(key(names::kAxialBrightness)).toInt();
    ledMode_ = std::uint8_t(settings.value(key(names::kLEDMode)).toInt());
    // The quadrant bits only: a stored 16 stands for "all off" in a post, and kept in the field
    // it would stay set through every later toggle.
    ledValue_ = settings.value(key(names::kLEDValue)).toInt() & 0x0F;
    quadrantXor_ = settings.value(key(names::kQuadrantXOR)).toInt();
    // Tells windowDidLoad to show these fields instead of starting afresh, should the window be
    // opened later.
    settingsRestored_ = true;
    if (loaded_)
        showFieldValues();
    // Posts directly instead of through setMode, so a restored flexible mode goes out once,
    // without the pause and the repeat. That is why prevLedMode_ is set by hand afterwards.
    updateVexLEDControl(ledMode_, initializingAction());
    prevLedMode_ = ledMode_;
}

QVariantMap LEDController::lightingSettings(std::uint8_t mode, const QString& vexAction) const {
    // A mask of 0 reads as "no change" to the quadrant operations of the cameras without the
    // extended lighting; 16 switches their quadrants off.
    const int value = (ledValue_ == 0 && !eVexDevice_) ? 16 : ledValue_;
    // The mode comes from the argument, not from ledMode_, which holds only what restoreSettings
    // read. Each post carries the full set of fields, so one saved map is enough to restore the
    // window.
    return {
        {key(names::kConnectedDevice), connectedDevice_},
        {key(names::kVEXAction), vexAction},
        {key(names::kLEDMode), int(mode)},
        {key(names::kLEDValue), value},
        {key(names::kQuadrantXOR), quadrantXor_},
        {key(names::kLEDBrightness), ledBrightness_},
        {key(names::kLEDABrightness), ledABrightness_},
        {key(names::kLEDBBrightness), ledBBrightness_},
        {key(names::kAxialBrightness), axialBrightness_},
    };
}

void LEDController::updateVexLEDControl(std::uint8_t mode, const QString& vexAction) {
    center_.post(key(names::kVexLedController), lightingSettings(mode, vexAction));
}

void LEDController::setMode(std::uint8_t mode, const QString& vexAction) {
    updateVexLEDControl(mode, vexAction);
    // Going from off to flexible control posts the same settings twice, 0.1 s apart. From 0x10 or
    // 0x01 a single post is enough. The previous mode must be updated only after this test.
    if (mode == 0x22 && prevLedMode_ == 0x00) {
        pauser_.pause(kSecondPostDelay);
        updateVexLEDControl(mode, vexAction);
    }
    prevLedMode_ = mode;
}

// ---- Control actions

void LEDController::switchFlexibleControlOn() {
    // Changes the selection only. As clicked is not emitted, getLEDMode does not run and no second
    // post follows.
    if (vexFlexibleControl_ && !vexFlexibleControl_->isChecked())
        vexFlexibleControl_->setChecked(true);
}

void LEDController::toggleQuadrant(int bit) {
    // Flips one quadrant and keeps the rest: mask 0x0F with bit 0x04 becomes 0x0B, and
    // quadrantXor_ becomes 0x04. Switching off the last quadrant leaves 0, which lightingSettings
    // sends as 16 for cameras that are not EVex.
    ledValue_ ^= bit;
    quadrantXor_ = bit;
    // The click has already flipped the button by itself; setting it from the mask keeps the two
    // from drifting apart.
    for (int i = 0; i < 4; ++i)
        if (vexQuadButtons_[i] && (1 << i) == bit)
            vexQuadButtons_[i]->setChecked((ledValue_ & bit) != 0);
    // EVex cameras are told which quadrant changed, the others only the resulting mask, so the
    // action name has to match the camera.
    setMode(0x22, key(eVexDevice_ ? names::kActionLedQuadrantEVex : names::kActionLedQuadrant));
    switchFlexibleControlOn();
}

void LEDController::toggleFirstQuadrantLED() {
    // The four slots differ only in the bit they pass; toggleQuadrant expects exactly one bit from
    // 0x01 to 0x08.
    toggleQuadrant(0x01);
}
void LEDController::toggleSecondQuadrantLED() {
    toggleQuadrant(0x02);
}
void LEDController::toggleThirdQuadrantLED() {
    toggleQuadrant(0x04);
}
void LEDController::toggleFourthQuadrantLED() {
    toggleQuadrant(0x08);
}

void LEDController::ringBrightnessChanged(int value) {
    // The field is set first because the post below is built from the fields.
    ledBrightness_ = value;
    showValue(ledBrightnessSlider_, value);
    showValue(ledBrightnessStepper_, value);
    showValue(ledBrightnessValueLabel_, value);
    std::uint8_t mode = 0x22;
    // With option 0x80 and previous mode 0x01 the post stays 0x01, and after off it stays 0x00, so
    // moving the slider does not light the ring. A previous 0x22 becomes 0x10. Other layouts post
    // 0x22.
    if (ringPostsPreviousMode())
        mode = prevLedMode_ == 0x22 ? 0x10 : prevLedMode_;
    setMode(mode, key(eVexDevice_ ? names::kActionLedBrightnessEVex : names::kActionLedBrightness));
    // The flexible-control button shows flexible control only when that is what was posted.
    if (mode == 0x22)
        switchFlexibleControlOn();
}

void LEDController::getLEDBrightnessSlider() {
    // The slots read the control again instead of taking the signal's argument, so they can also
    // be called directly; without the control they do nothing.
    if (ledBrightnessSlider_)
        ringBrightnessChanged(ledBrightnessSlider_->value());
}
void LEDController::getLEDBrightnessStepper() {
    if (ledBrightnessStepper_)
        ringBrightnessChanged(ledBrightnessStepper_->value());
}

void LEDController::axialBrightnessChanged(int value) {
    axialBrightness_ = value;
    showValue(axialBrightnessSlider_, value);
    showValue(axialBrightnessStepper_, value);
    // Axial changes are posted as flexible control whatever mode was on, so after off this also
    // brings the repeated post from setMode.
    setMode(0x22, key(names::kActionAxialBrightness));
    switchFlexibleControlOn();
}

void LEDController::getAxialBrightnessSlider() {
    if (axialBrightnessSlider_)
        axialBrightnessChanged(axialBrightnessSlider_->value());
}
void LEDController::getAxialBrightnessStepper() {
    if (axialBrightnessStepper_)
        axialBrightnessChanged(axialBrightnessStepper_->value());
}

void LEDController::groupBrightnessChanged(bool groupA, int value) {
    (groupA ? ledABrightness_ : ledBBrightness_) = value;
    // The flag must select the same group in the field, the three widgets and the action name, or
    // one group's level would be shown or sent as the other's.
    showValue(groupA ? setALedBrightnessSlider_ : setBLedBrightnessSlider_, value);
    showValue(groupA ? setALedBrightnessStepper_ : setBLedBrightnessStepper_, value);
    showValue(groupA ? setALedValueLabel_ : setBLedValueLabel_, value);
    setMode(0x22, key(groupA ? names::kActionLedABrightness : names::kActionLedBBrightness));
    switchFlexibleControlOn();
}

void LEDController::getSetABrightnessSlider() {
    if (setALedBrightnessSlider_)
        groupBrightnessChanged(true, setALedBrightnessSlider_->value());
}
void LEDController::getSetABrightnessStepper() {
    if (setALedBrightnessStepper_)
        groupBrightnessChanged(true, setALedBrightnessStepper_->value());
}
void LEDController::getSetBBrightnessSlider() {
    if (setBLedBrightnessSlider_)
        groupBrightnessChanged(false, setBLedBrightnessSlider_->value());
}
void LEDController::getSetBBrightnessStepper() {
    if (setBLedBrightnessStepper_)
        groupBrightnessChanged(false, setBLedBrightnessStepper_->value());
}

void LEDController::getLEDMode(std::uint8_t tag) {
    // The chosen mode button stays on: switching flexible control on here would show a mode
    // the camera is not in.
    if (QAbstractButton* button = modeButtons_ ? modeButtons_->button(tag) : nullptr)
        button->setChecked(true);
    // Posted with the initializing action so that the handler applies the levels that go with the
    // mode, not just one changed value. It is posted even when no button carries the tag.
    setMode(tag, initializingAction());
}

// ---- Closing

void LEDController::closeLEDControlWindow() {
    // Hides the window without deleting it, so opening it again shows the same controls and makes
    // no new starting post.
    accept();
}

// Ends the sheet's modal session and orders the window out; the fields keep their state.
void LEDController::done(int result) {
    QDialog::done(result);
}

} // namespace kelvarion

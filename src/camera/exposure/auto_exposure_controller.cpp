/*
 * Builds the exposure dialog and keeps its controls in step with exposure_, which holds the values
 * and talks to the camera. A user's change goes to exposure_ first, and the labels are then
 * updated to match. One slider serves as luma target in automatic mode and as shutter step in
 * manual mode, so a mode change has to replace its range, value and texts together. The lighting
 * row can leave the view, and lightingUIRemoved_ tells who must delete it: the view while false,
 * this dialog while true.
 */
#include "camera/exposure/auto_exposure_controller.h"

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
#include <QVBoxLayout>

namespace kelvarion {

namespace {

// These are the ends of the main slider in automatic mode; in manual mode it runs from 0 to
// kStepCount - 1.
constexpr int kLumaMinimum = 3;
constexpr int kLumaMaximum = 252;
// Used as the highest ISO slider position, so the slider has eight stops, 0 to 7.
constexpr int kIsoPositions = 7;

QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

// The titles of the sliders are shown as they stand.
const QString kLumaTitle = QStringLiteral("Luma");
const QString kShutterTitle = QStringLiteral("Shutter");
const QString kIsoMaxTitle = QStringLiteral("ISOmax");
const QString kIsoTitle = QStringLiteral("ISO");

QSlider* horizontalSlider(QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setMinimumWidth(220);
    return slider;
}

QLabel* valueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps Qt from reading markup into a value; the minimum width below keeps short
    // values from narrowing the column.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(70);
    return label;
}

} // namespace

AutoExposureController::AutoExposureController(int pid, DeviceInterface device, QWidget* parent,
                                               Pauser& pauser)
    : QDialog(parent)
    , exposure_(pid, std::move(device), pauser) {
    setWindowTitle(text("AutoExposureTitle"));
    buildLayout();
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.75f));
    setPalette(background);
    // Has to follow buildLayout(), since it writes into the controls. It also takes the lighting
    // row out for a camera outside the Tovan series.
    restoreDefaults();
}

AutoExposureController::~AutoExposureController() {
    // Out of the view, the lighting controls have no parent to delete them.
    if (lightingUIRemoved_)
        delete lightingRow_;
}

void AutoExposureController::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    autoExposureView_ = new QWidget(this);
    viewLayout_ = new QVBoxLayout(autoExposureView_);
    viewLayout_->setContentsMargins(0, 0, 0, 0);

    auto* modeRow = new QHBoxLayout;
    autoExposureOn_ = new QRadioButton(text("AEAutomatic"), autoExposureView_);
    autoExposureOff_ = new QRadioButton(text("AEManual"), autoExposureView_);
    modeGroup_ = new QButtonGroup(this);
    // The button IDs are the mode constants themselves, so a clicked ID can be passed to
    // changeMode() as it is; the lighting group works the same way.
    modeGroup_->addButton(autoExposureOn_, int(AutoExposure::kAutomatic));
    modeGroup_->addButton(autoExposureOff_, int(AutoExposure::kManual));
    modeRow->addWidget(autoExposureOn_);
    modeRow->addWidget(autoExposureOff_);
    modeRow->addStretch(1);
    viewLayout_->addLayout(modeRow);

    auto* sliders = new QGridLayout;
    lumaShutterTitleLabel_ = valueLabel(autoExposureView_);
    lumaShutterSlider_ = horizontalSlider(autoExposureView_);
    lumaShutterValueLabel_ = valueLabel(autoExposureView_);
    isoTitleLabel_ = valueLabel(autoExposureView_);
    isoSlider_ = horizontalSlider(autoExposureView_);
    isoSlider_->setTickPosition(QSlider::TicksBelow);
    isoSlider_->setTickInterval(1);
    // With Qt's default page step of 10, one click in the groove would jump to the end of this
    // short range.
    isoSlider_->setPageStep(1);
    isoValueLabel_ = valueLabel(autoExposureView_);
    sliders->addWidget(lumaShutterTitleLabel_, 0, 0);
    sliders->addWidget(lumaShutterSlider_, 0, 1);
    sliders->addWidget(lumaShutterValueLabel_, 0, 2);
    sliders->addWidget(isoTitleLabel_, 1, 0);
    sliders->addWidget(isoSlider_, 1, 1);
    sliders->addWidget(isoValueLabel_, 1, 2);
    viewLayout_->addLayout(sliders);

    lightingRow_ = new QWidget(autoExposureView_);
    auto* lighting = new QHBoxLayout(lightingRow_);
    lighting->setContentsMargins(0, 0, 0, 0);
    lightingLabel_ = new QLabel(text("AELighting"), lightingRow_);
    lightingStd_ = new QRadioButton(text("AELightingStandard"), lightingRow_);
    lightingLow_ = new QRadioButton(text("AELightingLow"), lightingRow_);
    lightingGroup_ = new QButtonGroup(this);
    lightingGroup_->addButton(lightingStd_, int(AutoExposure::kLightingStandard));
    lightingGroup_->addButton(lightingLow_, int(AutoExposure::kLightingLow));
    lighting->addWidget(lightingLabel_);
    lighting->addWidget(lightingStd_);
    lighting->addWidget(lightingLow_);
    lighting->addStretch(1);
    viewLayout_->addWidget(lightingRow_);
    outer->addWidget(autoExposureView_);

    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton(text("AEDefaults"), this);
    auto* close = new QPushButton(text("AEClose"), this);
    close->setDefault(true);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    // idClicked comes from clicks and not from setChecked(), whereas a slider's valueChanged also
    // comes from setValue(). That is why the sliders need their signals blocked when code sets
    // them.
    connect(modeGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { getAutoExposureMode(id); });
    connect(lightingGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { getAutoExposureLighting(id); });
    connect(lumaShutterSlider_, &QSlider::valueChanged, this, [this] { getLumaShutterSlider(); });
    connect(isoSlider_, &QSlider::valueChanged, this, [this] { getISOSlider(); });
    connect(defaults, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(close, &QPushButton::clicked, this, [this] { closeAutoExposureWindow(); });
}

void AutoExposureController::showLumaShutter(int minimum, int maximum, int value,
                                             const QString& title, const QString& valueText) {
    // Without the blocker, the new range or value could emit valueChanged and be taken for a move
    // by the user.
    const QSignalBlocker quiet(lumaShutterSlider_);
    // The range must come first, because setValue() clamps to the range in force: shutter step 0
    // would become 3 if the luma range of 3 to 252 still applied.
    lumaShutterSlider_->setRange(minimum, maximum);
    lumaShutterSlider_->setValue(value);
    lumaShutterTitleLabel_->setText(title);
    lumaShutterValueLabel_->setText(valueText);
}

// Position and sensitivity are passed separately and must belong together: the slider shows the
// first, the label the second.
void AutoExposureController::showIso(int position, const QString& title, int iso) {
    const QSignalBlocker quiet(isoSlider_);
    isoSlider_->setRange(0, kIsoPositions);
    isoSlider_->setValue(position);
    isoTitleLabel_->setText(title);
    isoValueLabel_->setText(QString::number(iso));
}

void AutoExposureController::setLightingEnabled(bool enabled) {
    lightingStd_->setEnabled(enabled);
    lightingLow_->setEnabled(enabled);
}

void AutoExposureController::removeLightingUI() {
    // Leaving the layout neither hides nor deletes the row. Clearing the parent hides it and ends
    // the view's ownership, so the flag must be set for the destructor to delete it.
    viewLayout_->removeWidget(lightingRow_);
    lightingRow_->setParent(nullptr);
    lightingUIRemoved_ = true;
}

void AutoExposureController::restoreLightingUI() {
    // The layout gives the row back to the view as its parent. It was the last row, so appending
    // restores its place; show() is needed because losing the parent hid it.
    viewLayout_->addWidget(lightingRow_);
    lightingRow_->show();
    lightingUIRemoved_ = false;
}

// Sends the defaults to the camera, then resets the stored values and the controls; used both at
// construction and by the defaults button.
void AutoExposureController::restoreDefaults() {
    exposure_.sendDefaults();
    setAutoExposureUIDefaults();
}

void AutoExposureController::setAutoExposureUIDefaults() {
    // Must come first, as the luma shown below is read back from exposure_.
    exposure_.resetToDefaults();
    {
        const QSignalBlocker quiet(modeGroup_);
        autoExposureOn_->setChecked(true);
    }
    const int luma = exposure_.luma();
    showLumaShutter(kLumaMinimum, kLumaMaximum, luma, kLumaTitle, QString::number(luma));
    showIso(AutoExposure::kStartIsoPosition, kIsoMaxTitle, AutoExposure::kStartIso);
    if (!exposure_.deviceIsTovanSeries()) {
        // The defaults button can bring control here repeatedly; the flag keeps the row from being
        // removed twice.
        if (!lightingUIRemoved_)
            removeLightingUI();
        return;
    }
    // The earlier revision never puts them back once removed.
    if (lightingUIRemoved_ && !isEarlierRevision())
        restoreLightingUI();
    setLightingEnabled(true);
    const QSignalBlocker quiet(lightingGroup_);
    lightingStd_->setChecked(true);
}

void AutoExposureController::getAutoExposureMode(std::int64_t tag) {
    // When the change is not accepted, neither the controls nor the camera are touched.
    if (!exposure_.changeMode(tag))
        return;
    // The earlier revision enables and disables the lighting buttons whatever the series.
    const bool lightingFollowsMode = exposure_.deviceIsTovanSeries() || isEarlierRevision();
    if (!exposure_.automatic()) {
        // The slider goes to the fixed start step, while the shutter text and the ISO values come
        // from exposure_, which has already changed mode.
        showLumaShutter(0, AutoExposure::kStepCount - 1, AutoExposure::kStartStep, kShutterTitle,
                        exposure_.shutterString());
        showIso(exposure_.isoSliderPosition(), kIsoTitle, exposure_.isoSensitivity());
        if (lightingFollowsMode)
            setLightingEnabled(false);
        // The controls keep what they show now: the values read back are the camera's.
        exposure_.setAutoExposureOff();
        return;
    }
    // The luma target comes from exposure_ and not from the defaults. The ISO slider now stands
    // for the maximum, which has its own position and value apart from the manual ISO.
    showLumaShutter(kLumaMinimum, kLumaMaximum, exposure_.luma(), kLumaTitle,
                    QString::number(exposure_.luma()));
    showIso(exposure_.isoMaxSliderPosition(), kIsoMaxTitle, exposure_.isoMaxSensitivity());
    if (lightingFollowsMode) {
        setLightingEnabled(true);
        const QSignalBlocker quiet(lightingGroup_);
        // Standard is ticked on every return to automatic, whatever was ticked before manual mode.
        lightingStd_->setChecked(true);
    }
    // Called last, once the controls already show automatic mode.
    exposure_.setAutoExposureOn();
}

void AutoExposureController::getLumaShutterSlider() {
    // A move that exposure_ does not accept leaves the value label as it was.
    if (!exposure_.lumaShutterSliderMoved(lumaShutterSlider_->value()))
        return;
    // The slider's number means luma or shutter step depending on the mode, so the text is chosen
    // by mode as well.
    lumaShutterValueLabel_->setText(exposure_.automatic() ? QString::number(exposure_.luma())
                                                          : exposure_.shutterString());
}

void AutoExposureController::getISOSlider() {
    const int position = isoSlider_->value();
    exposure_.isoSliderMoved(position);
    // The same table from position to sensitivity serves both modes, ISO and ISOmax.
    isoValueLabel_->setText(QString::number(AutoExposure::isoForPosition(position)));
}

void AutoExposureController::getAutoExposureLighting(std::int64_t tag) {
    exposure_.changeLighting(tag);
}

void AutoExposureController::closeAutoExposureWindow() {
    // Closing hides the dialog without deleting it, so CameraExposure can open it again with its
    // controls as they were left.
    close();
}

} // namespace kelvarion

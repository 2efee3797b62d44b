#pragma once

#include "camera/lighting/led_controller_layout.h"
#include "platform/notification_center.h"
#include "platform/pauser.h"

#include <QDialog>
#include <QVariantMap>

#include <cstdint>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace kelvarion {

// The lighting window of a camera with quadrant-LED control: LED mode, the four quadrants, the
// ring brightness, the brightness of the two LED groups of the extended lighting and the axial
// light. It sends no request itself: after every change it posts "VEX LED Controller
// Notification" with its whole state (the lighting settings), which the lighting-settings
// handler applies to the camera. Its controls are made when it is first shown; its fields keep
// the last state while it is closed. Thread: main.
class LEDController : public QDialog {
    Q_OBJECT
public:
    // initWithFeatures:connectedDevice:vexUI:. features: bit 0x04 axial light, bit 0x10 UQT
    // series; vexUI: the layout value (vexModeSupported of the features byte). The pauser takes
    // the pause between the two posts that follow the off mode.
    LEDController(std::uint8_t features, int connectedDevice, std::uint8_t vexUI,
                  QWidget* parent = nullptr, Pauser& pauser = defaultPauser(),
                  NotificationCenter& center = NotificationCenter::defaultCenter());
    ~LEDController() override;

    // Saved lighting settings: the fields take them and they are posted again once.
    void restoreSettings(const QVariantMap& settings);

    // The posting path: setMode posts the state, twice 100 ms apart when flexible control
    // follows the off mode (the camera needs the second one); updateVexLEDControl posts once.
    void setMode(std::uint8_t mode, const QString& vexAction);
    void updateVexLEDControl(std::uint8_t mode, const QString& vexAction);
    // The lighting settings that a post with this mode and action carries.
    QVariantMap lightingSettings(std::uint8_t mode, const QString& vexAction) const;

    // Makes the controls of the layout and shows the first state; runs on the first show.
    void ensureWindowLoaded();
    bool windowLoaded() const { return loaded_; }

    // Actions of the controls.
    void toggleFirstQuadrantLED();
    void toggleSecondQuadrantLED();
    void toggleThirdQuadrantLED();
    void toggleFourthQuadrantLED();
    void getLEDBrightnessSlider();
    void getLEDBrightnessStepper();
    void getAxialBrightnessSlider();
    void getAxialBrightnessStepper();
    void getSetABrightnessSlider();
    void getSetABrightnessStepper();
    void getSetBBrightnessSlider();
    void getSetBBrightnessStepper();
    // A mode button; its tag is the mode: 0x00, 0x10, 0x01 or 0x22.
    void getLEDMode(std::uint8_t tag);
    void closeLEDControlWindow();

    // Fields.
    const LEDControllerLayout& layout() const { return layout_; }
    int connectedDevice() const { return connectedDevice_; }
    int ledValue() const { return ledValue_; }
    int ledBrightness() const { return ledBrightness_; }
    int axialBrightness() const { return axialBrightness_; }
    int ledABrightness() const { return ledABrightness_; }
    int ledBBrightness() const { return ledBBrightness_; }
    int quadrantXor() const { return quadrantXor_; }
    std::uint8_t ledMode() const { return ledMode_; }
    std::uint8_t prevLedMode() const { return prevLedMode_; }
    std::uint8_t vexUIOption() const { return vexUIOption_; }
    std::uint8_t featuresAvailable() const { return featuresAvailable_; }
    bool settingsRestored() const { return settingsRestored_; }
    bool eVexDevice() const { return eVexDevice_; }

    // Outlets; nullptr where the layout has no such control (or before the window loaded).
    QLabel* ledSwitchLabel() const { return ledSwitchLabel_; }
    QLabel* ledBrightnessLabel() const { return ledBrightnessLabel_; }
    QSlider* ledBrightnessSlider() const { return ledBrightnessSlider_; }
    QSpinBox* ledBrightnessStepper() const { return ledBrightnessStepper_; }
    QLabel* ledBrightnessValueLabel() const { return ledBrightnessValueLabel_; }
    QLabel* axialBrightnessLabel() const { return axialBrightnessLabel_; }
    QSlider* axialBrightnessSlider() const { return axialBrightnessSlider_; }
    QSpinBox* axialBrightnessStepper() const { return axialBrightnessStepper_; }
    QLabel* vexGroupTitle() const { return vexGroupTitle_; }
    QRadioButton* vexModeOff() const { return vexModeOff_; }
    QRadioButton* vexMode1On() const { return vexMode1On_; }
    QRadioButton* vexMode2() const { return vexMode2_; }
    QRadioButton* vexFlexibleControl() const { return vexFlexibleControl_; }
    QPushButton* vexQuadButton(int n) const; // n = 1..4
    QPushButton* vexOkButton() const { return vexOkButton_; }
    QSlider* setALedBrightnessSlider() const { return setALedBrightnessSlider_; }
    QSpinBox* setALedBrightnessStepper() const { return setALedBrightnessStepper_; }
    QLabel* setALedValueLabel() const { return setALedValueLabel_; }
    QSlider* setBLedBrightnessSlider() const { return setBLedBrightnessSlider_; }
    QSpinBox* setBLedBrightnessStepper() const { return setBLedBrightnessStepper_; }
    QLabel* setBLedValueLabel() const { return setBLedValueLabel_; }

protected:
    void setVisible(bool visible) override;
    void done(int result) override;

private:
    void awakeFromNib();
    void windowDidLoad();
    void showFieldValues();
    void toggleQuadrant(int bit);
    void ringBrightnessChanged(int value);
    void axialBrightnessChanged(int value);
    void groupBrightnessChanged(bool groupA, int value);
    void switchFlexibleControlOn();
    bool axialControlsShown() const;
    // The ring brightness posts the mode of the last post in the layouts without quadrants'
    // own mode, flexible control in the others.
    bool ringPostsPreviousMode() const;
    QString initializingAction() const;

    const LEDControllerLayout& layout_;
    Pauser& pauser_;
    NotificationCenter& center_;
    bool loaded_ = false;

    QLabel* ledSwitchLabel_ = nullptr;
    QLabel* ledBrightnessLabel_ = nullptr;
    QSlider* ledBrightnessSlider_ = nullptr;
    QSpinBox* ledBrightnessStepper_ = nullptr;
    QLabel* ledBrightnessValueLabel_ = nullptr;
    QLabel* axialBrightnessLabel_ = nullptr;
    QSlider* axialBrightnessSlider_ = nullptr;
    QSpinBox* axialBrightnessStepper_ = nullptr;
    QLabel* vexGroupTitle_ = nullptr;
    QRadioButton* vexModeOff_ = nullptr;
    QRadioButton* vexMode1On_ = nullptr;
    QRadioButton* vexMode2_ = nullptr;
    QRadioButton* vexFlexibleControl_ = nullptr;
    QPushButton* vexQuadButtons_[4] = {nullptr, nullptr, nullptr, nullptr};
    QPushButton* vexOkButton_ = nullptr;
    QSlider* setALedBrightnessSlider_ = nullptr;
    QSpinBox* setALedBrightnessStepper_ = nullptr;
    QLabel* setALedValueLabel_ = nullptr;
    QSlider* setBLedBrightnessSlider_ = nullptr;
    QSpinBox* setBLedBrightnessStepper_ = nullptr;
    QLabel* setBLedValueLabel_ = nullptr;
    QButtonGroup* modeButtons_ = nullptr;

    int connectedDevice_ = 1;
    int ledValue_ = 15;
    int ledBrightness_ = 6;
    int axialBrightness_ = 0;
    int ledABrightness_ = 31;
    int ledBBrightness_ = 15;
    int quadrantXor_ = 0;
    std::uint8_t ledMode_ = 0x22;
    std::uint8_t prevLedMode_ = 0x22;
    std::uint8_t vexUIOption_ = 0;
    std::uint8_t featuresAvailable_ = 0;
    bool settingsRestored_ = false;
    bool eVexDevice_ = false;
};

} // namespace kelvarion

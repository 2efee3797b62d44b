#pragma once

#include "camera/auto_exposure.h"
#include "platform/pauser.h"
#include "platform/usb/control_channel.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QSlider;
class QVBoxLayout;

namespace kelvarion {

// The exposure window of a Tovan or Drelk camera: the automatic/manual radio, the main slider
// (luma target or shutter step), the ISO slider and, for the Tovan series, the lighting profile.
// Its controls drive AutoExposure, which talks to the camera; the camera gets the defaults once,
// when the window is made. Runs as a window-modal sheet on the main window; closing it ends the
// modal run. Thread: main.
class AutoExposureController : public QDialog {
    Q_OBJECT
public:
    // initWithPid:deviceInterface:.
    AutoExposureController(int pid, DeviceInterface device, QWidget* parent = nullptr,
                           Pauser& pauser = defaultPauser());
    ~AutoExposureController() override;

    // Actions of the controls.
    void restoreDefaults();
    void setAutoExposureUIDefaults();
    void getAutoExposureMode(std::int64_t tag);
    void getLumaShutterSlider();
    void getISOSlider();
    void getAutoExposureLighting(std::int64_t tag);
    void closeAutoExposureWindow();

    AutoExposure& exposure() { return exposure_; }
    const AutoExposure& exposure() const { return exposure_; }
    // The device interface it was made with.
    const DeviceInterface& device() const { return exposure_.device(); }
    bool lightingUIRemoved() const { return lightingUIRemoved_; }

    // Outlets.
    QWidget* autoExposureView() const { return autoExposureView_; }
    QRadioButton* autoExposureOn() const { return autoExposureOn_; }
    QRadioButton* autoExposureOff() const { return autoExposureOff_; }
    QSlider* lumaShutterSlider() const { return lumaShutterSlider_; }
    QSlider* isoSlider() const { return isoSlider_; }
    QLabel* lumaShutterTitleLabel() const { return lumaShutterTitleLabel_; }
    QLabel* lumaShutterValueLabel() const { return lumaShutterValueLabel_; }
    QLabel* isoTitleLabel() const { return isoTitleLabel_; }
    QLabel* isoValueLabel() const { return isoValueLabel_; }
    QLabel* lightingLabel() const { return lightingLabel_; }
    QRadioButton* lightingStd() const { return lightingStd_; }
    QRadioButton* lightingLow() const { return lightingLow_; }

private:
    void buildLayout();
    // The controls as the mode shows them; the sliders send nothing while they are set.
    void showLumaShutter(int minimum, int maximum, int value, const QString& title,
                         const QString& valueText);
    void showIso(int position, const QString& title, int iso);
    void setLightingEnabled(bool enabled);
    void removeLightingUI();
    void restoreLightingUI();

    AutoExposure exposure_;
    bool lightingUIRemoved_ = false;
    QWidget* autoExposureView_ = nullptr;
    QVBoxLayout* viewLayout_ = nullptr;
    QRadioButton* autoExposureOn_ = nullptr;
    QRadioButton* autoExposureOff_ = nullptr;
    QButtonGroup* modeGroup_ = nullptr;
    QSlider* lumaShutterSlider_ = nullptr;
    QSlider* isoSlider_ = nullptr;
    QLabel* lumaShutterTitleLabel_ = nullptr;
    QLabel* lumaShutterValueLabel_ = nullptr;
    QLabel* isoTitleLabel_ = nullptr;
    QLabel* isoValueLabel_ = nullptr;
    // The lighting label and buttons in one row, taken out of the view and put back whole.
    QWidget* lightingRow_ = nullptr;
    QLabel* lightingLabel_ = nullptr;
    QRadioButton* lightingStd_ = nullptr;
    QRadioButton* lightingLow_ = nullptr;
    QButtonGroup* lightingGroup_ = nullptr;
};

} // namespace kelvarion

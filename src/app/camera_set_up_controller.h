#pragma once

#include "capture/video_format.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace kelvarion {

class CameraSetUpHost;
class LEDControl;
class Pauser;
class SetUpCaptureController;
class SettingsStore;
class UsbBus;
class ZoqVexAxiControl;

// The camera's native video rectangle.
struct NativeVideoRect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 480;
    std::int16_t right = 640;
    QSize size() const { return {right - left, bottom - top}; }
};

// Camera set-up of the application controller: the access check, the device objects and
// capabilities of the chosen camera, the live view's native size, the capture controller and its
// video format and resolution menu, the lighting and camera-button timers, the shut-down of a
// camera's objects, the switch-camera menu and switching, and freeze. It asks its host for the
// capture controller, the camera menu and the key window, and tells through its signals what the
// main window, the live view and the other features are to show or do; they are connected
// directly, so each has acted before the set-up goes on (the LEDs go off before the device
// interface closes). Thread: main.
class CameraSetUpController : public QObject {
    Q_OBJECT
public:
    static constexpr int kColorAdjustmentTag = 1710;
    static constexpr int kSnapKeyTag = 1711;
    static constexpr int kResolutionTag = 1712;
    static constexpr int kAutoExposureTag = 1713;
    static constexpr int kCroppedFormatIndex = 124;

    struct Services {
        UsbBus* usbBus = nullptr;
        Scheduler* scheduler = nullptr;
        SettingsStore* settings = nullptr;
        Pauser* pauser = nullptr;
        ProcessState* state = nullptr;
        // The saved video formats and lighting settings per product ID (the preferences own
        // them).
        QVariantMap* lastResolutionSettings = nullptr;
        QVariantMap* lastVexSettings = nullptr;
    };

    CameraSetUpController(CameraSetUpHost& host, Services services, QObject* parent = nullptr);
    ~CameraSetUpController() override;
    CameraSetUpController(const CameraSetUpController&) = delete;
    CameraSetUpController& operator=(const CameraSetUpController&) = delete;

    // --- Search and access ---
    // The search found cameras (step 8 of the search): the first one is set up once access is
    // granted.
    void cameraFound();
    // The camera counts as authorised when its USB device can be opened. record: the camera
    // about to be set up; empty: the first one found.
    bool premissionGrantedToAccessVideo(const QVariantMap& record = {});
    void userApprovedCameraUsage();
    void userApprovedCameraUsageLaunchOnMainThread();

    // --- Set-up ---
    void initAVFirstController(const QVariantMap& record, std::int32_t deviceIndex,
                               std::int32_t currentAVIndex);
    bool startVideoChannelInitialization(std::int32_t index);
    void initializeMicroscope();
    void startDrawing();

    // --- Native size ---
    void setNativeMicroscopeResolution(const QSize& size);
    QSizeF getNativeMicroscopeResolution() const;
    QSize getFirstVideoChannelSize() const { return nativeVideoRect_.size(); }
    void setActualImageResolutionText(const QSize& size);

    // --- Formats and the resolution menu ---
    using VideoFormats = std::vector<VideoFormat>;
    void cropFirstVideoDefaultResolution(const VideoFormats& formats);
    void overrideFirstVideoDefaultResolution(const VideoFormats& formats);
    void restoreLastVideoSettings(std::int32_t productID);
    void configureFirstVideoDeviceMenus(const std::optional<VideoFormats>& formats);
    // A resolution entry (or a temporary item) with this format index.
    void changeFirstUVC_DeviceResolution(qint64 tag);
    // A compression item: its tag is stored as "StreamingVideoFormat"; the capture format stays.
    void changeFirstUVC_DeviceCompression(qint64 tag);
    void addColorAdjustmentMenu();

    // --- Shut-down, switching, freeze ---
    void shutdownAV();
    // The capture controller's own closeVideoDevice and release; the device objects stay.
    void closeAVController();
    // The controller's closeVideoDevice: shutdownAV, and no camera is set up any more.
    void closeVideoDevice();
    void addSwitchVideoInputMenu();
    void switchCameraInput(qint64 tag);
    void getFreezeImage();
    void freezeImageForChannel(std::int32_t channel);
    void setLiveViewFontSize(float) {}

    // --- State read by other features ---
    SetUpCaptureController* avFirstController() const { return avFirstController_.get(); }
    LEDControl* firstLEDControl() const { return firstLEDControl_.get(); }
    // The lighting start makes the microcontroller object; the shut-down closes it.
    ZoqVexAxiControl* firstZoqVexAxiControl() const { return firstZoqVexAxiControl_.get(); }
    void setFirstZoqVexAxiControl(std::unique_ptr<ZoqVexAxiControl> control);
    bool microscope() const { return microscope_; }
    // Any thread (snapshot saving reads it on the still-completion thread).
    std::int32_t firstOrvaKestUSBProductID() const { return firstOrvaKestUSBProductID_; }
    std::int64_t currentSelectedDeviceIndex() const { return currentSelectedDeviceIndex_; }
    qint64 selectedFormatIndex() const { return selectedFormatIndex_; }
    // 0 at every launch, whatever was stored.
    qint64 selectedCompressionTag() const { return selectedCompressionTag_; }
    const NativeVideoRect& nativeVideoRect() const { return nativeVideoRect_; }
    float currentImageRatio() const { return currentImageRatio_; }
    float liveMagnificationLevelFirstDevice() const { return liveMagnificationLevelFirstDevice_; }
    void setLiveMagnificationLevelFirstDevice(float level) {
        liveMagnificationLevelFirstDevice_ = level;
    }
    bool resolutionMenuAdded() const { return resolutionMenuAdded_; }
    bool colorAdjustmentMenuAdded() const { return colorAdjustmentMenuAdded_; }
    bool snapKeyMenuAdded() const { return snapKeyMenuAdded_; }
    bool autoExposureMenuAdded() const { return autoExposureMenuAdded_; }
    void setAutoExposureMenuAdded(bool added) { autoExposureMenuAdded_ = added; }
    // The calibration window reports whether it is open.
    void setCalibrationManagerIsOpened(bool open) { calibrationManagerIsOpened_ = open; }
    bool lightingTimerPending() const;
    bool buttonTimerPending() const;

signals:
    // The live view: status code (setMicroscopeStatusMessage:), live video on or off, the
    // camera's native size at set-up (initWithMicroscopeNativeSize:; the zoom follows it), a new
    // native size (the zoom's setImageSize: and back to 1.0), the channel of snapshot requests,
    // the frozen still released.
    void statusChanged(int code);
    void videoDrawingChanged(bool draw);
    void nativeSizeKnown(const QSize& size);
    void nativeResolutionChanged(const QSize& size);
    void videoChannelChanged(int channel);
    void frozenImageReleased();
    // The live time stamp: set-up with "ActivateTimestamp" on applies the stored preference
    // (toggleLiveTimeStamp:); shut-down with it on removes the time stamp, the preference stays.
    void liveTimeStampRestoreDue();
    void liveTimeStampRemoved();

    // The main window: status line, resolution text, camera name, the LED button, the snapshot,
    // real-time and time-lapse buttons, the "No Orva-Kest device connected" sheet, and the
    // window's resize to the video's ratio.
    void statusLineChanged(const QString& text);
    void resolutionTextChanged(const QString& text);
    void cameraNameChanged(const QString& name);
    void lightingButtonEnabledChanged(bool enabled);
    void captureButtonsEnabled();
    void noCaptureDevice();
    void videoRatioChanged();

    // Other features, each signal for the operation named beside it: the shutter sound is to be
    // loaded; the camera-button menu item (tag 1711) added (addSnapKeyMenuOptions); the native
    // size checked for its warning (checkForFirstVideoMaxResolution:); the colour sheet opened
    // from menu item 1710; the lighting start (turnFirstDeviceLEDOn) and the camera-button poll
    // (snapKeySwitchTimer) are due, their timers having fired; at shut-down the LEDs go off
    // (toggleFirstDeviceLED: with no sender) and the lighting window is released; the
    // calibration window learns whether a camera is connected (setWhichMicroscopeConnected:).
    void shutterSoundDue();
    void cameraButtonMenuDue();
    void maxResolutionCheckDue(int productID, const QSize& nativeSize);
    void colorAdjustmentRequested();
    void lightingStartDue();
    void buttonPollDue();
    void ledsOffDue();
    void lightingWindowReleaseDue();
    void calibrationCameraChanged(bool connected);

private:
    QMenu* cameraMenu() const;
    void removeCameraMenuItem(int tag);
    void showNativeSizeLater(const QSize& size);
    QVariantMap cameraRecord(std::int64_t index) const;

    CameraSetUpHost& host_;
    Services services_;
    ProcessState& state_;

    std::unique_ptr<LEDControl> firstLEDControl_;
    std::unique_ptr<SetUpCaptureController> avFirstController_;
    std::unique_ptr<ZoqVexAxiControl> firstZoqVexAxiControl_;
    bool microscope_ = false;
    std::atomic<std::int32_t> firstOrvaKestUSBProductID_{0};
    std::int64_t currentSelectedDeviceIndex_ = 0;
    qint64 selectedFormatIndex_ = 0;
    qint64 selectedCompressionTag_ = 0;
    NativeVideoRect nativeVideoRect_;
    float nativeMicroscopeResolutionWidth_ = 640;
    float nativeMicroscopeResolutionHeight_ = 480;
    float currentImageRatio_ = 4.0f / 3.0f;
    float liveMagnificationLevelFirstDevice_ = 0;
    bool resolutionMenuAdded_ = false;
    bool colorAdjustmentMenuAdded_ = false;
    bool snapKeyMenuAdded_ = false;
    bool autoExposureMenuAdded_ = false;
    bool switchVideoInputMenuAdded_ = false;
    bool calibrationManagerIsOpened_ = false;
    QMenu* switchVideoInputMenu_ = nullptr;
    Scheduler::TimerId lightingTimer_ = 0;
    Scheduler::TimerId buttonTimer_ = 0;
};

} // namespace kelvarion

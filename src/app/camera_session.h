#pragma once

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

class QAction;
class QMenu;

namespace kelvarion {

class CameraSessionHost;
class LEDControl;
class Pauser;
class SessionVideoController;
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
// camera's objects, the switch-camera menu and switching, and freeze. Thread: main.
class CameraSession {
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

    CameraSession(CameraSessionHost& host, Services services);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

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
    void cropFirstVideoDefaultResolution(const QVariantList& formats);
    void overrideFirstVideoDefaultResolution(const QVariantList& formats);
    void restoreLastVideoSettings(std::int32_t productID);
    void configureFirstVideoDeviceMenus(const std::optional<QVariantList>& formats);
    // A resolution entry (or a temporary item) with this format index.
    void changeFirstUVC_DeviceResolution(qint64 tag);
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
    SessionVideoController* avFirstController() const { return avFirstController_.get(); }
    LEDControl* firstLEDControl() const { return firstLEDControl_.get(); }
    // The lighting start makes the microcontroller object; the shut-down closes it.
    ZoqVexAxiControl* firstZoqVexAxiControl() const { return firstZoqVexAxiControl_.get(); }
    void setFirstZoqVexAxiControl(std::unique_ptr<ZoqVexAxiControl> control);
    bool microscope() const { return microscope_; }
    // Any thread (snapshot saving reads it on the still-completion thread).
    std::int32_t firstOrvaKestUSBProductID() const { return firstOrvaKestUSBProductID_; }
    std::int64_t currentSelectedDeviceIndex() const { return currentSelectedDeviceIndex_; }
    qint64 selectedFormatIndex() const { return selectedFormatIndex_; }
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

private:
    QMenu* cameraMenu() const;
    void removeCameraMenuItem(int tag);
    void showNativeSizeLater(const QSize& size);
    QVariantMap cameraRecord(std::int64_t index) const;

    CameraSessionHost& host_;
    Services services_;
    ProcessState& state_;
    // Context of the work queued to the main thread: dropped with this object.
    QObject queued_;

    std::unique_ptr<LEDControl> firstLEDControl_;
    std::unique_ptr<SessionVideoController> avFirstController_;
    std::unique_ptr<ZoqVexAxiControl> firstZoqVexAxiControl_;
    bool microscope_ = false;
    std::atomic<std::int32_t> firstOrvaKestUSBProductID_{0};
    std::int64_t currentSelectedDeviceIndex_ = 0;
    qint64 selectedFormatIndex_ = 0;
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

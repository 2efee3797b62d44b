#pragma once

#include <QSize>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QMenu;

namespace kelvarion {

class KelvarionAVController;

// The capture controller as camera set-up drives it (KelvarionAVController). Thread: main.
class SessionVideoController {
public:
    virtual ~SessionVideoController() = default;
    // Gives the live view its frames and starts the capture session.
    virtual void setMicroscopeView() = 0;
    // Nothing when the camera reports no formats.
    virtual std::optional<QVariantList> getVideoFormats() const = 0;
    virtual std::optional<QVariantMap> getCurrentFormat() const = 0;
    virtual void changeVideoFormat(qint64 formatIndex) = 0;
    virtual qint64 currentVideoDeviceIndex() const = 0;
    virtual void closeVideoDevice() = 0;
    virtual void freezeImage() = 0;
    virtual void setDrawLiveTimeStamp(bool draw) = 0;
    virtual void captureImage() = 0;
    // The capture engine underneath (colour adjustment, recordings); none in a stand-in.
    virtual KelvarionAVController* avController() const { return nullptr; }
};

// What camera set-up asks of the objects around it: the capture controller, the live view and
// its window, and the operations of features built elsewhere (lighting, camera button, menus,
// calibration), which may be stubs until those features exist. Thread: main.
class CameraSessionHost {
public:
    virtual ~CameraSessionHost() = default;

    // initWithDevice:currentAVIndex:; nullptr when no capture device answers to the record.
    virtual std::unique_ptr<SessionVideoController> makeAVController(const QVariantMap& record,
                                                                     qint64 currentAVIndex) = 0;

    // Live view and digital zoom.
    virtual void setMicroscopeStatusMessage(int code) = 0;
    virtual void setDrawMicroscopeVideoImage(bool draw) = 0;
    // The live view's initWithMicroscopeNativeSize:, the zoom state's setImageSize:, the maximum
    // zoom taken from it, and updateDigitalZoom: 1.0.
    virtual void initWithMicroscopeNativeSize(const QSize& size) = 0;
    // A new native size: the zoom state gets it and the zoom goes back to 1.0.
    virtual void setZoomImageSize(const QSize& size) = 0;
    virtual void setVideoChannelNumber(int channel) = 0;
    virtual void removeFreezeImage() = 0;
    // Set-up with "ActivateTimestamp" on: toggleLiveTimeStamp: of the window handling.
    virtual void toggleLiveTimeStampAtSetUp() = 0;
    // Shut-down with "ActivateTimestamp" on: the live view removes the time stamp and
    // addLiveTimestampFirstVideo becomes NO.
    virtual void removeLiveTimeStamp() = 0;

    // Main window. cameraMenu may be nullptr (no window).
    virtual QMenu* cameraMenu() = 0;
    virtual void setStatusLineText(const QString& text) = 0;
    virtual void setActualImageResolutionText(const QString& text) = 0;
    virtual void setCameraDisplayName(const QString& name) = 0;
    virtual void setLightingButtonEnabled(bool enabled) = 0;
    // The snapshot, real-time and time-lapse buttons.
    virtual void enableCaptureButtons() = 0;
    // The "Warning" / "No Orva-Kest device connected" / "OK" sheet.
    virtual void showNoDeviceConnectedAlert() = 0;
    // The window's size plus one point each way, through windowWillResize:toSize:, at its
    // current origin.
    virtual void resizeMainWindowToVideoRatio() = 0;
    virtual bool mainWindowIsKey() const = 0;
    // The full-screen window is key while the live view is in full screen.
    virtual bool fullScreenWindowIsKey() const = 0;

    // Operations of other features.
    virtual void loadShutterSound() = 0;
    virtual float getDefaultMagnificationLevelForPID(int pid) = 0;
    // Adds the camera-button item (tag 1711) to the camera menu.
    virtual void addSnapKeyMenuOptions() = 0;
    // The native-size warning for the camera's native size.
    virtual void checkForFirstVideoMaxResolution(int pid, const QSize& nativeSize) = 0;
    virtual void openColorAdjustmentWindow() = 0;
    // The timers' targets: lighting start and the camera-button poll.
    virtual void turnFirstDeviceLEDOn() = 0;
    virtual void snapKeySwitchTimer() = 0;
    // toggleFirstDeviceLED: without a sender, with nextLEDState already 0: the LEDs go off.
    virtual void toggleFirstDeviceLED() = 0;
    // The lighting window (ledFirstController) is released.
    virtual void releaseLightingWindow() = 0;
    // setWhichMicroscopeConnected: of the calibration window, when it is open.
    virtual void setWhichMicroscopeConnected(bool connected) = 0;
};

} // namespace kelvarion

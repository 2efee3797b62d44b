#pragma once

#include "app/camera_session_host.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace kelvarion {

class CaptureSystem;
class KelvarionMainWindow;
class LiveViewWindowHandler;
class ShutterSound;

// Camera set-up's host in the running application: the main window's live view, texts, buttons
// and camera menu, the capture controllers of the capture system, and the window handling of the
// live view when there is one. The operations of features that are not built yet are hooks that
// do nothing until those features fill them in. Thread: main.
class MainWindowCameraHost final : public CameraSessionHost {
public:
    struct Hooks {
        // Every status code given to the live view (the controller reports them).
        std::function<void(int)> statusChanged;
        // The shutter sound was made (once).
        std::function<void(ShutterSound*)> shutterSoundLoaded;
        std::function<float(int)> getDefaultMagnificationLevelForPID;
        std::function<void()> addSnapKeyMenuOptions;
        std::function<void(int, const QSize&)> checkForFirstVideoMaxResolution;
        std::function<void()> openColorAdjustmentWindow;
        std::function<void()> turnFirstDeviceLEDOn;
        std::function<void()> snapKeySwitchTimer;
        std::function<void()> toggleFirstDeviceLED;
        std::function<void()> releaseLightingWindow;
        std::function<void(bool)> setWhichMicroscopeConnected;
    };

    // Any of the three may be null: without a window nothing is shown, without a capture system
    // no capture controller can be made.
    MainWindowCameraHost(KelvarionMainWindow* window, CaptureSystem* captureSystem,
                         LiveViewWindowHandler* windowHandler);
    ~MainWindowCameraHost() override;

    Hooks& hooks() { return hooks_; }
    void setWindow(KelvarionMainWindow* window);
    void setWindowHandler(LiveViewWindowHandler* handler);
    void setCaptureSystem(CaptureSystem* system) { captureSystem_ = system; }

    std::unique_ptr<SessionVideoController> makeAVController(const QVariantMap& record,
                                                             qint64 currentAVIndex) override;
    void setMicroscopeStatusMessage(int code) override;
    void setDrawMicroscopeVideoImage(bool draw) override;
    void initWithMicroscopeNativeSize(const QSize& size) override;
    void setZoomImageSize(const QSize& size) override;
    void setVideoChannelNumber(int channel) override;
    void removeFreezeImage() override;
    void toggleLiveTimeStampAtSetUp() override;
    void removeLiveTimeStamp() override;
    QMenu* cameraMenu() override;
    void setStatusLineText(const QString& text) override;
    void setActualImageResolutionText(const QString& text) override;
    void setCameraDisplayName(const QString& name) override;
    void setLightingButtonEnabled(bool enabled) override;
    void enableCaptureButtons() override;
    void showNoDeviceConnectedAlert() override;
    void resizeMainWindowToVideoRatio() override;
    bool mainWindowIsKey() const override;
    bool fullScreenWindowIsKey() const override;
    void loadShutterSound() override;
    float getDefaultMagnificationLevelForPID(int pid) override;
    void addSnapKeyMenuOptions() override;
    void checkForFirstVideoMaxResolution(int pid, const QSize& nativeSize) override;
    void openColorAdjustmentWindow() override;
    void turnFirstDeviceLEDOn() override;
    void snapKeySwitchTimer() override;
    void toggleFirstDeviceLED() override;
    void releaseLightingWindow() override;
    void setWhichMicroscopeConnected(bool connected) override;

private:
    QPointer<KelvarionMainWindow> window_;
    CaptureSystem* captureSystem_;
    QPointer<LiveViewWindowHandler> windowHandler_;
    std::unique_ptr<ShutterSound> shutterSound_;
    Hooks hooks_;
};

} // namespace kelvarion

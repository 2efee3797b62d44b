#pragma once

#include "app/camera_set_up_host.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace kelvarion {

class CameraSetUpController;
class CaptureSystem;
class KelvarionMainWindow;
class LiveViewWindowHandler;
class SettingsStore;

// Camera set-up's host in the running application: the capture controllers of the capture
// system, the main window's camera menu and key state. connectTo() shows what the set-up tells
// in the main window's live view, texts and buttons and through the live view's window handling.
// Thread: main.
class MainWindowCameraHost final : public CameraSetUpHost {
public:
    // Any of the three may be null: without a window nothing is shown, without a capture system
    // no capture controller can be made.
    MainWindowCameraHost(KelvarionMainWindow* window, CaptureSystem* captureSystem,
                         LiveViewWindowHandler* windowHandler);
    ~MainWindowCameraHost();
    MainWindowCameraHost(const MainWindowCameraHost&) = delete;
    MainWindowCameraHost& operator=(const MainWindowCameraHost&) = delete;

    void setWindow(KelvarionMainWindow* window);
    void setWindowHandler(LiveViewWindowHandler* handler);
    void setCaptureSystem(CaptureSystem* system) { captureSystem_ = system; }
    // Where the remembered live magnification is read; none without it.
    void setSettings(const SettingsStore* settings) { settings_ = settings; }
    // The window, live view and window handling follow the set-up's signals from now on.
    void connectTo(CameraSetUpController& setUp);

    std::unique_ptr<SetUpCaptureController> makeAVController(const QVariantMap& record,
                                                             qint64 currentAVIndex) override;
    QMenu* cameraMenu() override;
    bool mainWindowIsKey() const override;
    bool fullScreenWindowIsKey() const override;
    // The magnification last typed over this camera's live video, 0.0 without one.
    float getDefaultMagnificationLevelForPID(int pid) override;

private:
    // The native-size warning at set-up, unless it is switched off in the preferences.
    void checkForFirstVideoMaxResolution(int productID, const QSize& nativeSize);
    // A window-modal "Warning" alert on the main window with this text and an OK button.
    void showWarningAlert(const QString& informativeKey);
    void resizeMainWindowToVideoRatio();

    QPointer<KelvarionMainWindow> window_;
    CaptureSystem* captureSystem_;
    const SettingsStore* settings_ = nullptr;
    QPointer<LiveViewWindowHandler> windowHandler_;
    // Context of the connections to the set-up: they end with this object.
    QObject connections_;
};

} // namespace kelvarion

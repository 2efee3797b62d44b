#pragma once

#include "camera/lighting/led_controller.h"
#include "camera/lighting_step_chains.h"
#include "platform/notification_center.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;

namespace kelvarion {

class LEDControl;
class Pauser;
class Scheduler;
class SettingsStore;
struct ProcessState;
class ZoqVexAxiControl;

// The lighting of the camera in use, as the application controller runs it: the LED button and
// the LED state cycle, the lighting start after video start, the lighting window and the
// lighting-settings handler that applies the window's posts to the camera and keeps them per
// product ID. The camera's device objects stay with camera set-up and are reached through the
// hooks. Thread: main.
class CameraLighting {
public:
    struct Services {
        ProcessState* state = nullptr;          // default: processState()
        SettingsStore* settings = nullptr;      // "LastLEDState"; default: the standard store
        QVariantMap* lastVexSettings = nullptr; // lighting settings by product ID; required
        Pauser* pauser = nullptr;               // the handler's wait, the window's second post
        // The lighting step chains run on it for the lifetime of this object; none: the Qt
        // event loop.
        Scheduler* scheduler = nullptr;
        NotificationCenter* center = nullptr; // where the lighting window posts
    };
    // What camera set-up keeps of the camera in use, and the features of other builds.
    struct Hooks {
        std::function<LEDControl*()> firstLEDControl;
        std::function<ZoqVexAxiControl*()> firstZoqVexAxiControl;
        std::function<void(std::unique_ptr<ZoqVexAxiControl>)> setFirstZoqVexAxiControl;
        std::function<int()> firstOrvaKestUSBProductID;
        // The exposure menu, added for products with automatic exposure once per camera.
        std::function<void(int)> addAutoExposureMenuForPID;
    };

    CameraLighting(Services services, Hooks hooks);
    ~CameraLighting();
    CameraLighting(const CameraLighting&) = delete;
    CameraLighting& operator=(const CameraLighting&) = delete;

    // The main window's LED button (toggleLEDButton) and the window the lighting window is a
    // sheet on; either may be null.
    void setToggleLEDButton(QAbstractButton* button);
    void setMainWindow(QWidget* window);

    // toggleFirstDeviceLED: the LED button's action (fromButton) or the cycle run by the
    // lighting start and the camera shut-down.
    void toggleFirstDeviceLED(bool fromButton);
    // Applies nextLEDState and chooses the next one.
    void controlFirstDeviceLED_UVC();
    // The lighting start, 1.0 s after video start and after a video-format change.
    void turnFirstDeviceLEDOn();
    // The observer of "VEX LED Controller Notification".
    void vexLEDControllerAction(const Notification& notification);
    // Shows the lighting window of channel 1 as a sheet, made on first use.
    void openLEDControlWindow(int channel, int pid, std::uint8_t features, std::uint8_t vexUI);
    // The camera is shut down: its lighting window goes, and its features byte with it so that
    // nothing of it reaches the next camera's set-up.
    void releaseLightingWindow();

    LEDController* ledFirstController() const { return ledFirstController_; }
    // The name of the LED button's current image ("led-on.tiff" ...); empty before the first.
    const QString& ledButtonImage() const { return ledButtonImage_; }
    // The button image of a name, from the compiled-in PNG of the same base name.
    static QIcon ledButtonIcon(const QString& imageName);

private:
    ProcessState& state() const;
    int productID() const;
    LEDControl* ledControl() const;
    ZoqVexAxiControl* zoq() const;
    void setLEDButtonImage(const QString& name);
    // The features given to the lighting window: the axial bit and the UQT series bit.
    std::uint8_t windowFeatures(std::uint8_t features) const;
    LEDController* makeLightingWindow(std::uint8_t features, std::uint8_t vexUI);

    Services services_;
    Hooks hooks_;
    std::unique_ptr<ScopedLightingScheduler> lightingScheduler_;
    QPointer<QAbstractButton> toggleLEDButton_;
    QPointer<QWidget> mainWindow_;
    QPointer<LEDController> ledFirstController_;
    QString ledButtonImage_;
};

} // namespace kelvarion

/*
 * Runs camera set-up, lighting and the LED window together against one simulated camera and checks
 * which registers, settings and process state result. Set-up signals start, switch off and release
 * the lighting through connections made in the fixture. Changes in the window travel as
 * notifications through the observer to CameraLighting, which uses the control objects owned by
 * set-up. Time is virtual, so delayed steps run only when the test advances the scheduler.
 */
#include "app/camera_set_up_controller.h"
#include "app/camera_set_up_host.h"
#include "camera/find_connected_cameras.h"
#include "camera/led_control.h"
#include "camera/lighting/camera_lighting.h"
#include "camera/lighting/led_controller.h"
#include "camera/zoq_vex_axi_control.h"
#include "platform/archive_codec.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_usb_bus.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace kelvarion {
namespace {

using namespace std::chrono_literals;

// A capture controller with one 1280 x 960 format.
class OneFormatVideo final : public SetUpCaptureController {
public:
    void setMicroscopeView() override {}
    std::optional<std::vector<VideoFormat>> getVideoFormats() const override {
        return std::vector<VideoFormat>{{0, 1280, 960, QStringLiteral("MJPEG"), 30.0f}};
    }
    std::optional<VideoFormat> getCurrentFormat() const override {
        return VideoFormat{std::nullopt, 1280, 960, QStringLiteral("MJPEG"), 30.0f};
    }
    void changeVideoFormat(qint64) override {}
    qint64 currentVideoDeviceIndex() const override { return 0; }
    void closeVideoDevice() override {}
    void freezeImage() override {}
    void setDrawLiveTimeStamp(bool) override {}
    void captureImage() override {}
};

// Camera set-up's host: one capture controller, no window.
class LightingHost final : public CameraSetUpHost {
public:
    // Every call builds a new object and hands it over, so the second set-up in the test gets its
    // own.
    std::unique_ptr<SetUpCaptureController> makeAVController(const QVariantMap&, qint64) override {
        return std::make_unique<OneFormatVideo>();
    }
    QMenu* cameraMenu() override { return nullptr; }
    bool mainWindowIsKey() const override { return true; }
    bool fullScreenWindowIsKey() const override { return false; }
    float getDefaultMagnificationLevelForPID(int) override { return 0; }
};

// Pauses return at once, which leaves the virtual scheduler as the only clock the test has to
// move.
struct NoPauses final : Pauser {
    void pause(std::chrono::microseconds) override {}
};

class LightingEndToEnd : public ::testing::Test {
protected:
    LightingEndToEnd() {
        // The process state is shared by the whole program, so it is reset before the fixture uses
        // it and again in the destructor; otherwise one test could start with the LED state of
        // another.
        processState().reset();
        camera_->setPicRegisters({{0x80, 0xFF}, {0x83, 0xFF}, {0x84, 0xFF}});
        // The product id 0x09E0 is 2528 in decimal, the key under which the test later finds this
        // camera's settings.
        bus_.addDevice(
            {0xCAFE, 0x09E0, 1, {1}, QStringLiteral("Orva-Kest Morrit"), false, camera_});
        // The camera has to be on the bus before this scan, or there would be nothing to find.
        findConnectedCameras(bus_);
        CameraLighting::Hooks hooks;
        // The hooks ask set-up on each call instead of keeping a pointer, because the control
        // objects appear late, go away at shut-down and are made anew for the next camera.
        hooks.firstLEDControl = [this] {
            return setUp_.firstLEDControl();
        };
        hooks.firstZoqVexAxiControl = [this] {
            return setUp_.firstZoqVexAxiControl();
        };
        // Ownership moves to set-up: lighting supplies the object, set-up keeps and destroys it.
        hooks.setFirstZoqVexAxiControl = [this](std::unique_ptr<ZoqVexAxiControl> control) {
            setUp_.setFirstZoqVexAxiControl(std::move(control));
        };
        hooks.firstOrvaKestUSBProductID = [this] {
            return setUp_.firstOrvaKestUSBProductID();
        };
        lighting_ = std::make_unique<CameraLighting>(
            CameraLighting::Services{&processState(), &settings_, &vexSettings_, &pauser_,
                                     &scheduler_, &NotificationCenter::defaultCenter()},
            std::move(hooks));
        lighting_->setMainWindow(&mainWindow_);
        lighting_->setToggleLEDButton(&ledButton_);
        // The lighting follows the set-up as the application wires it.
        QObject::connect(&setUp_, &CameraSetUpController::lightingStartDue,
                         [this] { lighting_->turnFirstDeviceLEDOn(); });
        QObject::connect(&setUp_, &CameraSetUpController::ledsOffDue,
                         [this] { lighting_->toggleFirstDeviceLED(false); });
        QObject::connect(&setUp_, &CameraSetUpController::lightingWindowReleaseDue,
                         [this] { lighting_->releaseLightingWindow(); });
    }
    ~LightingEndToEnd() override {
        // Lighting goes first, while the set-up, settings, scheduler and widgets it refers to
        // still exist. Members would otherwise only be destroyed after this body, when the process
        // state has already been reset.
        lighting_.reset();
        processState().reset();
    }
    std::size_t requests() const { return camera_->transcript().requestCount(); }

    std::shared_ptr<sim::SimulatedCamera> camera_ = std::make_shared<sim::SimulatedCamera>();
    sim::SimulatedUsbBus bus_;
    VirtualScheduler scheduler_;
    SettingsStore settings_;
    NoPauses pauser_;
    QVariantMap resolutionSettings_;
    QVariantMap vexSettings_;
    LightingHost host_;
    // Takes the addresses of the members above, so they are declared before it and, by the
    // language's reverse order, destroyed after it. vexSettings_ is shared with the lighting.
    CameraSetUpController setUp_{host_,
                                 {&bus_, &scheduler_, &settings_, &pauser_, &processState(),
                                  &resolutionSettings_, &vexSettings_}};
    QWidget mainWindow_;
    QPushButton ledButton_;
    std::unique_ptr<CameraLighting> lighting_;
    // The notification hub: the application controller's observer.
    ObserverRegistration hub_{NotificationCenter::defaultCenter(),
                              QString::fromLatin1(names::kVexLedController),
                              [this](const Notification& n) {
                                  lighting_->vexLEDControllerAction(n);
                              }};
};

TEST_F(LightingEndToEnd, LightingFollowsTheCameraFromStartToShutDownAndBack) {
    setUp_.cameraFound();
    // The LED control exists as soon as the camera is found; the second control object is still
    // missing and comes only with the delayed start below.
    ASSERT_NE(setUp_.firstLEDControl(), nullptr);
    EXPECT_EQ(setUp_.firstZoqVexAxiControl(), nullptr);
    EXPECT_EQ(processState().gpioMode, 16);

    // 1.0 s after video start: the microcontroller object, the features and all LEDs on.
    scheduler_.advance(1000ms);
    ASSERT_NE(setUp_.firstZoqVexAxiControl(), nullptr);
    EXPECT_EQ(processState().deviceFeatures, 0x12);
    EXPECT_EQ(lighting_->ledButtonImage(), "led-vex.tiff");
    EXPECT_EQ(camera_->bridgeRegister(0x070C)[1] & 0x30, 0x10); // NoteM: all on
    EXPECT_EQ(processState().nextLEDState, 0x00);

    // The LED button opens the lighting window; its first show posts the initial state, which
    // the handler sends to the microcontroller.
    ledButton_.setEnabled(true);
    // Called directly instead of through a click, so the test does not depend on how the button is
    // connected.
    lighting_->toggleFirstDeviceLED(true);
    LEDController* window = lighting_->ledFirstController();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(camera_->picRegister(0x04), 0x0F);
    EXPECT_EQ(camera_->picRegister(0x03), 0x06);
    // Switches off one of four: register 0x04 goes from 0x0F to 0x0E, so button 1 belongs to bit
    // 0.
    window->vexQuadButton(1)->click();
    EXPECT_EQ(camera_->picRegister(0x04), 0x0E);
    window->ledBrightnessSlider()->setValue(20);
    EXPECT_EQ(camera_->picRegister(0x03), 20);
    // The new brightness is in the shared settings map at once, not only after shut-down.
    EXPECT_EQ(vexSettings_.value("2528").toMap().value("LEDBrightness").toInt(), 20);
    window->closeLEDControlWindow();

    // A group chain is still pending when the camera is shut down: nothing reaches the camera
    // after the close.
    setUp_.firstZoqVexAxiControl()->setLEDABrightness(9, 0x0F);
    scheduler_.advance(50ms);
    EXPECT_EQ(camera_->picRegister(0x12), 9);
    setUp_.closeVideoDevice();
    EXPECT_EQ(camera_->bridgeRegister(0x070C)[1] & 0x30, 0x00); // switched off
    EXPECT_EQ(setUp_.firstZoqVexAxiControl(), nullptr);
    EXPECT_EQ(lighting_->ledFirstController(), nullptr);
    EXPECT_EQ(processState().deviceFeatures, 0); // nothing of it reaches the next set-up
    // Counted after the close, so that the requests of switching off are included. The extra
    // second then gives any step left in the scheduler the chance to run and be noticed.
    const std::size_t atClose = requests();
    scheduler_.advance(1s);
    EXPECT_EQ(requests(), atClose);
    // The chain ended after 0x12 had taken its 9: 0x13 still reads 0xFF.
    EXPECT_EQ(camera_->picRegister(0x13), 0xFF);

    // Stored at shut-down.
    EXPECT_EQ(settings_.integerForKey("LastLEDState"), 0x11);
    const auto stored = unarchiveValue(settings_.dataForKey("VexSettings"), QMetaType::QVariantMap);
    ASSERT_TRUE(stored);
    const QVariantMap saved = stored->toMap().value("2528").toMap();
    // 14 is the 0x0E left by the click, which shows that the stored values are those last set in
    // the window.
    EXPECT_EQ(saved.value("LEDValue").toInt(), 14);
    EXPECT_EQ(saved.value("LEDBrightness").toInt(), 20);

    // The same camera again: its saved lighting comes back through a new window, without the
    // LED cycle.
    camera_->setPicRegisters({{0x03, 0}, {0x04, 0}});
    // Remembered to show that restoring does not move the LED cycle on by a step.
    const std::int32_t next = processState().nextLEDState;
    setUp_.cameraFound();
    scheduler_.advance(1000ms);
    ASSERT_NE(lighting_->ledFirstController(), nullptr);
    EXPECT_TRUE(lighting_->ledFirstController()->settingsRestored());
    // The window is created to restore the settings but must not open by itself.
    EXPECT_FALSE(lighting_->ledFirstController()->isVisible());
    EXPECT_EQ(camera_->picRegister(0x04), 0x0E);
    EXPECT_EQ(camera_->picRegister(0x03), 20);
    EXPECT_EQ(processState().nextLEDState, next);
    setUp_.closeVideoDevice();
}

} // namespace
} // namespace kelvarion

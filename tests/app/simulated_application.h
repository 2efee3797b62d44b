#pragma once

#include "app/camera_set_up_controller.h"
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "app_test_support.h"
#include "capture/capture_system.h"
#include "platform/power/power_service.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"

#include <QCoreApplication>

#include <memory>

namespace kelvarion::test {

// The whole application on the simulated USB bus and synthetic video, in a temporary home, with
// a virtual clock, a fake power service and recorded pauses. Thread: main.
class SimulatedApplicationTest : public TemporaryHomeTest {
protected:
    ~SimulatedApplicationTest() override {
        controller_.reset();
        // Windows released at the end of a test go now, while the clock they were made with is
        // still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mainthread::resetQuitting();
    }

    // The controller on these services, with its main window; not yet awake.
    void makeController() {
        services_.scheduler = &scheduler_;
        services_.usbBus = &bus_;
        services_.power = &power_;
        services_.settings = settings_.get();
        services_.pauser = &pauser_;
        services_.captureSystem = &system_;
        services_.quitApplication = [] {
        };
        controller_ = std::make_unique<KelvarionController>(services_);
        controller_->setMainWindow(&window_);
    }
    CameraSetUpController& cameraSetUp() { return controller_->camera().setUp(); }

    VirtualScheduler scheduler_;
    sim::SimulatedUsbBus bus_;
    sim::SyntheticCaptureDeviceProvider provider_{&bus_};
    CaptureSystem system_{provider_};
    std::shared_ptr<sim::SyntheticCaptureDevice> video_;
    FakePowerService power_;
    RecordingPauser pauser_;
    std::unique_ptr<SettingsStore> settings_ =
        std::make_unique<SettingsStore>(homePath("settings.plist"));
    KelvarionMainWindow window_;
    ControllerServices services_;
    std::unique_ptr<KelvarionController> controller_;
};

} // namespace kelvarion::test

/*
 * Drives the camera's LED button, lighting start-up and lighting window handler against a
 * simulated camera, and checks the requests sent together with the process state left behind. A
 * test calls setUp() first, which builds the camera and fills in the global process state; the
 * first use of lighting() then builds the object under test around hooks into the fixture. Button
 * and start-up tests call that object directly, while handler tests post a settings map that the
 * fixture's hub passes on. The results are read from the camera's transcript, the stored settings,
 * the recorded pauses and the virtual scheduler.
 */
#include "camera/lighting/camera_lighting.h"
#include "camera/lighting/led_controller.h"
#include "camera/zoq_vex_axi_control.h"
#include "lighting_rig.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/revision.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"

#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace kelvarion {
namespace {

using namespace std::chrono_literals;
using expect::cat;
using expect::dWrite;
using expect::Lines;

// Pauses recorded instead of slept.
struct Pauses final : Pauser {
    void pause(std::chrono::microseconds d) override { taken.push_back(d); }
    std::vector<std::chrono::microseconds> taken;
};

// CameraLighting on one simulated camera: its LEDControl and microcontroller object held here as
// camera set-up holds them; the lighting window's posts go to the handler through a hub.
class Lighting : public ::testing::Test {
protected:
    // The process state is global and outlives a test, so it is reset on both sides. Otherwise
    // capability flags or an LED state would leak into the next test.
    Lighting() { processState().reset(); }
    ~Lighting() override { processState().reset(); }

    // The camera is set up: product, capability flags and the device interface.
    void setUp(std::uint16_t pid, bool vex, bool measurement, int gpioMode, bool uvcLED = true) {
        // Google Test does not call this by itself, as its own hook is spelled SetUp. It must run
        // before camera(), lines() or clear(), which use rig_ without a check. Calling it again
        // replaces the camera.
        rig_ = std::make_unique<LedRig>(pid);
        pid_ = pid;
        ProcessState& s = processState();
        s.vexLEDControlSupported = vex;
        s.measurementFunctionalitySupported = measurement;
        s.gpioMode = gpioMode;
        s.uvcLEDSupported = uvcLED;
    }
    // Built on first use and then kept until lighting_ is reset, so a test can prepare state and
    // settings beforehand.
    CameraLighting& lighting() {
        if (!lighting_) {
            CameraLighting::Hooks hooks;
            // The hooks look at the fixture's members at the time of the call, so they see a rig
            // or microcontroller object that was put in place after the lighting was built.
            hooks.firstLEDControl = [this] {
                return rig_ ? &rig_->led : nullptr;
            };
            hooks.firstZoqVexAxiControl = [this] {
                return zoq_.get();
            };
            // Ownership passes to the fixture. The lighting gets the object back through the hook
            // above as a plain pointer, which is valid only while zoq_ holds it.
            hooks.setFirstZoqVexAxiControl = [this](std::unique_ptr<ZoqVexAxiControl> z) {
                zoq_ = std::move(z);
            };
            hooks.firstOrvaKestUSBProductID = [this] {
                return pid_;
            };
            hooks.addAutoExposureMenuForPID = [this](int pid) {
                exposureAsked_.push_back(pid);
            };
            // The services are plain pointers to fixture members. lighting_ is declared last and
            // so destroyed first, before anything it points to.
            lighting_ = std::make_unique<CameraLighting>(
                CameraLighting::Services{&processState(), &settings_, &vexSettings_, &pauses_,
                                         &scheduler_, &center_},
                std::move(hooks));
            lighting_->setToggleLEDButton(&button_);
        }
        return *lighting_;
    }
    sim::SimulatedCamera& camera() { return *rig_->camera; }
    Lines lines() { return rig_->lines(); }
    void clear() { rig_->clear(); }

    std::unique_ptr<LedRig> rig_;
    int pid_ = 0;
    std::unique_ptr<ZoqVexAxiControl> zoq_;
    SettingsStore settings_;
    QVariantMap vexSettings_;
    Pauses pauses_;
    VirtualScheduler scheduler_;
    NotificationCenter center_;
    // A post to the hub is enough to reach the handler, even if no test line has called lighting()
    // yet. It must stay declared after center_, so that the registration ends before the center
    // does.
    ObserverRegistration hub_{center_, QString::fromLatin1(names::kVexLedController),
                              [this](const Notification& n) {
                                  lighting().vexLEDControllerAction(n);
                              }};
    QPushButton button_;
    std::vector<int> exposureAsked_;
    std::unique_ptr<CameraLighting> lighting_;
};

TEST_F(Lighting, LedButtonRunsTheCycleAndShowsItsImage) {
    setUp(0x0863, false, false, 1);
    // State 0x10 is applied by this press and becomes the last state. The cycle then moves on and
    // leaves 0x01 for the next press.
    processState().nextLEDState = 0x10;
    lighting().toggleFirstDeviceLED(true);
    EXPECT_EQ(lines(), cat({expect::gpioRmw(0x1007, 0, 0x11), expect::gpioRmw(0x1006, 0, 0x01)}));
    EXPECT_EQ(processState().lastLEDState, 0x10);
    EXPECT_EQ(processState().nextLEDState, 0x01);
    EXPECT_EQ(lighting().ledButtonImage(), "led1.tiff");
    EXPECT_FALSE(button_.icon().isNull());

    // Without the UVC LED flag the button does nothing.
    clear();
    processState().uvcLEDSupported = false;
    lighting().toggleFirstDeviceLED(true);
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(processState().nextLEDState, 0x01);
}

TEST_F(Lighting, WithQuadrantLedsTheButtonOpensTheWindowAndNeverRunsTheCycle) {
    setUp(0x09E0, true, true, 16);
    // 0xA6 is 0xA0 + 0x04 + 0x02. The window receives the layout 0xA0 and the axial bit 0x04
    // separately, and the 0x02 does not appear in its features.
    processState().deviceFeatures = 0xA6; // axial light, layout 0xA0
    processState().nextLEDState = 0x11;
    // The window is made modal to this widget, which lives only as long as the test body.
    // releaseLightingWindow() at the end lets go of the window before the widget is destroyed.
    QWidget mainWindow;
    lighting().setMainWindow(&mainWindow);
    lighting().toggleFirstDeviceLED(true);
    EXPECT_EQ(processState().nextLEDState, 0x11);
    LEDController* window = lighting().ledFirstController();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->featuresAvailable(), 0x04);
    EXPECT_EQ(window->vexUIOption(), 0xA0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    window->closeLEDControlWindow();
    // The same window comes back.
    lighting().toggleFirstDeviceLED(true);
    EXPECT_EQ(lighting().ledFirstController(), window);

    // The cycle still runs without a sender (lighting start, shut-down).
    clear();
    // The argument tells a button press from a call by the program itself. With false the state
    // 0x11 is applied and the next one becomes 0x00, while no window is needed.
    lighting().toggleFirstDeviceLED(false);
    EXPECT_EQ(lines().size(), 3u); // NoteM read-modify-write
    EXPECT_EQ(processState().nextLEDState, 0x00);
    EXPECT_EQ(lighting().ledButtonImage(), ""); // quadrant-LED cameras keep their image

    // The shut-down releases the window and forgets the camera's features.
    lighting().releaseLightingWindow();
    EXPECT_EQ(lighting().ledFirstController(), nullptr);
    EXPECT_EQ(processState().deviceFeatures, 0);
}

TEST_F(Lighting, EarlierRevisionGivesTheWindowNoAxialBit) {
    ScopedRevision earlier(Revision::Earlier);
    setUp(0x09E0, true, true, 16);
    processState().deviceFeatures = 0xA6;
    lighting().toggleFirstDeviceLED(true);
    ASSERT_NE(lighting().ledFirstController(), nullptr);
    // The same 0xA6 gave 0x04 in the test above. Here the window still opens, but without the
    // axial feature.
    EXPECT_EQ(lighting().ledFirstController()->featuresAvailable(), 0x00);
}

TEST_F(Lighting, FirstLedStateComesFromLastLEDState) {
    struct Case {
        std::uint16_t pid;
        int gpioMode;
        int stored; // -1: none stored (the registered 17)
        int first;  // the state applied
    };
    // The same stored number leads to different states: 17, or 0x11, stays 0x11 with GPIO mode 0
    // but becomes 0x10 with mode 1. A stored 34 falls back to 0x11.
    const Case cases[] = {
        {0x0850, 0, 0, 0x00}, {0x0850, 0, 17, 0x11}, {0x0850, 0, -1, 0x11}, {0x0850, 0, 34, 0x11},
        {0x0825, 1, 0, 0x00}, {0x0825, 1, 1, 0x01},  {0x0825, 1, 17, 0x10},
    };
    for (const Case& c : cases) {
        // The old object goes before setUp() replaces the camera, and the next call of lighting()
        // builds a new one for this case.
        lighting_.reset();
        setUp(c.pid, false, false, c.gpioMode);
        // Without this, the case with nothing stored would find the 17 left by the case before it.
        settings_.removeObject("LastLEDState");
        if (c.stored >= 0)
            settings_.setInteger("LastLEDState", c.stored);
        lighting().turnFirstDeviceLEDOn();
        EXPECT_EQ(processState().lastLEDState, c.first) << std::hex << c.pid << " " << c.stored;
        EXPECT_EQ(processState().deviceFeatures, 0);
        // State 0x00 also has to be sent: a camera that starts dark still gets requests.
        EXPECT_FALSE(lines().empty());
    }
}

TEST_F(Lighting, EyepieceWithoutLedsGetsADisabledButtonAndNoRequest) {
    setUp(0x0813, false, false, 3);
    lighting().turnFirstDeviceLEDOn();
    EXPECT_FALSE(button_.isEnabled());
    EXPECT_EQ(lines(), Lines{});
}

TEST_F(Lighting, QuadrantLedCameraStartsWithItsFeaturesAndAllOn) {
    // Blank feature register: layout 0x10 with quadrant-LED control.
    setUp(0x09E0, true, true, 16);
    // The value must be replaced, not merged: 0x12 shares the bit 0x10 with 0x55, but none of the
    // other old bits may remain.
    processState().deviceFeatures = 0x55; // left by a previous camera
    lighting().turnFirstDeviceLEDOn();
    ASSERT_NE(zoq_, nullptr);
    EXPECT_EQ(processState().deviceFeatures, 0x12);
    EXPECT_EQ(lighting().ledButtonImage(), "led-vex.tiff");
    EXPECT_EQ(exposureAsked_, std::vector<int>{0x09E0});
    // The cycle ran once, from the all-on state 0x11 to 0x00. No settings are stored for this
    // camera, so no window is opened either.
    EXPECT_EQ(processState().nextLEDState, 0x00); // 0x11 applied
    EXPECT_EQ(processState().lastLEDState, 0x11);
    EXPECT_EQ(lighting().ledFirstController(), nullptr);
    const Lines all = lines();
    EXPECT_EQ(all.back(), "SET u4 0B00: 0C 07 02 00 10"); // NoteM all on

    // A second start (a format change) reuses the microcontroller object.
    ZoqVexAxiControl* first = zoq_.get();
    lighting().turnFirstDeviceLEDOn();
    EXPECT_EQ(zoq_.get(), first);
}

TEST_F(Lighting, SavedSettingsAreRestoredThroughTheWindowInsteadOfTheFirstState) {
    setUp(0x09E0, true, true, 16);
    // Settings are stored per camera under the product ID in decimal, so 0x09E0 is found as
    // "2528".
    vexSettings_.insert(QString::number(0x09E0), QVariantMap{{"ConnectedDevice", 1},
                                                             {"VEXAction", "ledQuadrant"},
                                                             {"LEDMode", 0x22},
                                                             {"LEDValue", 0x06},
                                                             {"QuadrantXOR", 1},
                                                             {"LEDBrightness", 9},
                                                             {"LEDABrightness", 31},
                                                             {"LEDBBrightness", 15},
                                                             {"AxialBrightness", 0}});
    // A start that ran the cycle would move this on, so finding 0x10 unchanged afterwards shows
    // that the saved settings took its place.
    processState().nextLEDState = 0x10;
    lighting().turnFirstDeviceLEDOn();
    LEDController* window = lighting().ledFirstController();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->settingsRestored());
    EXPECT_EQ(processState().nextLEDState, 0x10); // no cycle
    // The handler applied them: quadrants and level through the microcontroller (Tovan).
    const Lines all = lines();
    // LEDValue 0x06 goes to register 0x04 and LEDBrightness 9 to register 0x03. Start-up sends
    // other requests before these, so only the last two lines are compared.
    const Lines tail = cat({dWrite(0x04, 0x06), dWrite(0x03, 0x09)});
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(Lines(all.end() - 2, all.end()), tail);
    // The settings were saved with "ledQuadrant". Restoring them posts a notification that the
    // handler stores, which leaves "initializing" as the action.
    EXPECT_EQ(vexSettings_.value("2528").toMap().value("VEXAction").toString(), "initializing");
}

TEST_F(Lighting, HandlerModeOffSendsTheGpioOffStateOfEachSchemeAndStoresTheSettings) {
    struct Case {
        std::uint16_t pid;
        int gpioMode;
        Lines lines;
    };
    const Case cases[] = {
        {0x0960,
         6,
         {"LEN u4 0200 [2]", "SET u4 0200: F2 00 00 00 00 00 00",
          "SET u4 0200: F3 00 00 00 00 00 00"}},
        {0x09B0, 8, {"SET u3 0302: 62 03 06", "SET u3 0302: 62 04 10"}},
        {0x09C0, 14, {"SET u4 0300: 80 01 F0"}},
        {0x09C8, 15, {"SET u4 0300: 80 01 F0"}},
        {0x09E0,
         16,
         {"SET u4 0A00: 0C 07 02", "GET u4 0A00 [2]: 00 00", "SET u4 0B00: 0C 07 02 00 00"}},
        {0x09F0,
         17,
         {"SET u4 0A00: 0C 05 02", "GET u4 0A00 [2]: 00 00", "SET u4 0B00: 0C 05 02 00 00"}},
        {0x0870, 4, {}},
    };
    for (const Case& c : cases) {
        lighting_.reset();
        vexSettings_.clear();
        setUp(c.pid, true, true, c.gpioMode);
        // This has to follow setUp(), because it takes the device interface and the pauser of the
        // new camera.
        zoq_ =
            std::make_unique<ZoqVexAxiControl>(rig_->led.getDeviceInterface(), camera().pauser());
        processState().deviceFeatures = 0x16;
        // In mode 0 the brightness of 6 is stored but never sent: the expected lines hold GPIO
        // requests alone.
        const QVariantMap d{{"LEDMode", 0}, {"VEXAction", "initializing"}, {"LEDBrightness", 6}};
        center_.post(names::kVexLedController, d);
        EXPECT_EQ(lines(), c.lines) << c.gpioMode;
        // The map is stored unchanged even for GPIO mode 4, where nothing is sent, so storing does
        // not depend on a request having gone out.
        EXPECT_EQ(vexSettings_.value(QString::number(c.pid)).toMap(), d) << c.gpioMode;
    }
}

TEST_F(Lighting, HandlerTurnsActionsIntoMicrocontrollerCalls) {
    setUp(0x09E0, true, true, 16);
    zoq_ = std::make_unique<ZoqVexAxiControl>(rig_->led.getDeviceInterface(), camera().pauser());
    zoq_->initFeaturesForPID(0x09E0);
    zoq_->setMirror(0x80, 0x03); // per-quadrant brightness and axial light
    zoq_->setMirror(0x83, 0x00);
    // Clears the transcript before each post, so every result shows that post alone. The camera,
    // the mirrors and the stored settings carry over from one post to the next, so the order of
    // the checks matters.
    const auto post = [&](std::uint8_t features, QVariantMap d) {
        processState().deviceFeatures = features;
        clear();
        center_.post(names::kVexLedController, d);
        return lines();
    };
    const auto settings = [](int mode, const char* action, int brightness) {
        return QVariantMap{
            {"ConnectedDevice", 1}, {"VEXAction", action},  {"LEDMode", mode},
            {"LEDValue", 0x05},     {"QuadrantXOR", 4},     {"LEDBrightness", brightness},
            {"LEDABrightness", 20}, {"LEDBBrightness", 10}, {"AxialBrightness", 5}};
    };
    // NoteM sends nothing for flexible control: only the microcontroller writes show.
    EXPECT_EQ(post(0x16, settings(0x22, "ledQuadrant", 6)), dWrite(0x04, 0x05));
    EXPECT_EQ(post(0x16, settings(0x22, "ledQuadrant", 0)), Lines{});
    EXPECT_EQ(post(0x16, settings(0x22, "ledBrightness", 7)),
              cat({dWrite(0x04, 0x05), dWrite(0x03, 0x07)}));
    // The per-quadrant action writes LEDABrightness, 20, and not the LEDBBrightness of 10.
    EXPECT_EQ(post(0x16, settings(0x22, "ledQuadrant_eVex", 7)),
              cat({dWrite(0x14, 20), expect::pause(50), expect::pause(50)}));
    // The axial light goes through the same two registers as the quadrants, with 0x1C in place of
    // a quadrant mask. Level 5 is sent as 0x0C, and level 6 further down as 0x0D.
    EXPECT_EQ(post(0x16, settings(0x22, "axialBrightness", 7)),
              cat({dWrite(0x04, 0x1C), expect::pause(50), dWrite(0x03, 0x0C), expect::pause(50)}));
    EXPECT_EQ(post(0x12, settings(0x22, "axialBrightness", 7)), Lines{}); // no axial light
    EXPECT_EQ(post(0x16, settings(0x22, "whatever", 7)), Lines{});

    // Mode 1 on a camera with an axial light, extended lighting off: the axial level 6 first.
    const Lines mode1 = post(0x16, settings(0x01, "initializing", 7));
    // Only the first four lines are compared, since the post goes on to send more. They show that
    // the axial light is set before the rest.
    EXPECT_EQ(Lines(mode1.begin(), mode1.begin() + 4),
              cat({dWrite(0x04, 0x1C), expect::pause(50), dWrite(0x03, 0x0D), expect::pause(50)}));

    // "initializing_eVex" with mode 0x10: the lighting mode, and no GPIO setter.
    zoq_->setMirror(0x83, 0xFF);
    EXPECT_EQ(post(0x16, settings(0x10, "initializing_eVex", 7)), dWrite(0x03, 0x06));
    // The ring mode leaves one task waiting. Advancing the virtual clock by a second runs what
    // falls due, so it does not mix with the extended lighting check.
    EXPECT_EQ(scheduler_.pendingCount(), 1u); // the ring mode's chain
    scheduler_.advance(1s);

    // Extended lighting: the 10 ms wait, then the level of the mode.
    pauses_.taken.clear();
    zoq_->setMirror(0x80, 0x06);
    const Lines extended = post(0x86, settings(0x10, "ledBrightness-eVex", 9));
    EXPECT_EQ(pauses_.taken, std::vector<std::chrono::microseconds>{10ms});
    // The GPIO state only: Tovan has no extended level of its own.
    EXPECT_EQ(extended, (Lines{"SET u4 0A00: 0C 07 02", "GET u4 0A00 [2]: 00 20",
                               "SET u4 0B00: 0C 07 02 00 10"}));
    EXPECT_EQ(vexSettings_.value("2528").toMap().value("VEXAction").toString(),
              "ledBrightness-eVex");

    // A notification without settings changes nothing and is not stored.
    vexSettings_.clear();
    center_.post(names::kVexLedController);
    EXPECT_TRUE(vexSettings_.isEmpty());
}

TEST_F(Lighting, EarlierRevisionSendsGpioWritesForEveryModeAndHasNoLightingModes) {
    ScopedRevision earlier(Revision::Earlier);
    setUp(0x09E0, true, true, 16);
    zoq_ = std::make_unique<ZoqVexAxiControl>(rig_->led.getDeviceInterface(), camera().pauser());
    processState().deviceFeatures = 0x12;
    // The same action and mode wrote 0x06 to register 0x03 in the test above. Here they give a
    // plain GPIO read and write, and nothing is left waiting in the scheduler.
    center_.post(names::kVexLedController,
                 QVariantMap{{"LEDMode", 0x10}, {"VEXAction", "initializing_eVex"}});
    EXPECT_EQ(lines(), (Lines{"SET u4 0A00: 0C 07 02", "GET u4 0A00 [2]: 00 00",
                              "SET u4 0B00: 0C 07 02 00 10"}));
    EXPECT_EQ(scheduler_.pendingCount(), 0u);
}

} // namespace
} // namespace kelvarion

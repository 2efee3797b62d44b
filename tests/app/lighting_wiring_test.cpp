#include "app/camera_set_up_controller.h"
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "camera/lighting/camera_lighting.h"
#include "camera/lighting/led_controller.h"
#include "capture/capture_system.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/archive_codec.h"
#include "platform/power/power_service.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "sim/demo_models.h"
#include "sim/led_indicator.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"
#include "simulated_application.h"

#include <QLabel>
#include <QPushButton>

#include <map>
#include <vector>

using namespace kelvarion;
using namespace kelvarion::test;
using namespace std::chrono_literals;

namespace {

// The application on the demo camera, up to live video; the camera's register model answers.
class LightingWiring : public SimulatedApplicationTest {
protected:
    void start(sim::SimulatedDevice device = sim::demoCamera(),
               sim::SyntheticVideoOptions options = {}) {
        camera_ = std::dynamic_pointer_cast<sim::SimulatedCamera>(device.responder);
        ASSERT_NE(camera_, nullptr);
        const UsbDeviceInfo info = bus_.addDevice(device);
        options.leds = camera_; // as the demo draws them
        video_ = provider_.attachVideo(info.locationId(), options);
        makeController();
        controller_->awakeFromNib();
        window_.show();
        controller_->continueLaunchingApplication();
        ASSERT_TRUE(spinUntil([&] { return cameraSetUp().avFirstController() != nullptr; }));
    }
    bool allQuadrantsLit() const {
        const sim::SimulatedCamera::LedIllumination lit = camera_->ledIllumination();
        return std::all_of(lit.quadrants.begin(), lit.quadrants.end(),
                           [](std::uint8_t level) { return level > 0; });
    }
    // A frame of the live view made from now on (earlier ones may still be on their way).
    QImage nextFrame() {
        const std::uint64_t first = video_->framesDelivered();
        spinUntil([&] {
            video_->deliverFrames(1);
            const VideoFramePtr now = window_.microscopeDrawView()->currentFrame();
            return now && now->sequence >= first;
        });
        const VideoFramePtr frame = window_.microscopeDrawView()->currentFrame();
        return frame && frame->sequence >= first ? frame->image : QImage();
    }
    // Mean brightness of the LED indicator's corner square (quadrant 1).
    int quadrantOneGrey(const QImage& image) const {
        if (image.isNull())
            return -1;
        const sim::LedIndicator::Box box = sim::LedIndicator::box(image.width(), image.height());
        const QPoint centre(box.x + box.size / 4, box.y + box.size / 4);
        return qGray(image.pixel(centre));
    }
    CameraLighting& lighting() { return controller_->camera().lighting(); }

    std::shared_ptr<sim::SimulatedCamera> camera_;
};

// 1.0 s after live video the lighting start makes the microcontroller object, reads the
// camera's features through it, writes the lens base value and switches the LEDs on; the
// picture shows them.
TEST_F(LightingWiring, TheLightingTimerSwitchesTheDemoCameraOnThroughItsMicrocontroller) {
    start();
    const int darkGrey = quadrantOneGrey(nextFrame());
    EXPECT_FALSE(allQuadrantsLit());
    scheduler_.advance(999ms);
    EXPECT_EQ(cameraSetUp().firstZoqVexAxiControl(), nullptr);
    EXPECT_TRUE(camera_->picWrites().empty());

    scheduler_.advance(1ms);
    ASSERT_NE(cameraSetUp().firstZoqVexAxiControl(), nullptr);
    EXPECT_EQ(processState().deviceFeatures & 0x02, 0x02); // quadrant-LED control
    EXPECT_EQ(lighting().ledButtonImage(), "led-evex.tiff");
    ASSERT_FALSE(camera_->lensMessages().empty()); // lens base value, through the microcontroller
    EXPECT_EQ(camera_->lensMessages().front().target, 0x46);
    EXPECT_TRUE(allQuadrantsLit());
    EXPECT_EQ(processState().lastLEDState, 0x10);
    EXPECT_GT(quadrantOneGrey(nextFrame()), darkGrey + 60);
}

// The LED button opens the lighting window; its changes go through "VEX LED Controller
// Notification" to the handler and the camera, and the quit stores them for this camera.
TEST_F(LightingWiring, TheLightingWindowReachesTheCameraAndItsSettingsAreStoredPerCamera) {
    start();
    scheduler_.advance(1s);
    ASSERT_TRUE(window_.toggleLEDButton()->isEnabled());
    int posts = 0;
    ObserverRegistration observer(NotificationCenter::defaultCenter(),
                                  QString::fromLatin1(names::kVexLedController),
                                  [&](const Notification&) { ++posts; });

    window_.toggleLEDButton()->click();
    LEDController* window = lighting().ledFirstController();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const int postsAtShow = posts;
    EXPECT_GE(postsAtShow, 1);
    const std::size_t writes = camera_->picWrites().size();
    window->vexQuadButton(1)->click();
    scheduler_.advance(1s); // the lighting step chains
    EXPECT_EQ(posts, postsAtShow + 1);
    EXPECT_GT(camera_->picWrites().size(), writes);
    const QVariantMap kept = controller_->preferences().lastVexSettings().value("2528").toMap();
    EXPECT_EQ(kept.value("LEDValue").toInt(), 0x0E);
    EXPECT_EQ(kept.value("QuadrantXOR").toInt(), 1);
    window->closeLEDControlWindow();

    controller_->requestTermination();
    ASSERT_TRUE(controller_->terminated());
    SettingsStore reread(homePath("settings.plist"));
    EXPECT_EQ(reread.integerForKey("LastLEDState"), 0x10);
    const auto stored = unarchiveValue(reread.dataForKey("VexSettings"), QMetaType::QVariantMap);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toMap().value("2528").toMap(), kept);
    EXPECT_FALSE(allQuadrantsLit()); // switched off at quit
}

// A camera that stops answering before the lighting start: its first request times out, the
// rest of the start and the LED button send nothing more, and the status line and the log say
// what happened.
TEST_F(LightingWiring, ACameraThatStopsAnsweringIsNamedInTheStatusLineAndTheLog) {
    start();
    camera_->transcript().clear();
    camera_->stopAnswering();
    LogCapture log;
    scheduler_.advance(1s);
    EXPECT_EQ(camera_->transcript().requestCount(), 1u);
    EXPECT_EQ(window_.statusMessageText()->text(), localizedString("Camera Not Answering"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("stopped answering")).size(), 1)
        << log.lines().join('\n').toStdString();
    window_.toggleLEDButton()->click();
    scheduler_.advance(3s); // step chains and the button poll
    EXPECT_EQ(camera_->transcript().requestCount(), 1u);
}

// A camera without quadrant-LED control: the LED button runs the LED state cycle.
TEST_F(LightingWiring, WithoutQuadrantControlTheLEDButtonCyclesTheLEDs) {
    sim::SimulatedDevice device = sim::demoCamera();
    device.productId = 0x0900;
    start(device);
    scheduler_.advance(1s);
    EXPECT_EQ(processState().deviceFeatures, 0);
    EXPECT_TRUE(allQuadrantsLit());
    EXPECT_EQ(lighting().ledButtonImage(), "led-on.tiff");

    window_.toggleLEDButton()->click();
    EXPECT_FALSE(allQuadrantsLit());
    EXPECT_EQ(lighting().ledButtonImage(), "led-off.tiff");
    EXPECT_EQ(lighting().ledFirstController(), nullptr);
    window_.toggleLEDButton()->click();
    EXPECT_TRUE(allQuadrantsLit());
    EXPECT_EQ(lighting().ledButtonImage(), "led-on.tiff");
}

// Every model the demo offers starts live with its LEDs on and shows what it is offered for:
// colour adjustment where its product has it, the lighting window or the LED cycle.
class DemoModels : public LightingWiring,
                   public ::testing::WithParamInterface<const sim::DemoModel*> {};

TEST_P(DemoModels, EachModelShowsWhatSetsItApart) {
    const sim::DemoModel& model = *GetParam();
    struct Expected {
        bool colourAdjustment;
        bool lightingWindow;
    };
    const std::map<int, Expected> expected{{0x09E0, {false, true}},
                                           {0x0970, {true, true}},
                                           {0x0900, {true, false}},
                                           {0x0825, {false, false}}};
    ASSERT_TRUE(expected.count(model.productId)) << "a model without expectations";
    const Expected& e = expected.at(model.productId);

    start(sim::demoCamera(model), sim::demoVideoOptions(model));
    EXPECT_EQ(processState().cameraDisplayName.get(), QString::fromLatin1(model.productName));
    ASSERT_FALSE(nextFrame().isNull());
    const auto format = cameraSetUp().avFirstController()->getCurrentFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->width, model.vga ? 640 : 1280);
    EXPECT_EQ(cameraSetUp().colorAdjustmentMenuAdded(), e.colourAdjustment);
    scheduler_.advance(1s);
    EXPECT_TRUE(allQuadrantsLit());
    EXPECT_EQ((processState().deviceFeatures & 0x02) != 0, e.lightingWindow);
    const sim::SimulatedCamera::LedIllumination before = camera_->ledIllumination();
    window_.toggleLEDButton()->click();
    scheduler_.advance(1s);
    if (e.lightingWindow) {
        ASSERT_NE(lighting().ledFirstController(), nullptr);
        EXPECT_TRUE(lighting().ledFirstController()->isVisible());
        lighting().ledFirstController()->closeLEDControlWindow();
    } else {
        EXPECT_EQ(lighting().ledFirstController(), nullptr);
        EXPECT_NE(camera_->ledIllumination(), before) << "the LED button changed nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoModels, ::testing::ValuesIn([] {
                             std::vector<const sim::DemoModel*> models;
                             for (const sim::DemoModel& model : sim::demoModels())
                                 models.push_back(&model);
                             return models;
                         }()),
                         [](const auto& param) {
                             return QStringLiteral("Product%1")
                                 .arg(param.param->productId, 4, 16, QLatin1Char('0'))
                                 .toStdString();
                         });

TEST(DemoModelTable, ProductIdsAreFoundInTheirUsualSpellings) {
    for (const char* text : {"09e0", "9e0", "0x09E0", " 09E0 "})
        EXPECT_EQ(sim::findDemoModel(QString::fromLatin1(text)), &sim::demoModels().front())
            << text;
    for (const char* text : {"", "0x", "1234", "09e0x", "109e0", "-9e0", "ggg"})
        EXPECT_EQ(sim::findDemoModel(QString::fromLatin1(text)), nullptr) << text;
    const QStringList lines = sim::demoModelList().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(sim::demoModels().size()));
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("09e0  OrvaGlim Tovan Microscope: ")));
}

} // namespace
